// The compact store of text rows a driver keeps for a cache.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dbc/DsDbcTextRows.h"

namespace {

// Row R of the table: an id, a text whose length depends on R (crossing the
// one-, two- and four-byte length forms, with a zero byte inside), and a
// column that is null in every third row.
std::vector<std::string> RowOf(int R) {
    const size_t lengths[] = {0, 1, 249, 250, 251, 65535, 65536, 70000};
    std::string text(lengths[static_cast<size_t>(R) % 8], static_cast<char>('a' + R % 26));
    if (text.size() > 2) text[1] = '\0';
    return {std::to_string(R), text, R % 3 == 0 ? std::string("<null>") : "n" + std::to_string(R)};
}

void Append(TDsTextRows& Rows, int R) {
    const std::vector<std::string> row = RowOf(R);
    const char* values[3];
    unsigned long lengths[3];
    for (size_t i = 0; i < 3; ++i) {
        values[i] = row[i] == "<null>" ? nullptr : row[i].data();
        lengths[i] = values[i] ? row[i].size() : 0;
    }
    Rows.Append(values, lengths);
}

// What Read gives for row R, checked against RowOf.
::testing::AssertionResult ReadsAsWritten(TDsTextRows& Rows, int R) {
    char* values[3];
    unsigned long lengths[3];
    if (!Rows.Read(R, values, lengths)) return ::testing::AssertionFailure() << "row " << R << " not read";
    const std::vector<std::string> row = RowOf(R);
    for (size_t i = 0; i < 3; ++i) {
        const bool isNull = row[i] == "<null>";
        if (isNull != (values[i] == nullptr))
            return ::testing::AssertionFailure() << "row " << R << " column " << i << " null";
        if (isNull) continue;
        if (std::string(values[i], lengths[i]) != row[i] || values[i][lengths[i]] != '\0')
            return ::testing::AssertionFailure() << "row " << R << " column " << i << " text";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(DsDbcTextRows, RowsReadBackInOrderAndOutOfOrder) {
    TDsTextRows rows(3);
    const int count = 120;  // about 2.6 MB: several chunks
    for (int r = 1; r <= count; ++r) Append(rows, r);
    EXPECT_EQ(rows.GetRowCount(), count);
    for (int r = 1; r <= count; ++r) ASSERT_TRUE(ReadsAsWritten(rows, r));
    for (int r : {110, 3, 120, 1, 77, 78, 79, 2}) EXPECT_TRUE(ReadsAsWritten(rows, r));
    char* values[3];
    unsigned long lengths[3];
    EXPECT_FALSE(rows.Read(0, values, lengths));
    EXPECT_FALSE(rows.Read(count + 1, values, lengths));
    EXPECT_EQ(rows.GetMaxLengths(), (std::vector<unsigned long>{3, 70000, 4}));
}

TEST(DsDbcTextRows, ReleasedRowsAreGoneAndTheLaterOnesStay) {
    TDsTextRows rows(3);
    const int count = 120;
    for (int r = 1; r <= count; ++r) Append(rows, r);
    for (int r = 1; r <= 80; ++r) ASSERT_TRUE(ReadsAsWritten(rows, r));
    rows.ReleaseBefore(80);
    char* values[3];
    unsigned long lengths[3];
    EXPECT_FALSE(rows.Read(1, values, lengths));
    // The row before the limit may share a chunk with it; the row at it stays.
    EXPECT_TRUE(ReadsAsWritten(rows, 80));
    for (int r = 81; r <= count; ++r) ASSERT_TRUE(ReadsAsWritten(rows, r));
    rows.ReleaseBefore(count + 1);
    EXPECT_TRUE(ReadsAsWritten(rows, count));  // the last chunk is kept
}

// A client may hand a row's texts in one buffer, each followed by a zero
// byte and a null taking one byte there: such a row is taken in one move.
// Texts laid out otherwise (one apart, one not followed by a zero byte, a
// long one) are taken one by one. Either way each row reads back as it was.
TEST(DsDbcTextRows, RowsFromOneClientBufferReadBackAsGiven) {
    const std::string longText(300, 'L');
    const std::vector<std::optional<std::string>> rows[] = {
        {"1", "Aluno 1 da Silva", "2000-01-02", "x"},
        {std::nullopt, "b", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"", std::string("a\0b", 3), "", "tail"},
        {"2", longText, std::nullopt, "3"},
    };
    enum TLayout { InOneBuffer, OneApart, Unterminated };
    for (TLayout layout : {InOneBuffer, OneApart, Unterminated}) {
        TDsTextRows store(4);
        std::vector<std::string> buffers;
        for (const auto& row : rows) {
            // The client's buffer: each text and a zero byte, a null one byte.
            std::string buffer, apart;
            std::vector<size_t> at(4);
            for (size_t i = 0; i < 4; ++i) {
                at[i] = buffer.size();
                buffer += row[i] ? *row[i] + '\0' : std::string(1, '\xFB');
            }
            if (layout == Unterminated && row[1]) buffer[at[1] + row[1]->size()] = 'x';
            buffers.push_back(buffer);
            const char* values[4];
            unsigned long lengths[4];
            for (size_t i = 0; i < 4; ++i) {
                values[i] = row[i] ? buffers.back().data() + at[i] : nullptr;
                lengths[i] = row[i] ? row[i]->size() : 0;
            }
            if (layout == OneApart && row[2]) {
                buffers.push_back(*row[2] + '\0');
                values[2] = buffers.back().data();
            }
            store.Append(values, lengths);
        }
        for (int r : {1, 2, 3, 4, 5, 2, 5, 1}) {
            char* values[4];
            unsigned long lengths[4];
            ASSERT_TRUE(store.Read(r, values, lengths));
            const auto& row = rows[r - 1];
            for (size_t i = 0; i < 4; ++i) {
                SCOPED_TRACE(::testing::Message() << "layout " << layout << " row " << r << " column " << i);
                ASSERT_EQ(values[i] != nullptr, row[i].has_value());
                if (!row[i]) continue;
                EXPECT_EQ(std::string(values[i], lengths[i]), *row[i]);
                EXPECT_EQ(values[i][lengths[i]], '\0');
            }
        }
    }
}
