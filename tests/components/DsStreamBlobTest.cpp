// The blob stream: what it hands out and what it stores back.
#include <gtest/gtest.h>

#include "components/DsDataset.h"
#include "components/DsStreamBlob.h"
#include "dbc/DsDbcResultSet.h"

namespace {

// Checks how a stream over a blob field treats the blob in each open mode. Tests open the stream
// in an inner scope, so the checks after it see the blob and the change count once the stream is
// destroyed. The fixture's blob starts as "abc", and its change handler can be told to throw.
class DsBlobStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        Field = new TBlobField(&Query);
        Field->SetFieldName("PHOTO");
        Field->SetDataSet(&Query);
        Field->OnChange = [this](TField*) {
            // Counted before the throw, so a failing notification still counts.
            ++Changes;
            if (FailChange) throw Exception("change failed");
        };
        Blob = std::make_shared<TDsAbstractBlob>("abc", 3);
    }
    // The last test's handler holds a reference to a local string, so it must not outlive that
    // test.
    void TearDown() override { SetExceptionDisplay(nullptr); }

    static std::string Contents(TStream& Stream) {
        std::string data(static_cast<size_t>(Stream.GetSize()), '\0');
        Stream.SetPosition(0);
        Stream.ReadBuffer(data.data(), Stream.GetSize());
        return data;
    }

    TDsQuery Query{nullptr};
    TBlobField* Field = nullptr;
    IDsBlobPtr Blob;
    int Changes = 0;
    bool FailChange = false;
};

}   // namespace

TEST_F(DsBlobStreamTest, ReadingLeavesTheBlobAlone) {
    {
        TDsBlobStream stream(Field, Blob, bmRead);
        EXPECT_EQ(stream.GetPosition(), 0);
        EXPECT_EQ(Contents(stream), "abc");
        stream.WriteBuffer("zz", 2);
    }
    EXPECT_EQ(Blob->GetString(), "abc");
    EXPECT_EQ(Changes, 0);
}

TEST_F(DsBlobStreamTest, WritingStoresTheBytesAndReportsTheChange) {
    {
        TDsBlobStream stream(Field, Blob, bmWrite);
        // Write mode starts empty although the blob still holds "abc".
        EXPECT_EQ(stream.GetSize(), 0);
        // The length is explicit because a zero byte sits inside: 3 + 1 + 4 = 8.
        stream.WriteBuffer("new\0data", 8);
    }
    EXPECT_EQ(Blob->GetString(), std::string("new\0data", 8));
    EXPECT_EQ(Changes, 1);

    {
        TDsBlobStream stream(Field, Blob, bmReadWrite);
        // Read-write mode keeps the 8 stored bytes, so writing at the end gives 9.
        stream.Seek(0, soEnd);
        stream.WriteBuffer("!", 1);
    }
    EXPECT_EQ(Blob->GetString(), std::string("new\0data!", 9));
}

TEST_F(DsBlobStreamTest, AnEmptyWriteClearsTheBlob) {
    { TDsBlobStream stream(Field, Blob, bmWrite); }
    EXPECT_TRUE(Blob->IsEmpty());
}

TEST_F(DsBlobStreamTest, AFailingChangeNotificationIsShownAndSwallowed) {
    std::string shown;
    SetExceptionDisplay([&](const std::exception& e) { shown = e.what(); });
    FailChange = true;
    {
        TDsBlobStream stream(Field, Blob, bmWrite);
        stream.WriteBuffer("x", 1);
    }
    // The byte stays stored although the notification threw.
    EXPECT_EQ(Blob->GetString(), "x");
    EXPECT_EQ(shown, "change failed");
}
