// Values that must survive the way to the server and back unchanged, checked
// the same on the server and the embedded engine: NUMERIC(18,4) to the last
// digit, the milliseconds of times and time stamps, every byte of an octet
// column; and values that do not fit, which raise instead of changing.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsSysUtils.h"
#include "rtl/DateUtils.h"
#include "support/ErrorText.h"

namespace fbvalues {

// Table is dropped first when it exists.
inline void CheckValuesKeepEveryDigitByteAndMillisecond(const IDsConnectionPtr& Connection,
                                                       const std::string& Table) {
    auto run = [&](const std::string& SQL) {
        return Connection->CreateStatement()->ExecuteUpdate(SQL);
    };
    auto exists = Connection->CreateStatement()->ExecuteQuery(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + Table + "'");
    if (exists->Next() && exists->GetInt(1) > 0) run("DROP TABLE " + Table);
    run("CREATE TABLE " + Table +
        " (ID INTEGER NOT NULL PRIMARY KEY, N184 NUMERIC(18,4), TM TIME, TS TIMESTAMP, "
        "RAW VARCHAR(8) CHARACTER SET OCTETS, D DOUBLE PRECISION)");

    auto insert = Connection->PrepareStatement("INSERT INTO " + Table +
                                               " (ID, N184, TM, TS, RAW, D) VALUES (?, ?, ?, ?, ?, ?)");
    const TDateTime time = EncodeTime(13, 45, 7, 123);
    const TDateTime stamp = EncodeDate(2024, 2, 29) + time;
    const TByteDynArray bytes{0x01, 0x00, 0xFE};
    struct Row {
        int32_t Id;
        long double Value;
        const char* Text;
    };
    const Row rows[] = {{1, 12345678901234.5678L, "12345678901234.5678"},
                        {2, -12345678901234.5678L, "-12345678901234.5678"},
                        {3, 922337203685477.5807L, "922337203685477.5807"},
                        {4, 0.0001L, "0.0001"}};
    for (const Row& row : rows) {
        insert->SetInt(1, row.Id);
        insert->SetBigDecimal(2, row.Value);
        insert->SetTime(3, time);
        insert->SetTimestamp(4, stamp);
        insert->SetBytes(5, bytes);
        insert->SetDouble(6, row.Id == 1 ? 1e30 : 2.5);
        EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1) << row.Text;
    }

    // The native reader, forward-only and read-only.
    auto forward = Connection->CreateStatement();
    forward->SetResultSetType(rtForwardOnly);
    forward->SetResultSetConcurrency(rcReadOnly);
    auto read = forward->ExecuteQuery(
        "SELECT ID, N184, TM, TS, RAW, D, CAST(N184 AS VARCHAR(30)) FROM " + Table + " ORDER BY ID");
    for (const Row& row : rows) {
        ASSERT_TRUE(read->Next());
        EXPECT_EQ(read->GetString(2), row.Text);
        // The server's own text of the stored value.
        EXPECT_EQ(read->GetString(7), row.Text);
        EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", read->GetTime(3)), "13:45:07.123");
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", read->GetTimestamp(4)),
                  "2024-02-29 13:45:07.123");
        EXPECT_EQ(read->GetBytes(5), bytes);
        EXPECT_EQ(read->GetString(5), std::string("\x01\x00\xFE", 3));
        if (row.Id == 1) {
            // A double beyond the integer range names its column.
            for (auto get : {+[](IDsResultSet& r) { r.GetLong(6); },
                             +[](IDsResultSet& r) { r.GetInt(6); },
                             +[](IDsResultSet& r) { r.GetShort(6); },
                             +[](IDsResultSet& r) { r.GetByte(6); }})
                EXPECT_NE(ErrorOf([&] { get(*read); }).find("\"D\""), std::string::npos);
        } else {
            EXPECT_EQ(read->GetLong(6), 2);
        }
    }
    // What the reader refuses: a conversion the column's type has not, a
    // column beyond the row, and any read once closed.
    EXPECT_EQ(ErrorOf([&] { read->GetDate(2); }),
              "Convertion is not possible for column 2 from BigDecimal to Date");
    EXPECT_EQ(ErrorOf([&] { read->GetBytes(1); }),
              "Convertion is not possible for column 1 from Integer to Bytes");
    for (int32_t column : {0, 8})
        EXPECT_EQ(ErrorOf([&] { read->GetInt(column); }),
                  "Column with index " + std::to_string(column) + " is not accessable");
    read->Close();
    EXPECT_EQ(ErrorOf([&] { read->GetString(1); }), "Operation is not allowed for closed dataset");

    // The cached reader keeps the bytes and milliseconds too.
    auto cached = Connection->CreateStatement()->ExecuteQuery("SELECT TM, TS, RAW FROM " + Table +
                                                              " WHERE ID = 1");
    ASSERT_TRUE(cached->Next());
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", cached->GetTime(1)), "13:45:07.123");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", cached->GetTimestamp(2)), "13:45:07.123");
    EXPECT_EQ(cached->GetBytes(3), bytes);

    // Values that do not fit raise before anything is sent.
    insert->SetInt(1, 9);
    EXPECT_NE(ErrorOf([&] {
                  insert->SetBigDecimal(2, 1e30L);
                  insert->ExecuteUpdatePrepared();
              }).find("to SQLType \"BigDecimal\""),
              std::string::npos);
    insert->ClearParameters();
    insert->SetInt(1, 9);
    for (int i = 2; i <= 6; ++i) insert->SetNull(i, stString);
    insert->SetTimestamp(4, 1e300);
    EXPECT_EQ(ErrorOf([&] { insert->ExecuteUpdatePrepared(); }), "Argumento de data/hora inválido");
    insert->SetTimestamp(4, 0);
    insert->SetTime(3, 1e300);
    EXPECT_EQ(ErrorOf([&] { insert->ExecuteUpdatePrepared(); }), "Argumento de data/hora inválido");
    auto count = Connection->CreateStatement()->ExecuteQuery("SELECT COUNT(*) FROM " + Table +
                                                             " WHERE ID = 9");
    ASSERT_TRUE(count->Next());
    EXPECT_EQ(count->GetInt(1), 0);
    count.reset();
    read.reset();
    cached.reset();
    insert.reset();
    run("DROP TABLE " + Table);
}

}  // namespace fbvalues
