// Declared types, the binary text form, and the 3 binding's calls that do not
// reach the library or emulate the older calling style.
#include <gtest/gtest.h>

#include "dbc/drivers/sqlite/DsDbcSqLiteUtils.h"
#include "dbc/drivers/sqlite/DsPlainSqLiteDriver.h"
#include "rtl/SysUtils.h"

namespace {

// Exercises the SQLite helpers beneath the dataset layer in three groups that share no state. A
// table of column declarations goes row by row through one parameterised test, and a literal is
// encoded and decoded. The last group gives each test its own driver object and calls it directly.
// Its fixed answers need no database, while the stepping test opens one in memory and passes the
// handle and each compiled statement from call to call, finalizing a statement before its variable
// is reused and before the handle is closed.
struct TypeCase {
    const char* Declared;
    TDsSQLType Type;
    // For INT the bracketed size also picks the type: 11 gives stLong, 3 stShort and 2 stByte. A
    // stString without a usable size expects 255.
    int32_t Precision;
    int32_t Scale;
};

class SqLiteDeclaredTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(SqLiteDeclaredTypes, GiveTypePrecisionAndScale) {
    // No row expects -1, so a conversion that leaves either out-parameter unset fails.
    int32_t precision = -1, scale = -1;
    EXPECT_EQ(ConvertSQLiteTypeToSQLType(GetParam().Declared, precision, scale), GetParam().Type);
    EXPECT_EQ(precision, GetParam().Precision);
    EXPECT_EQ(scale, GetParam().Scale);
}

// Letter case and runs of blanks or tabs make no difference. An unknown name such as GEOMETRY
// falls back to the same result as an empty declaration.
INSTANTIATE_TEST_SUITE_P(
    Utils, SqLiteDeclaredTypes,
    ::testing::Values(TypeCase{"INTEGER", stInteger, 0, 0}, TypeCase{"int(11)", stLong, 11, 0},
                      TypeCase{"INT(3)", stShort, 3, 0}, TypeCase{"INT(2)", stByte, 2, 0},
                      TypeCase{"VARCHAR(30)", stString, 30, 0},
                      TypeCase{"VARCHAR", stString, 255, 0}, TypeCase{"", stString, 255, 0},
                      TypeCase{"NUMERIC(10,2)", stBigDecimal, 10, 2},
                      TypeCase{"MEDIUMTEXT", stAsciiStream, 0, 0},
                      TypeCase{"LONGBLOB", stBinaryStream, 0, 0},
                      TypeCase{"VARCHAR (20)", stString, 20, 0},
                      TypeCase{"boolean", stBoolean, 0, 0}, TypeCase{"BIGINT", stLong, 0, 0},
                      TypeCase{"int8", stLong, 0, 0}, TypeCase{"INT4", stInteger, 0, 0},
                      TypeCase{"MONEY", stBigDecimal, 0, 0}, TypeCase{"DATE", stDate, 0, 0},
                      TypeCase{"TIME", stTime, 0, 0}, TypeCase{"DATETIME", stTimestamp, 0, 0},
                      TypeCase{"VARBINARY", stBytes, 0, 0}, TypeCase{"CLOB", stAsciiStream, 0, 0},
                      TypeCase{"GEOMETRY", stString, 255, 0},
                      // The names of the library's own list of types, some
                      // of several words, kept as they were written.
                      TypeCase{"UNSIGNED BIG INT", stLong, 0, 0},
                      TypeCase{"unsigned  big\tint", stLong, 0, 0}, TypeCase{"INT2", stShort, 0, 0},
                      TypeCase{"TINYINT", stByte, 0, 0}, TypeCase{"SMALLINT", stShort, 0, 0},
                      TypeCase{"MEDIUMINT", stInteger, 0, 0}, TypeCase{"CHARACTER(20)", stString, 20, 0},
                      TypeCase{"VARYING CHARACTER(255)", stString, 255, 0},
                      TypeCase{"NCHAR(55)", stString, 55, 0},
                      TypeCase{"native character ( 70 )", stString, 70, 0},
                      TypeCase{"NVARCHAR(100)", stString, 100, 0}, TypeCase{"TEXT", stAsciiStream, 0, 0},
                      TypeCase{"REAL", stDouble, 0, 0}, TypeCase{"DOUBLE", stDouble, 0, 0},
                      TypeCase{"DOUBLE PRECISION", stDouble, 0, 0}, TypeCase{"FLOAT", stDouble, 0, 0},
                      TypeCase{"DECIMAL(10,5)", stBigDecimal, 10, 5},
                      TypeCase{"DECIMAL (10, 2)", stBigDecimal, 10, 2},
                      TypeCase{" BIGINT ", stLong, 0, 0}, TypeCase{"BLOB", stBinaryStream, 0, 0},
                      // A size that is no size is none.
                      TypeCase{"VARCHAR(-5)", stString, 255, 0}));

TEST(SqLiteBinaryText, EscapesZeroPercentAndQuoteAndReadsThemBack) {
    // The explicit length keeps the zero byte and the three characters after it; a plain C string
    // would end at "a".
    const std::string bytes("a\0%'b", 5);
    // Piece by piece: a stays, the zero byte becomes %0, % becomes %%, the quote is doubled, b
    // stays, and outer quotes make it an SQL literal.
    EXPECT_EQ(EncodeSQLiteBinary(bytes), "'a%0%%''b'");
    // Stored, the literal's doubled quote is one quote again.
    EXPECT_EQ(DecodeSQLiteBinary("a%0%%'b"), bytes);
    // A percent sign before any other character is dropped and that character kept; one at the
    // very end, with nothing to escape, stays.
    EXPECT_EQ(DecodeSQLiteBinary("%x%"), "x%");
}

class SqLite3Binding : public ::testing::Test {
protected:
    void SetUp() override { Driver.Initialize(); }
    TDsSQLite3PlainDriver Driver;
};

TEST_F(SqLite3Binding, ErrorStringUsesItsOwnTable) {
    EXPECT_STREQ(Driver.ErrorString(0), "not an error");
    EXPECT_STREQ(Driver.ErrorString(26), "file is encrypted or is not a database");
    // 27 lies just past the last code checked above and -1 below the first, so codes outside the
    // table must get the fallback text.
    for (int code : {27, 1000, -1}) EXPECT_STREQ(Driver.ErrorString(code), "unknown error");
}

TEST_F(SqLite3Binding, OperationsTheLibraryLacksAnswerMisuse) {
    // The null handle shows that these answers do not depend on an open database.
    EXPECT_EQ(Driver.LastStatementChanges(nullptr), 21);
    EXPECT_EQ(Driver.CreateFunction(nullptr, "f", 1, nullptr, nullptr), 21);
    EXPECT_EQ(Driver.CreateAggregate(nullptr, "f", 1, nullptr, nullptr, nullptr), 21);
    EXPECT_EQ(Driver.FunctionType(nullptr, "f", 0), 21);
    EXPECT_EQ(Driver.LibEncoding(), nullptr);

    int code = 0;
    char* message = nullptr;
    // The refusal is reported three ways at once: a null handle, the code and the message.
    EXPECT_EQ(Driver.OpenEncrypted("x.db", "k", 1, code, message), nullptr);
    EXPECT_EQ(code, 21);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "function is not used in the current version of the library");
    // Releasing the fixed message like a library text is harmless.
    Driver.FreeMem(message);
}

TEST_F(SqLite3Binding, StepHandsBackRowsAsTextArrays) {
    char* message = nullptr;
    Psqlite handle = Driver.Open(":memory:", 0, message);
    ASSERT_NE(handle, nullptr);
    // A build without encryption accepts a key silently.
    EXPECT_EQ(Driver.Key(handle, "", 0), 0);
    ASSERT_EQ(Driver.Execute(handle, "CREATE TABLE t (id INTEGER, name VARCHAR(9), x)", nullptr,
                             nullptr, message),
              0);
    ASSERT_EQ(Driver.Execute(handle, "INSERT INTO t VALUES (1, NULL, 'q')", nullptr, nullptr,
                             message),
              0);

    Psqlite_vm vm = nullptr;
    const char* tail = nullptr;
    int count = -1;
    TDsSQLiteTextArray values, names;
    // Length is ignored: the whole text is compiled.
    ASSERT_EQ(Driver.Compile(handle, "SELECT id, name, x FROM t", 3, tail, vm, message), 0);
    // 100 is the library's code for a row ready, 101 for no more rows.
    ASSERT_EQ(Driver.Step(vm, count, values, names), 100);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(values[0], "1");
    // An SQL NULL arrives as a null pointer, which keeps it distinct from an empty text.
    EXPECT_EQ(values[1], nullptr);
    EXPECT_STREQ(values[2], "q");
    // The slot after the last column is null and ends the array.
    EXPECT_EQ(values[3], nullptr);
    EXPECT_STREQ(names[0], "id");
    // Declared types follow the names, so column i has its type at count + i: here 3 + 0.
    EXPECT_STREQ(names[3], "INTEGER");
    EXPECT_STREQ(names[4], "VARCHAR(9)");
    EXPECT_EQ(names[5], nullptr);  // no declared type
    EXPECT_EQ(Driver.Step(vm, count, values, names), 101);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(Driver.Finalize(vm, message), 0);

    // No matching row: done at once, the columns still described.
    ASSERT_EQ(Driver.Compile(handle, "SELECT id, name FROM t WHERE id = 5", 0, tail, vm, message),
              0);
    // Count and names are reset so that what is checked next can only come from this step.
    count = -1;
    names.reset();
    EXPECT_EQ(Driver.Step(vm, count, values, names), 101);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values, nullptr);
    EXPECT_STREQ(names[1], "name");
    // With two columns the second one's type sits at 2 + 1.
    EXPECT_STREQ(names[3], "VARCHAR(9)");
    EXPECT_EQ(Driver.Finalize(vm, message), 0);

    // A failing step leaves the out-parameters as they were.
    ASSERT_EQ(Driver.Compile(handle, "SELECT abs(-9223372036854775807-1)", 0, tail, vm,
                             message),
              0);
    count = 42;
    names.reset();
    values.reset();
    // The argument is the lowest 64-bit integer, whose absolute value does not fit in 64 bits. The
    // statement therefore compiles and fails only when stepped.
    EXPECT_NE(Driver.Step(vm, count, values, names), 100);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(names, nullptr);
    // A failed statement still has to be released before its handle is closed.
    Driver.Finalize(vm, message);
    Driver.Close(handle);
}

}  // namespace
