#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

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

// A file stream gathers its writes: a run of writes, seeks back over them,
// reads of what was just written, size queries and size changes must give,
// call by call and byte by byte, what a memory stream doing the same gives,
// also with writes larger than the buffer and writes that straddle it.
TEST(Streams, FileStreamBuffersWritesInOrder) {
    TempDir dir;
    const std::string name = dir.File("mirror.bin");
    TMemoryStream model;
    std::mt19937 random(51);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>('a' + i % 23 + i / 7919 % 3));
    {
        TFileStream file(name, fmCreate);
        for (int step = 0; step < 3000; ++step) {
            const int op = below(100);
            if (op < 55) {
                // Mostly short writes; now and then one past the buffer's size.
                const int count = op < 2 ? 70000 + below(100000) : 1 + below(op < 10 ? 5000 : 60);
                const int from = below(static_cast<int>(bytes.size()) - count);
                ASSERT_EQ(file.Write(bytes.data() + from, count), count);
                model.WriteBuffer(bytes.data() + from, count);
            } else if (op < 70) {
                const int64_t to = below(static_cast<int>(model.GetSize()) + 100);
                ASSERT_EQ(file.Seek(to, soBeginning), model.Seek(to, soBeginning));
            } else if (op < 75) {
                const int64_t back = -below(static_cast<int>(model.GetPosition()) + 1);
                ASSERT_EQ(file.Seek(back, soCurrent), model.Seek(back, soCurrent));
            } else if (op < 85) {
                char got[300] = {}, want[300] = {};
                const int count = 1 + below(300);
                ASSERT_EQ(file.Read(got, count), model.Read(want, count)) << "step " << step;
                ASSERT_EQ(std::string(got, sizeof got), std::string(want, sizeof want)) << "step " << step;
            } else if (op < 92) {
                ASSERT_EQ(file.GetPosition(), model.GetPosition()) << "step " << step;
            } else if (op < 98) {
                ASSERT_EQ(file.GetSize(), model.GetSize()) << "step " << step;
            } else {
                const int64_t size = below(static_cast<int>(model.GetSize()) + 1000);
                file.SetSize(size);
                model.SetSize(size);
                ASSERT_EQ(file.GetPosition(), model.GetPosition()) << "step " << step;
            }
        }
        // Flushed, the file holds every byte while the stream is still open.
        file.Flush();
        std::ifstream in(name, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, std::string(static_cast<const char*>(model.Memory()), model.Bytes().size()));
        // What is written last reaches the file when the stream goes.
        file.WriteBuffer("tail", 4);
        model.WriteBuffer("tail", 4);
    }
    std::ifstream in(name, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, std::string(static_cast<const char*>(model.Memory()), model.Bytes().size()));

    // A file opened for reading and writing gathers its writes too.
    {
        TFileStream file(name, fmOpenReadWrite);
        file.Seek(0, soEnd);
        file.WriteBuffer("more", 4);
        EXPECT_EQ(file.GetSize(), static_cast<int64_t>(stored.size()) + 4);
        file.SetPosition(static_cast<int64_t>(stored.size()));
        char back[4];
        file.ReadBuffer(back, 4);
        EXPECT_EQ(std::string(back, 4), "more");
    }
}

// Gathered bytes that cannot be written are told by the call that writes
// them (Flush, or a write that fills the buffer), once; the stream can
// still be destroyed.
TEST(Streams, FileStreamTellsAFailedWrite) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TFileStream full("/dev/full", fmOpenWrite);
    full.WriteBuffer("gathered", 8);
    EXPECT_THROW(full.Flush(), EWriteError);
    EXPECT_NO_THROW(full.Flush());
    const std::string big(TFileStream::WriteBufferSize, 'x');
    EXPECT_THROW(full.WriteBuffer(big.data(), static_cast<int64_t>(big.size())), EWriteError);
    full.WriteBuffer("left", 4);
    // Bytes that no longer fit beside those gathered write them first.
    EXPECT_THROW(full.WriteBuffer(big.data(), static_cast<int64_t>(big.size()) - 2), EWriteError);
    full.WriteBuffer("dropped when the stream goes", 28);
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
