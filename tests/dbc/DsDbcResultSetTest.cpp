/*
 * Checks what TDsAbstractResultSet, its metadata and TDsAbstractBlob do on their own, with no
 * database behind them. The result set tests mostly fill a TTestResultSet with columns and rows in
 * memory, move its cursor and read values back, while TBareResultSet shows the base's own answers.
 * Columns and rows are numbered from 1. ErrorOf gives the message of the error a call raises, so
 * the exact wording is part of what is checked.
 */
#include <gtest/gtest.h>

#include "dbc/DsDbcResultSet.h"
#include "dbc/DsMessages.h"
#include "dbc/ResultSetTestSupport.h"

namespace {

std::shared_ptr<TTestResultSet> MakeResultSet(const std::vector<TestColumn>& Columns,
                                              std::vector<TestRow> Rows) {
    return std::make_shared<TTestResultSet>(nullptr, Columns, std::move(Rows));
}

// A result set that only describes its columns: the base's behaviour.
class TBareResultSet : public TDsAbstractResultSet {
public:
    // The single column gives UpdateValueByName a label that exists. Open comes after the column
    // is described, because a closed set answers lookups with an error.
    TBareResultSet() : TDsAbstractResultSet(nullptr, "") {
        FColumnsInfo.Add().ColumnLabel = "A";
        Open();
    }
};

}  // namespace

TEST(DsAbstractResultSet, FindColumnPrefersTheExactLabel) {
    // Two labels differ only in case. "id" equals column 2 exactly and beats column 1; "Id" equals
    // neither, so the first match that ignores case, column 1, is taken.
    auto rs = MakeResultSet({{"ID", stInteger}, {"id", stInteger}, {"Nome", stString}}, {});
    EXPECT_EQ(rs->FindColumn("id"), 2);
    EXPECT_EQ(rs->FindColumn("Id"), 1);
    EXPECT_EQ(rs->FindColumn("NOME"), 3);
    EXPECT_EQ(rs->FindColumn("other"), 0);
    // FindColumn reports a missing label as 0, but a getter by name has no such answer to give and
    // raises.
    EXPECT_EQ(ErrorOf([&] { rs->GetIntByName("other"); }), "Column with name \"other\" was not found");
    rs->Close();
    // The label exists, so the error can only come from the closed state.
    EXPECT_EQ(ErrorOf([&] { rs->FindColumn("id"); }), "Operation is not allowed for closed dataset");
}

TEST(DsAbstractResultSet, ByNameReadsTheSameColumnAsByIndex) {
    auto rs = MakeResultSet({{"ID", stInteger}, {"NOME", stString}}, {{Int(7), Text("Ana")}});
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetIntByName("ID"), 7);
    EXPECT_EQ(rs->GetStringByName("nome"), "Ana");
    EXPECT_FALSE(rs->IsNullByName("NOME"));
}

TEST(DsAbstractResultSet, GetValueBoxesByTheColumnType) {
    // The column type decides the kind of the variant: stShort boxes as vtInteger and stDouble as
    // vtFloat. The stUnknown column gives vtNull although its cell holds 1.
    auto rs = MakeResultSet({{"S", stString}, {"I", stShort}, {"F", stDouble}, {"U", stUnknown}},
                            {{Null(), Int(5), Float(2.5), Int(1)}});
    ASSERT_TRUE(rs->First());
    EXPECT_EQ(rs->GetValue(1).Kind, vtNull);  // a null text is no empty string
    const TDsVariant number = rs->GetValue(2);
    EXPECT_EQ(number.Kind, vtInteger);
    EXPECT_EQ(number.IntegerValue, 5);
    EXPECT_EQ(rs->GetValue(3).Kind, vtFloat);
    EXPECT_EQ(rs->GetValue(4).Kind, vtNull);
}

TEST(DsAbstractResultSet, CompareRowsOrdersNullsFirstAndRestoresTheCursor) {
    // The large values do not fit 32 bits. Cut to int32 they would become -1294967296 and
    // 1294967296, and comparing row 3 with row 4 would give -1 instead of 1.
    auto rs = MakeResultSet({{"N", stLong}, {"S", stString}},
                            {{Null(), Text("b")},
                             {Int(5), Text("a")},
                             {Int(3000000000LL), Text("a")},
                             {Int(-3000000000LL), Text("a")}});
    // The cursor is parked on row 2 so that the last check can tell whether the comparisons put it
    // back.
    rs->MoveAbsolute(2);
    // The arguments are two rows, the columns to compare and one ascending flag per column. Null
    // sorts before 5, hence -1; a false flag turns the sign round.
    EXPECT_EQ(rs->CompareRows(1, 2, {1}, {true}), -1);
    EXPECT_EQ(rs->CompareRows(1, 2, {1}, {false}), 1);
    EXPECT_EQ(rs->CompareRows(3, 4, {1}, {true}), 1);
    EXPECT_EQ(rs->CompareRows(2, 2, {1, 2}, {true, true}), 0);
    EXPECT_EQ(rs->CompareRows(3, 1, {2}, {true}), -1);
    EXPECT_EQ(rs->GetRow(), 2);
}

TEST(DsAbstractResultSet, MovingThroughMoveAbsolute) {
    auto rs = MakeResultSet({{"N", stInteger}}, {{Int(1)}, {Int(2)}});
    EXPECT_TRUE(rs->IsBeforeFirst());
    EXPECT_TRUE(rs->Next());
    EXPECT_TRUE(rs->IsFirst());
    EXPECT_TRUE(rs->Next());
    EXPECT_TRUE(rs->IsLast());
    EXPECT_FALSE(rs->Next());
    EXPECT_TRUE(rs->IsAfterLast());
    // From behind the last row, one step back lands on row 2, the last one, not on row 1.
    EXPECT_TRUE(rs->Previous());
    EXPECT_EQ(rs->GetInt(1), 2);
    EXPECT_TRUE(rs->MoveRelative(-1));
    EXPECT_EQ(rs->GetInt(1), 1);

    // TBareResultSet adds no movement of its own, so Next ends in the base's refusal.
    auto bare = std::make_shared<TBareResultSet>();
    EXPECT_EQ(ErrorOf([&] { bare->Next(); }), "Operation is not allowed in FORWARD ONLY mode");
}

TEST(DsAbstractResultSet, BaseRefusesChangesAndAnswersNull) {
    auto rs = std::make_shared<TBareResultSet>();
    const std::string readOnly = "Operation is not allowed in READ ONLY mode";
    EXPECT_EQ(ErrorOf([&] { rs->UpdateInt(1, 1); }), readOnly);
    EXPECT_EQ(ErrorOf([&] { rs->UpdatePChar(1, "x"); }), readOnly);
    EXPECT_EQ(ErrorOf([&] { rs->UpdateValueByName("A", Int(1)); }), readOnly);
    EXPECT_EQ(ErrorOf([&] { rs->InsertRow(); }), readOnly);
    EXPECT_EQ(ErrorOf([&] { rs->RefreshRow(); }), "Unsupported operation");
    EXPECT_EQ(ErrorOf([&] { rs->SetFetchDirection(fdReverse); }), "Unsupported operation");
    EXPECT_TRUE(rs->IsNull(1));
    EXPECT_EQ(rs->GetAsciiStream(1), nullptr);
    EXPECT_TRUE(rs->WasNull());
    // A null column still yields a blob object that can be called; its emptiness carries the null.
    EXPECT_TRUE(rs->GetBlob(1)->IsEmpty());
}

TEST(DsAbstractResultSet, OptionsComeFromTheStatement) {
    auto statement = std::make_shared<TDsAbstractStatement>(nullptr, nullptr);
    statement->SetMaxRows(10);
    statement->SetFetchSize(20);
    // Scrolling and updating are not a statement's defaults, so these values can only reach the
    // result set from this statement.
    statement->SetResultSetType(rtScrollInsensitive);
    statement->SetResultSetConcurrency(rcUpdatable);
    statement->SetOptionByte2(9);
    TTestResultSet rs(statement, {{"A", stInteger}}, {});
    EXPECT_EQ(rs.GetFetchSize(), 20);
    EXPECT_EQ(rs.GetType(), rtScrollInsensitive);
    EXPECT_EQ(rs.GetConcurrency(), rcUpdatable);
    EXPECT_EQ(rs.GetOptionByte2(), 9);
    EXPECT_EQ(rs.GetStatement(), statement);
    rs.Close();
    // Close also drops the result set's hold on its statement.
    EXPECT_EQ(rs.GetStatement(), nullptr);
}

TEST(DsAbstractResultSet, MetadataKeepsItsResultSetAlive) {
    IDsResultSetMetadataPtr metadata;
    std::weak_ptr<IDsResultSet> weak;
    {
        auto rs = MakeResultSet({{"A", stInteger}, {"B", stString}}, {});
        weak = rs;
        metadata = rs->GetMetadata();
    }
    // The local pointer is gone here, so only the metadata can be keeping the result set alive.
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(metadata->GetColumnCount(), 2);
    EXPECT_EQ(metadata->GetColumnTypeName(2), "String");
    metadata.reset();
    // A reference cycle between the two would leave the weak pointer unexpired.
    EXPECT_TRUE(weak.expired());
}

TEST(DsAbstractBlob, EmptyAndZeroLength) {
    // A stream of zero bytes is a value of length 0, whereas no stream at all is null and has
    // length -1.
    TStringStream none;
    TDsAbstractBlob fromEmptyStream(&none);
    EXPECT_FALSE(fromEmptyStream.IsEmpty());
    EXPECT_EQ(fromEmptyStream.Length(), 0);
    EXPECT_FALSE(fromEmptyStream.IsUpdated());

    TDsAbstractBlob fromNoStream(static_cast<TStream*>(nullptr));
    EXPECT_TRUE(fromNoStream.IsEmpty());
    EXPECT_EQ(fromNoStream.Length(), -1);
    EXPECT_EQ(fromNoStream.GetStream()->GetSize(), 0);

    TDsAbstractBlob blob;
    blob.SetString("");
    EXPECT_EQ(blob.Length(), 0);
    EXPECT_TRUE(blob.IsUpdated());
    // Unlike an empty string, an empty byte array makes the blob null.
    blob.SetBytes({});
    EXPECT_TRUE(blob.IsEmpty());
}

TEST(DsAbstractBlob, KeepsZeroBytesAndClonesPrivately) {
    // The explicit length 4 keeps the bytes after the zero, where a plain literal would end at
    // "a".
    const std::string bytes("a\0b\xff", 4);
    TStringStream data(bytes);
    data.SetPosition(2);  // read from the start whatever the position
    auto blob = std::make_shared<TDsAbstractBlob>(&data);
    EXPECT_EQ(blob->GetString(), bytes);
    EXPECT_EQ(blob->GetBytes(), TByteDynArray({'a', 0, 'b', 0xff}));
    auto stream = blob->GetStream();
    EXPECT_EQ(stream->GetPosition(), 0);
    EXPECT_EQ(stream->GetSize(), 4);

    IDsBlobPtr clone = blob->Clone();
    // A clone starts as not updated, and writing to it must leave the source's bytes alone.
    EXPECT_FALSE(clone->IsUpdated());
    clone->SetString("other");
    EXPECT_EQ(blob->GetString(), bytes);
    blob->SetUnicodeString(u"ação");
    EXPECT_EQ(blob->GetString(), "ação");
    EXPECT_EQ(blob->GetUnicodeString(), u"ação");
}
