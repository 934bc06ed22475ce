/*
 * Checks the helpers that regroup MySQL version numbers and map MySQL column types to the
 * library's SQL types. The mapping is reached by two routes: from the type text of a table column,
 * and from the field description that comes with a result set. Both choose a type wide enough for
 * the values, so an unsigned column often maps one step wider than its signed form, and both raise
 * for a type they do not know. The tests share no state and need neither a server nor a client
 * library.
 */
#include <gtest/gtest.h>

#include "dbc/mysql/DsDbcMySqlUtils.h"

TEST(DsDbcMySqlUtils, VersionDecoding) {
    int32_t major, minor, sub;
    DecodeMySQLVersion(50045, major, minor, sub);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(sub, 45);
    // MySQL packs a version as major * 10000 + minor * 100 + sub, and the result uses steps of
    // 1000 instead. So 101119 splits into 10, 11 and 19 and becomes 10 * 1000000 + 11 * 1000 + 19
    // = 10011019.
    EXPECT_EQ(ConvertMySQLVersion(50045), 5000045);
    EXPECT_EQ(ConvertMySQLVersion(101119), 10011019);
    EXPECT_EQ(ConvertMySQLVersion(30320), 3003020);
}

TEST(DsDbcMySqlUtils, TableColumnTypes) {
    struct TCase {
        const char* Name;
        const char* Full;
        TDsSQLType Type;
    };
    // The bare name picks the kind of type, and the full text adds the width, scale, sign and
    // value list that settle it. Decimals without a scale go by their digits: 5 fit stInteger, 12
    // need stLong, 20 need stBigDecimal, and any scale, as in (10,2), gives stBigDecimal. An enum
    // is a boolean when its two values are y and n, in either order and case; three values make it
    // a string.
    const TCase cases[] = {
        {"int", "int(10) unsigned", stLong},
        {"int", "int(11)", stInteger},
        {"integer", "integer", stInteger},
        {"tinyint", "tinyint(1)", stByte},
        {"tinyint", "tinyint(3) unsigned", stShort},
        {"smallint", "smallint(5) unsigned", stInteger},
        {"mediumint", "mediumint(8) unsigned", stInteger},
        // Unsigned 64-bit values and 19 or more decimal digits go past a
        // signed 64-bit integer: the extended type keeps them.
        {"bigint", "bigint(20) unsigned", stBigDecimal},
        {"bigint", "bigint(20)", stLong},
        {"year", "year(4)", stShort},
        {"real", "real unsigned", stDouble},
        {"real", "real", stFloat},
        {"double", "double", stDouble},
        {"decimal", "decimal(5,0)", stInteger},
        {"decimal", "decimal(12,0)", stLong},
        {"decimal", "decimal(20,0)", stBigDecimal},
        {"decimal", "decimal(10,2)", stBigDecimal},
        {"char", "char(6)", stString},
        {"varchar", "varchar(60)", stString},
        {"varbinary", "varbinary(8)", stBytes},
        {"date", "date", stDate},
        // A TIME reaches beyond a time of day: its text shows every value.
        {"time", "time", stString},
        {"datetime", "datetime", stTimestamp},
        {"timestamp", "timestamp", stTimestamp},
        {"longblob", "longblob", stBinaryStream},
        {"mediumtext", "mediumtext", stAsciiStream},
        {"enum", "enum('y','n')", stBoolean},
        {"enum", "enum('N','Y')", stBoolean},
        {"enum", "enum('A','R','C')", stString},
        {"set", "set('a','b')", stString},
        // A BIT is the number of its bits, beyond a signed integer at 64.
        {"bit", "bit(1)", stLong},
        {"bit", "bit", stLong},
        {"bit", "bit(63)", stLong},
        {"bit", "bit(64)", stBigDecimal},
        {"point", "point", stBinaryStream},
        {"geometrycollection", "geometrycollection", stBinaryStream},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertMySQLTypeToSQLType(c.Name, c.Full), c.Type) << c.Full;
}

TEST(DsDbcMySqlUtils, UnknownTableColumnTypeRaises) {
    // The name has to come without its width: "int(10)" is rejected as a name although "int" is
    // known, and so is an empty one.
    for (const char* name : {"int(10)", "json", ""}) {
        try {
            ConvertMySQLTypeToSQLType(name, "int(10)");
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Unknown MySQL data type!");
        }
    }
}

TEST(DsDbcMySqlUtils, ResultColumnTypes) {
    // The field readers need no library: a plain driver that was never
    // initialised reads the description directly.
    IDsMySQLPlainDriverPtr plainDriver = std::make_shared<TDsMySQL41PlainDriver>();
    // Bits of the field's flags: the first widens numeric types, the second turns a text stream
    // into a binary one.
    constexpr unsigned Unsigned = 32, Binary = 128;
    struct TCase {
        int Type;
        unsigned long Length;
        unsigned Decimals;
        unsigned Flags;
        TDsSQLType Expected;
    };
    // For type 246 a signed length includes a place for the sign. Length 10 therefore leaves nine
    // digits and fits stInteger, while an unsigned 10 is ten full digits and needs stLong. In the
    // same way a signed 19 is still stLong, but a signed 20 or an unsigned 19 means nineteen
    // digits and goes to stBigDecimal. For type 253 the length separates a string (8192) from a
    // stream (10000).
    const TCase cases[] = {
        {246, 10, 0, 0, stInteger},       {246, 11, 0, 0, stLong},
        {246, 19, 0, 0, stLong},          {246, 20, 0, 0, stBigDecimal},
        {246, 10, 0, Unsigned, stLong},   {246, 19, 0, Unsigned, stBigDecimal},
        {246, 31, 0, 0, stBigDecimal},
        {0, 12, 2, 0, stBigDecimal},      {1, 4, 0, 0, stByte},
        {1, 3, 0, Unsigned, stShort},     {2, 6, 0, 0, stShort},
        {13, 4, 0, Unsigned, stInteger},  {3, 11, 0, 0, stInteger},
        {9, 8, 0, Unsigned, stLong},      {8, 20, 0, 0, stLong},
        {8, 20, 0, Unsigned, stBigDecimal}, {4, 12, 31, 0, stDouble},
        {5, 22, 31, 0, stDouble},         {7, 19, 0, 0, stTimestamp},
        {12, 19, 0, 0, stTimestamp},      {10, 10, 0, 0, stDate},
        {14, 10, 0, 0, stDate},           {11, 10, 0, 0, stString},
        {252, 65535, 0, 0, stAsciiStream}, {252, 65535, 0, Binary, stBinaryStream},
        {251, 1u << 31, 0, Binary, stBinaryStream}, {16, 1, 0, 0, stLong},
        {16, 63, 0, Unsigned, stLong},    {16, 64, 0, Unsigned, stBigDecimal},
        {255, 0, 0, 0, stBinaryStream},   {253, 10000, 0, 0, stAsciiStream},
        {253, 8192, 0, 0, stString},      {254, 6, 0, 0, stString},
        {247, 1, 0, 0, stString},         {6, 0, 0, 0, stString},
    };
    for (const auto& c : cases) {
        // The empty braces zero the members that the table does not set.
        MySqlClient::MYSQL_FIELD field{};
        field.type = c.Type;
        field.length = c.Length;
        field.decimals = c.Decimals;
        field.flags = c.Flags;
        EXPECT_EQ(ConvertMySQLHandleToSQLType(plainDriver, &field, field.flags), c.Expected)
            << "type " << c.Type << " length " << c.Length;
    }

    MySqlClient::MYSQL_FIELD unknown{};
    // No mapping exists for this type number, so the call must raise instead of returning a
    // default type.
    unknown.type = 17;
    EXPECT_THROW(ConvertMySQLHandleToSQLType(plainDriver, &unknown, 0), Exception);
}
