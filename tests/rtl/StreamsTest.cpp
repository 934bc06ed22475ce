#include <gtest/gtest.h>

#include <memory>

#include "rtl/Classes.h"
#include "TempDir.h"

namespace {

// The same checks for each kind of stream.
void ExerciseStream(TStream& s) {
    s.WriteBuffer("hello world", 11);
    EXPECT_EQ(s.GetPosition(), 11);
    EXPECT_EQ(s.GetSize(), 11);
    s.SetPosition(6);
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, 100), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
    EXPECT_EQ(s.Seek(-5, soEnd), 6);
    EXPECT_EQ(s.Seek(-1, soCurrent), 5);
    s.WriteBuffer("_", 1);
    s.SetPosition(0);
    s.ReadBuffer(buf, 11);
    EXPECT_EQ(std::string(buf, 11), "hello_world");
    s.SetSize(5);
    EXPECT_EQ(s.GetSize(), 5);
    EXPECT_LE(s.GetPosition(), 5);
}

TEST(Streams, MemoryStream) {
    TMemoryStream m;
    ExerciseStream(m);
    EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
    // Writing past the end fills the gap with zeros.
    m.SetPosition(8);
    m.WriteBuffer("x", 1);
    EXPECT_EQ(m.GetSize(), 9);
    EXPECT_EQ(m.Bytes()[6], 0);
    m.Clear();
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_EQ(m.GetPosition(), 0);
}

TEST(Streams, StringStream) {
    TStringStream s;
    ExerciseStream(s);
    EXPECT_EQ(s.DataString(), "hello");
    s.SetPosition(0);
    EXPECT_EQ(s.ReadString(3), "hel");
    s.WriteString("LO!");
    EXPECT_EQ(s.DataString(), "helLO!");
    EXPECT_EQ(s.ReadString(10), "");
}

TEST(Streams, FileStream) {
    TempDir dir;
    std::string name = dir.File("data.bin");
    {
        TFileStream f(name, fmCreate);
        ExerciseStream(f);
        EXPECT_EQ(f.FileName(), name);
    }
    TFileStream r(name, fmOpenRead);
    EXPECT_EQ(r.GetSize(), 5);
    EXPECT_THROW(r.WriteBuffer("x", 1), EWriteError);
}

TEST(Streams, FileOpenErrors) {
    TempDir dir;
    EXPECT_THROW(TFileStream(dir.File("missing"), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError);   // a folder
    EXPECT_THROW(TFileStream(dir.File("no/such/dir/f"), fmCreate), EFCreateError);
    try {
        TFileStream f(dir.File("missing"), fmOpenRead);
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message().rfind("Não é possível abrir o arquivo \"" + dir.File("missing") + "\"", 0), 0u);
    }
}

TEST(Streams, CopyFromAndMemoryFiles) {
    TempDir dir;
    TStringStream source(std::string(200000, 'q') + "end");
    TMemoryStream m;
    source.SetPosition(50);
    EXPECT_EQ(m.CopyFrom(&source, 0), 200003);   // 0: all of it, from the start
    EXPECT_EQ(m.GetSize(), 200003);
    source.SetPosition(199999);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(&source, 4), 4);
    EXPECT_EQ(std::string(static_cast<const char*>(part.Memory()), 4), "qend");
    EXPECT_THROW(part.CopyFrom(&source, 1), EReadError);
    m.SaveToFile(dir.File("m.bin"));
    TMemoryStream back;
    back.LoadFromFile(dir.File("m.bin"));
    EXPECT_EQ(back.Bytes(), m.Bytes());
}

TEST(Streams, StringsThroughFiles) {
    TempDir dir;
    TStringList list{"linha 1", "ação", ""};
    list.SaveToFile(dir.File("l.txt"));
    TStringList back;
    back.LoadFromFile(dir.File("l.txt"));
    EXPECT_TRUE(back.Equals(&list));
    EXPECT_THROW(back.LoadFromFile(dir.File("none.txt")), EFOpenError);
    TStringStream s("a\nb");
    s.SetPosition(2);
    back.LoadFromStream(&s);   // from the current position
    EXPECT_EQ(back.ToVector(), std::vector<std::string>{"b"});
}

}  // namespace
