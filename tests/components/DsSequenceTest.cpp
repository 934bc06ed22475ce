// The sequence component on the driver double.
#include <gtest/gtest.h>

#include "DriverDouble.h"
#include "components/DsConnection.h"
#include "components/DsSequence.h"
#include "dbc/DsMessages.h"

namespace {

// Checks when a sequence component makes its low-level sequence, when it lets go of it, and how it
// joins and leaves a connection's list. Each test begins with two closed connections and a
// sequence named GEN_ID that is attached to neither, so the test itself decides the order of
// attaching and connecting. The double's server is shared by the tests; resetting it in SetUp
// keeps one test's logged calls out of the next one's counts.
class DsSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDriverDouble();
        DoubleServer().Reset();
        First = std::make_unique<TDsConnection>(nullptr);
        First->SetProtocol("dsdouble");
        Second = std::make_unique<TDsConnection>(nullptr);
        Second->SetProtocol("dsdouble");
        Sequence = std::make_unique<TDsSequence>(nullptr);
        Sequence->SetSequenceName("GEN_ID");
    }
    size_t Creations() const { return DoubleServer().Calls("CreateSequence").size(); }

    std::unique_ptr<TDsConnection> First, Second;
    // Declared last, so destroyed first: the sequence can still take itself off a living
    // connection's list.
    std::unique_ptr<TDsSequence> Sequence;
};

}   // namespace

TEST_F(DsSequenceTest, TheLowLevelSequenceIsMadeOnFirstUseAfterConnecting) {
    Sequence->SetConnection(First.get());
    EXPECT_EQ(Creations(), 0u);
    First->Connect();
    EXPECT_EQ(Creations(), 0u);
    EXPECT_EQ(Sequence->GetNextValue(), 1);
    EXPECT_EQ(Sequence->GetNextValue(), 2);
    // Two values but one creation: the first GetNextValue made the object and the second reused
    // it.
    EXPECT_EQ(Creations(), 1u);
    EXPECT_EQ(Sequence->GetCurrentValueSQL(), "CURRVAL(GEN_ID)");

    // A disconnect drops it; the next use makes a new one.
    First->Disconnect();
    EXPECT_EQ(Sequence->GetSequence(), nullptr);
    First->Connect();
    Sequence->GetNextValue();
    EXPECT_EQ(Creations(), 2u);

    // The low-level sequence already exists here, so a new name or block size has to show in what
    // it returns, not just in a later creation.
    Sequence->SetSequenceName("OTHER");
    EXPECT_EQ(Sequence->GetCurrentValueSQL(), "CURRVAL(OTHER)");
    Sequence->SetBlockSize(10);
    EXPECT_EQ(Sequence->GetSequence()->GetBlockSize(), 10);
}

TEST_F(DsSequenceTest, WithoutALowLevelSequenceThereIsNoValue) {
    EXPECT_EQ(Sequence->GetCurrentValueSQL(), "IMPLEMENT");
    try {
        Sequence->GetNextValue();
        ADD_FAILURE();
    } catch (const EDsDatabaseError& e) {
        EXPECT_STREQ(e.what(), SConnectionIsNotOpened);
    }
    // An assigned but closed connection is refused like a missing one; assigning it does not open
    // it.
    Sequence->SetConnection(First.get());   // not connected
    EXPECT_THROW(Sequence->GetNextValue(), EDsDatabaseError);
}

TEST_F(DsSequenceTest, MovingToAnotherConnectionLeavesTheFirstList) {
    Sequence->SetConnection(First.get());
    Sequence->SetConnection(Second.get());
    EXPECT_TRUE(First->GetSequences().empty());
    EXPECT_EQ(Second->GetSequences(), std::vector<TDsSequence*>{Sequence.get()});
    Sequence.reset();
    EXPECT_TRUE(Second->GetSequences().empty());
}

TEST_F(DsSequenceTest, ForgetsAConnectionThatGoesAway) {
    Sequence->SetConnection(First.get());
    First->Connect();
    Sequence->GetNextValue();
    // Destroyed while connected and with a low-level sequence in use, so both pointers must be
    // cleared or they would dangle.
    First.reset();
    EXPECT_EQ(Sequence->GetConnection(), nullptr);
    EXPECT_EQ(Sequence->GetSequence(), nullptr);
}
