// The schema rowsets: each is read with the ODBC catalogue call that answers
// it and rewritten in the rowset's own columns. Restrictions compare for
// equality: the catalogue calls take patterns, so the rows they give are
// filtered again by the exact restriction values.
#include <algorithm>
#include <functional>

#include "ado/AdoOdbc.h"

namespace {

// Declares one column of a rowset. The type is only what the column announces: the row builders
// below must put a fitting value in, as FetchSchemaRowset converts nothing.
struct TSchemaColumn {
    const char* Name;
    int32_t Type;
};

using TOdbcRow = std::vector<Variant>;
using TSchemaRow = std::vector<Variant>;

// Ties a schema to its shape. The builders fill rows by position, so the order of Columns is a
// contract: moving or inserting a column here means changing the matching push_back as well.
struct TSchemaDef {
    int32_t Id;
    // The first 32 bits of the rowset's GUID; SupportedSchemaRowsets has SchemaRowsetGuid make the
    // whole GUID from them.
    uint32_t GuidFirst;
    std::vector<TSchemaColumn> Columns;
    // The columns the restriction positions compare with, in order.
    std::vector<const char*> RestrictionColumns;
    // Bit i set means restriction position i is offered to callers and checked against the rows.
    // For the indexes 0x17 is binary 10111, so positions 0, 1, 2 and 4 count and position 3, TYPE,
    // is passed over.
    uint32_t Mask;
};

// Built once and never changed, so pointers into it stay valid until the process ends. A new entry
// also needs a case in OdbcRows, or its rowset comes back with columns and no rows. Each
// restriction name must be spelt as in Columns, since a name that is not found there is skipped
// when filtering.
const std::vector<TSchemaDef>& SchemaDefs() {
    static const std::vector<TSchemaDef> defs = {
        {adSchemaCatalogs, 0xC8B52211,
         {{"CATALOG_NAME", adVarWChar}, {"DESCRIPTION", adVarWChar}},
         {"CATALOG_NAME"}, 0x1},
        {adSchemaColumns, 0xC8B52214,
         {{"TABLE_CATALOG", adVarWChar}, {"TABLE_SCHEMA", adVarWChar}, {"TABLE_NAME", adVarWChar},
          {"COLUMN_NAME", adVarWChar}, {"COLUMN_GUID", adGUID}, {"COLUMN_PROPID", adUnsignedInt},
          {"ORDINAL_POSITION", adUnsignedInt}, {"COLUMN_HASDEFAULT", adBoolean},
          {"COLUMN_DEFAULT", adVarWChar}, {"COLUMN_FLAGS", adUnsignedInt},
          {"IS_NULLABLE", adBoolean}, {"DATA_TYPE", adUnsignedSmallInt}, {"TYPE_GUID", adGUID},
          {"CHARACTER_MAXIMUM_LENGTH", adUnsignedInt}, {"CHARACTER_OCTET_LENGTH", adUnsignedInt},
          {"NUMERIC_PRECISION", adUnsignedSmallInt}, {"NUMERIC_SCALE", adSmallInt},
          {"DATETIME_PRECISION", adUnsignedInt}, {"CHARACTER_SET_CATALOG", adVarWChar},
          {"CHARACTER_SET_SCHEMA", adVarWChar}, {"CHARACTER_SET_NAME", adVarWChar},
          {"COLLATION_CATALOG", adVarWChar}, {"COLLATION_SCHEMA", adVarWChar},
          {"COLLATION_NAME", adVarWChar}, {"DOMAIN_CATALOG", adVarWChar},
          {"DOMAIN_SCHEMA", adVarWChar}, {"DOMAIN_NAME", adVarWChar}, {"DESCRIPTION", adVarWChar}},
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"}, 0xF},
        {adSchemaIndexes, 0xC8B5221E,
         {{"TABLE_CATALOG", adVarWChar}, {"TABLE_SCHEMA", adVarWChar}, {"TABLE_NAME", adVarWChar},
          {"INDEX_CATALOG", adVarWChar}, {"INDEX_SCHEMA", adVarWChar}, {"INDEX_NAME", adVarWChar},
          {"PRIMARY_KEY", adBoolean}, {"UNIQUE", adBoolean}, {"CLUSTERED", adBoolean},
          {"TYPE", adUnsignedSmallInt}, {"FILL_FACTOR", adInteger}, {"INITIAL_SIZE", adInteger},
          {"NULLS", adInteger}, {"SORT_BOOKMARKS", adBoolean}, {"AUTO_UPDATE", adBoolean},
          {"NULL_COLLATION", adInteger}, {"ORDINAL_POSITION", adUnsignedInt},
          {"COLUMN_NAME", adVarWChar}, {"COLUMN_GUID", adGUID}, {"COLUMN_PROPID", adUnsignedInt},
          {"COLLATION", adSmallInt}, {"CARDINALITY", adUnsignedBigInt}, {"PAGES", adInteger},
          {"FILTER_CONDITION", adVarWChar}, {"INTEGRATED", adBoolean}},
         {"TABLE_CATALOG", "TABLE_SCHEMA", "INDEX_NAME", "TYPE", "TABLE_NAME"}, 0x17},
        {adSchemaColumnPrivileges, 0xC8B52221,
         {{"GRANTOR", adVarWChar}, {"GRANTEE", adVarWChar}, {"TABLE_CATALOG", adVarWChar},
          {"TABLE_SCHEMA", adVarWChar}, {"TABLE_NAME", adVarWChar}, {"COLUMN_NAME", adVarWChar},
          {"COLUMN_GUID", adGUID}, {"COLUMN_PROPID", adUnsignedInt},
          {"PRIVILEGE_TYPE", adVarWChar}, {"IS_GRANTABLE", adBoolean}},
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "GRANTOR", "GRANTEE"},
         0xF},
        {adSchemaTablePrivileges, 0xC8B52222,
         {{"GRANTOR", adVarWChar}, {"GRANTEE", adVarWChar}, {"TABLE_CATALOG", adVarWChar},
          {"TABLE_SCHEMA", adVarWChar}, {"TABLE_NAME", adVarWChar},
          {"PRIVILEGE_TYPE", adVarWChar}, {"IS_GRANTABLE", adBoolean}},
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "PRIVILEGE_TYPE", "GRANTOR", "GRANTEE"},
         0x7},
        {adSchemaSchemata, 0xC8B52225,
         {{"CATALOG_NAME", adVarWChar}, {"SCHEMA_NAME", adVarWChar}, {"SCHEMA_OWNER", adVarWChar},
          {"DEFAULT_CHARACTER_SET_CATALOG", adVarWChar},
          {"DEFAULT_CHARACTER_SET_SCHEMA", adVarWChar}, {"DEFAULT_CHARACTER_SET_NAME", adVarWChar}},
         {"CATALOG_NAME", "SCHEMA_NAME", "SCHEMA_OWNER"}, 0x3},
        {adSchemaProcedures, 0xC8B52224,
         {{"PROCEDURE_CATALOG", adVarWChar}, {"PROCEDURE_SCHEMA", adVarWChar},
          {"PROCEDURE_NAME", adVarWChar}, {"PROCEDURE_TYPE", adSmallInt},
          {"PROCEDURE_DEFINITION", adVarWChar}, {"DESCRIPTION", adVarWChar},
          {"DATE_CREATED", adDate}, {"DATE_MODIFIED", adDate}},
         {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"}, 0x7},
        {adSchemaTables, 0xC8B52229,
         {{"TABLE_CATALOG", adVarWChar}, {"TABLE_SCHEMA", adVarWChar}, {"TABLE_NAME", adVarWChar},
          {"TABLE_TYPE", adVarWChar}, {"TABLE_GUID", adGUID}, {"DESCRIPTION", adVarWChar},
          {"TABLE_PROPID", adUnsignedInt}, {"DATE_CREATED", adDate}, {"DATE_MODIFIED", adDate}},
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}, 0xF},
        {adSchemaProviderTypes, 0xC8B5222C,
         {{"TYPE_NAME", adVarWChar}, {"DATA_TYPE", adUnsignedSmallInt},
          {"COLUMN_SIZE", adUnsignedInt}, {"LITERAL_PREFIX", adVarWChar},
          {"LITERAL_SUFFIX", adVarWChar}, {"CREATE_PARAMS", adVarWChar},
          {"IS_NULLABLE", adBoolean}, {"CASE_SENSITIVE", adBoolean},
          {"SEARCHABLE", adUnsignedInt}, {"UNSIGNED_ATTRIBUTE", adBoolean},
          {"FIXED_PREC_SCALE", adBoolean}, {"AUTO_UNIQUE_VALUE", adBoolean},
          {"LOCAL_TYPE_NAME", adVarWChar}, {"MINIMUM_SCALE", adSmallInt},
          {"MAXIMUM_SCALE", adSmallInt}, {"GUID", adGUID}, {"TYPELIB", adVarWChar},
          {"VERSION", adVarWChar}, {"IS_LONG", adBoolean}, {"BEST_MATCH", adBoolean},
          {"IS_FIXEDLENGTH", adBoolean}},
         {}, 0x0},
        {adSchemaProcedureParameters, 0xC8B522B8,
         {{"PROCEDURE_CATALOG", adVarWChar}, {"PROCEDURE_SCHEMA", adVarWChar},
          {"PROCEDURE_NAME", adVarWChar}, {"PARAMETER_NAME", adVarWChar},
          {"ORDINAL_POSITION", adUnsignedSmallInt}, {"PARAMETER_TYPE", adUnsignedSmallInt},
          {"PARAMETER_HASDEFAULT", adBoolean}, {"PARAMETER_DEFAULT", adVarWChar},
          {"IS_NULLABLE", adBoolean}, {"DATA_TYPE", adUnsignedSmallInt},
          {"CHARACTER_MAXIMUM_LENGTH", adUnsignedInt}, {"CHARACTER_OCTET_LENGTH", adUnsignedInt},
          {"NUMERIC_PRECISION", adUnsignedSmallInt}, {"NUMERIC_SCALE", adSmallInt},
          {"DESCRIPTION", adVarWChar}, {"TYPE_NAME", adVarWChar}, {"LOCAL_TYPE_NAME", adVarWChar}},
         {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME"}, 0xF},
        {adSchemaForeignKeys, 0xC8B522C4,
         {{"PK_TABLE_CATALOG", adVarWChar}, {"PK_TABLE_SCHEMA", adVarWChar},
          {"PK_TABLE_NAME", adVarWChar}, {"PK_COLUMN_NAME", adVarWChar},
          {"PK_COLUMN_GUID", adGUID}, {"PK_COLUMN_PROPID", adUnsignedInt},
          {"FK_TABLE_CATALOG", adVarWChar}, {"FK_TABLE_SCHEMA", adVarWChar},
          {"FK_TABLE_NAME", adVarWChar}, {"FK_COLUMN_NAME", adVarWChar},
          {"FK_COLUMN_GUID", adGUID}, {"FK_COLUMN_PROPID", adUnsignedInt},
          {"ORDINAL", adUnsignedInt}, {"UPDATE_RULE", adVarWChar}, {"DELETE_RULE", adVarWChar},
          {"PK_NAME", adVarWChar}, {"FK_NAME", adVarWChar}, {"DEFERRABILITY", adSmallInt}},
         {"PK_TABLE_CATALOG", "PK_TABLE_SCHEMA", "PK_TABLE_NAME", "FK_TABLE_CATALOG",
          "FK_TABLE_SCHEMA", "FK_TABLE_NAME"},
         0x3F},
        {adSchemaPrimaryKeys, 0xC8B522C5,
         {{"TABLE_CATALOG", adVarWChar}, {"TABLE_SCHEMA", adVarWChar}, {"TABLE_NAME", adVarWChar},
          {"COLUMN_NAME", adVarWChar}, {"COLUMN_GUID", adGUID}, {"COLUMN_PROPID", adUnsignedInt},
          {"ORDINAL", adUnsignedInt}, {"PK_NAME", adVarWChar}},
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME"}, 0x7},
    };
    return defs;
}

// The pointer goes into the static table and is not owned by the caller. Null means the schema is
// not served, which FetchSchemaRowset turns into an exception.
const TSchemaDef* FindDef(int32_t Id) {
    for (const TSchemaDef& def : SchemaDefs())
        if (def.Id == Id) return &def;
    return nullptr;
}

// The column I (from 1) of an ODBC row; Null past its end.
const Variant& At(const TOdbcRow& Row, size_t I) {
    // A static value, because the function returns a reference and needs something that outlives
    // the call.
    static const Variant null = Variant::Null();
    // ODBC numbers result columns from 1, hence the shift. The lower bound keeps I - 1 from
    // wrapping at 0, and the upper one lets a driver return fewer columns than the builders ask
    // for: column 18 of a 13-column row reads as Null.
    return I >= 1 && I <= Row.size() ? Row[I - 1] : null;
}

// A text column of the rowset (a wide text, Null for an empty one).
Variant Text(const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty()) return Variant::Null();
    // The columns are declared adVarWChar, so the narrow text from the driver is widened to UTF-16
    // here.
    return Variant(Utf8ToUtf16(Value.ToString()));
}

// A number that cannot be converted becomes Null, so one odd value from a driver costs a single
// cell and not the whole rowset.
Variant Int(const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty()) return Variant::Null();
    try {
        return Variant(static_cast<int>(Value.ToInteger()));
    } catch (const Exception&) {
        return Variant::Null();
    }
}

// Same rules as Int, for counts that may pass 32 bits, such as the CARDINALITY of an index.
Variant Int64(const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty()) return Variant::Null();
    try {
        return Variant(static_cast<long long>(Value.ToInt64()));
    } catch (const Exception&) {
        return Variant::Null();
    }
}

// Maps the ODBC type number to the layer's type. The number alone does not tell signed from
// unsigned, so the type name is searched for the word: "INT UNSIGNED" in lower case contains
// "unsigned" and selects the unsigned mapping. Unlike Int, a type that fails to convert raises.
Variant DataType(const Variant& OdbcType, const Variant& TypeName) {
    if (OdbcType.IsNull()) return Variant::Null();
    const bool isUnsigned = TypeName.IsStringType() && Pos("unsigned", LowerCase(TypeName.ToString())) > 0;
    return Variant(static_cast<int>(
        OdbcTypeToAdoType(static_cast<SQLSMALLINT>(OdbcType.ToInteger()), isUnsigned)));
}

// Expects a type already mapped by DataType, not the ODBC number. An unknown (Null) type is not
// long.
bool IsLong(const Variant& AdoType) {
    if (AdoType.IsNull()) return false;
    const int32_t t = AdoType.ToInteger();
    return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary;
}

// An argument of a catalogue call: the restriction's text, or none.
struct TArg {
    bool Given = false;
    std::string Text;
    // The pointer goes into Text, so the argument must stay alive and unchanged until the ODBC
    // call returns; the callers keep it in a local that the lambda captures by reference. A null
    // pointer leaves the catalogue call unrestricted in this argument.
    SQLCHAR* Data() { return Given ? reinterpret_cast<SQLCHAR*>(Text.data()) : nullptr; }
    SQLSMALLINT Length() const {
        // The length parameter is a signed 16-bit number. Without the cap a text of 40000 bytes
        // would be cast to -25536, a negative length; with it 32767 is passed.
        return Given ? static_cast<SQLSMALLINT>(std::min<size_t>(Text.size(), 32767)) : 0;
    }
};

// A position past the end, a Null, an unassigned value and an empty text all count as no
// restriction, so callers may leave out trailing restrictions.
TArg Arg(const std::vector<Variant>& Restrictions, size_t Index) {
    TArg arg;
    if (Index < Restrictions.size()) {
        const Variant& v = Restrictions[Index];
        if (!v.IsNull() && !v.IsEmpty()) {
            arg.Text = v.ToString();
            // Agrees with Meets, which also lets every row pass for an empty text. The two must
            // stay in step, or the source would be asked for a narrower set than the filter
            // expects.
            arg.Given = !arg.Text.empty();
        }
    }
    return arg;
}

// Runs one catalogue call and gives its rows.
std::vector<TOdbcRow> RunCatalogue(Connection15& Connection, const char* What,
                                   const std::function<SQLRETURN(SQLHSTMT)>& Call) {
    // The statement lives only for this one call. The rows are fetched in full before it goes, so
    // nothing returned refers to it.
    TOdbcStatement statement(Connection.GetOdbc());
    // The lambda runs here, on the fresh handle. On failure this raises, with What as the fallback
    // text for the error.
    CheckStatement(Call(statement.Handle), statement, What);
    // A limit of 0 means all rows.
    auto data = FetchResult(statement, 0);
    // No columns in the answer is treated as no rows, not as an error.
    if (!data) return {};
    return std::move(data->Rows);
}

// The columns of the tables, with their types, sizes and flags.
std::vector<TSchemaRow> OdbcColumns(Connection15& Connection, const std::vector<Variant>& R) {
    std::vector<TSchemaRow> out;
    // The indexes follow RestrictionColumns of adSchemaColumns. The values only narrow what the
    // source sends; the exact match comes later in FetchSchemaRowset.
    TArg c = Arg(R, 0), s = Arg(R, 1), t = Arg(R, 2), n = Arg(R, 3);
    auto rows = RunCatalogue(Connection, "SQLColumns", [&](SQLHSTMT h) {
        return SQLColumns(h, c.Data(), c.Length(), s.Data(), s.Length(), t.Data(),
                          t.Length(), n.Data(), n.Length());
    });
    for (const TOdbcRow& r : rows) {
        // Columns 5 and 6 of SQLColumns are the type number and the type name.
        const Variant type = DataType(At(r, 5), At(r, 6));
        // The catalogue does not say whether a column can be written, so every column is flagged
        // as unknown in that respect.
        uint32_t flags = DBCOLUMNFLAGS_WRITEUNKNOWN;
        // Only a definite SQL_NULLABLE counts; a missing answer or SQL_NULLABLE_UNKNOWN is
        // reported as not nullable.
        const bool nullable = !At(r, 11).IsNull() && At(r, 11).ToInteger() == SQL_NULLABLE;
        if (nullable) flags |= DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
        if (IsLong(type)) flags |= DBCOLUMNFLAGS_ISLONG;
        const int32_t t32 = type.IsNull() ? adEmpty : type.ToInteger();
        // Binary types are grouped with text because they too are described by a length and not by
        // a precision.
        const bool isText = t32 == adChar || t32 == adVarChar || t32 == adLongVarChar ||
                            t32 == adWChar || t32 == adVarWChar || t32 == adLongVarWChar ||
                            t32 == adBinary || t32 == adVarBinary || t32 == adLongVarBinary;
        // Whatever is known and is neither text, binary, date, time nor time stamp is handled as a
        // number, so a type newly added to the mapping lands here unless it is listed above.
        const bool isNumber = !isText && !type.IsNull() && t32 != adDBDate &&
                              t32 != adDBTime && t32 != adDBTimeStamp;
        const Variant def = At(r, 13);
        // ODBC has one size (column 7) and one digits value (column 9), and the type decides where
        // they go. A DECIMAL(10,2) gives 7 = 10 and 9 = 2, so NUMERIC_PRECISION is 10,
        // NUMERIC_SCALE 2 and the lengths Null. A VARCHAR(50) puts 50 in CHARACTER_MAXIMUM_LENGTH.
        // For a time stamp the digits go to DATETIME_PRECISION.
        out.push_back({Text(At(r, 1)), Text(At(r, 2)), Text(At(r, 3)), Text(At(r, 4)),
                       Variant::Null(), Variant::Null(), Int(At(r, 17)),
                       Variant(!def.IsNull()), Text(def),
                       Variant(static_cast<int>(flags)), Variant(nullable), type,
                       Variant::Null(), isText ? Int(At(r, 7)) : Variant::Null(),
                       isText ? Int(At(r, 16)) : Variant::Null(),
                       isNumber ? Int(At(r, 7)) : Variant::Null(),
                       isNumber ? Int(At(r, 9)) : Variant::Null(),
                       isNumber ? Variant::Null() : Int(At(r, 9)), Variant::Null(),
                       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
                       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
                       Text(At(r, 12))});
    }
    return out;
}

// The foreign keys between the tables, with their update and delete rules.
std::vector<TSchemaRow> OdbcForeignKeys(Connection15& Connection, const std::vector<Variant>& R) {
    std::vector<TSchemaRow> out;
    // Restrictions 0 to 2 name the table that is referred to, and 3 to 5 the table that holds the
    // foreign key. Either side alone is enough.
    TArg pc = Arg(R, 0), ps = Arg(R, 1), pt = Arg(R, 2);
    TArg fc = Arg(R, 3), fs = Arg(R, 4), ft = Arg(R, 5);
    if (!pt.Given && !ft.Given) return out;  // the call needs one of the tables
    auto rows = RunCatalogue(Connection, "SQLForeignKeys", [&](SQLHSTMT h) {
        return SQLForeignKeys(h, pc.Data(), pc.Length(), ps.Data(), ps.Length(),
                              pt.Data(), pt.Length(), fc.Data(), fc.Length(), fs.Data(),
                              fs.Length(), ft.Data(), ft.Length());
    });
    // Turns the rule number into the rowset's text. SQL_NO_ACTION, SQL_RESTRICT and unknown
    // numbers all end as NO ACTION; a missing rule stays Null.
    auto rule = [](const Variant& V) -> Variant {
        if (V.IsNull()) return Variant::Null();
        switch (V.ToInteger()) {
            case SQL_CASCADE: return Variant(u"CASCADE");
            case SQL_SET_NULL: return Variant(u"SET NULL");
            case SQL_SET_DEFAULT: return Variant(u"SET DEFAULT");
            default: return Variant(u"NO ACTION");
        }
    };
    // A key over several columns gives one row per column, numbered by ORDINAL. The names cross
    // over: ODBC has the foreign key name in column 12 and the primary key name in 13, while the
    // rowset wants PK_NAME first.
    for (const TOdbcRow& r : rows)
        out.push_back({Text(At(r, 1)), Text(At(r, 2)), Text(At(r, 3)), Text(At(r, 4)),
                       Variant::Null(), Variant::Null(), Text(At(r, 5)), Text(At(r, 6)),
                       Text(At(r, 7)), Text(At(r, 8)), Variant::Null(), Variant::Null(),
                       Int(At(r, 9)), rule(At(r, 10)), rule(At(r, 11)), Text(At(r, 13)),
                       Text(At(r, 12)), Int(At(r, 14))});
    return out;
}

// The indexes of a table (its statistics rows left out).
std::vector<TSchemaRow> OdbcIndexes(Connection15& Connection, const std::vector<Variant>& R) {
    std::vector<TSchemaRow> out;
    // The table name is restriction 4 here, since INDEX_NAME and TYPE take positions 2 and 3.
    // SQLStatistics has no argument for an index name, so that restriction works only through the
    // later filter.
    TArg c = Arg(R, 0), s = Arg(R, 1), t = Arg(R, 4);
    if (!t.Given) return out;  // the call needs a table
    // SQL_INDEX_ALL asks for unique and other indexes alike. With SQL_QUICK the source gives
    // cardinality and pages only when they are at hand, so both may be Null.
    auto rows = RunCatalogue(Connection, "SQLStatistics", [&](SQLHSTMT h) {
        return SQLStatistics(h, c.Data(), c.Length(), s.Data(), s.Length(), t.Data(),
                             t.Length(), SQL_INDEX_ALL, SQL_QUICK);
    });
    for (const TOdbcRow& r : rows) {
        // A missing type reads as 0, which is the value of SQL_TABLE_STAT, so such a row is
        // dropped by the next line as well.
        const int32_t odbcType = At(r, 7).IsNull() ? 0 : At(r, 7).ToInteger();
        if (odbcType == SQL_TABLE_STAT) continue;
        const std::string name = VarToStr(At(r, 6));
        // Column 4 says "not unique", so the sense is turned round: 0 means unique. A Null is
        // reported as not unique.
        const bool unique = !At(r, 4).IsNull() && At(r, 4).ToInteger() == 0;
        // The rowset has its own numbering: clustered is 1 and hashed 2 as in ODBC, but everything
        // else becomes 4 where ODBC says 3, so the ODBC number cannot be passed through.
        const int type = odbcType == SQL_INDEX_HASHED ? 2 : odbcType == SQL_INDEX_CLUSTERED ? 1 : 4;
        // One row per index column. SQLStatistics does not mark the primary key, so an index
        // counts as one when it is named PRIMARY in any letter case. For COLLATION a "D"
        // (descending) gives 2, and an "A" or a missing order gives 1.
        out.push_back({Text(At(r, 1)), Text(At(r, 2)), Text(At(r, 3)), Text(At(r, 5)),
                       Variant::Null(), Text(At(r, 6)), Variant(SameText(name, "PRIMARY")),
                       Variant(unique), Variant(odbcType == SQL_INDEX_CLUSTERED),
                       Variant(type), Variant::Null(), Variant::Null(), Variant::Null(),
                       Variant(false), Variant(true), Variant::Null(), Int(At(r, 8)),
                       Text(At(r, 9)), Variant::Null(), Variant::Null(),
                       VarToStr(At(r, 10)) == "D" ? Variant(static_cast<int16_t>(2))
                                                  : Variant(static_cast<int16_t>(1)),
                       Int64(At(r, 11)), Int(At(r, 12)), Text(At(r, 13)), Variant(false)});
    }
    return out;
}

// The parameters of the procedures, by direction (result columns left out).
std::vector<TSchemaRow> OdbcProcedureParameters(Connection15& Connection, const std::vector<Variant>& R) {
    std::vector<TSchemaRow> out;
    TArg c = Arg(R, 0), s = Arg(R, 1), n = Arg(R, 2), p = Arg(R, 3);
    auto rows = RunCatalogue(Connection, "SQLProcedureColumns", [&](SQLHSTMT h) {
        return SQLProcedureColumns(h, c.Data(), c.Length(), s.Data(), s.Length(),
                                   n.Data(), n.Length(), p.Data(), p.Length());
    });
    for (const TOdbcRow& r : rows) {
        int paramType;
        // ODBC and the rowset number the directions differently, so each is mapped by name:
        // SQL_PARAM_OUTPUT is 4 in ODBC and 3 here, SQL_RETURN_VALUE is 5 there and 4 here.
        switch (At(r, 5).IsNull() ? 0 : At(r, 5).ToInteger()) {
            case SQL_PARAM_INPUT: paramType = 1; break;
            case SQL_PARAM_INPUT_OUTPUT: paramType = 2; break;
            case SQL_PARAM_OUTPUT: paramType = 3; break;
            case SQL_RETURN_VALUE: paramType = 4; break;
            // This continues the row loop, not the switch: result columns and rows of an unknown
            // or missing kind never reach the push_back, so paramType is always set there.
            default: continue;
        }
        const Variant def = At(r, 14);
        const Variant nullable = At(r, 12);
        // A default counts as present when column 14 is not Null. The call gives a single type
        // name, which fills both TYPE_NAME and LOCAL_TYPE_NAME.
        out.push_back({Text(At(r, 1)), Text(At(r, 2)), Text(At(r, 3)), Text(At(r, 4)),
                       Int(At(r, 18)), Variant(paramType), Variant(!def.IsNull()),
                       Text(def),
                       Variant(!nullable.IsNull() && nullable.ToInteger() == SQL_NULLABLE),
                       DataType(At(r, 6), At(r, 7)), Int(At(r, 8)), Int(At(r, 17)),
                       Int(At(r, 8)), Int(At(r, 10)), Text(At(r, 13)), Text(At(r, 7)),
                       Text(At(r, 7))});
    }
    return out;
}

// The data types the source offers.
std::vector<TSchemaRow> OdbcProviderTypes(Connection15& Connection, const std::vector<Variant>& R) {
    std::vector<TSchemaRow> out;
    auto rows = RunCatalogue(Connection, "SQLGetTypeInfo", [&](SQLHSTMT h) {
        return SQLGetTypeInfo(h, SQL_ALL_TYPES);
    });
    // A missing answer counts as false, so these columns are never Null.
    auto flag = [](const Variant& V) {
        return Variant(!V.IsNull() && V.ToInteger() != 0);
    };
    for (const TOdbcRow& r : rows) {
        // The order differs from SQLColumns: here the name is column 1 and the type number column
        // 2.
        const Variant type = DataType(At(r, 2), At(r, 1));
        out.push_back({Text(At(r, 1)), type, Int(At(r, 3)), Text(At(r, 4)),
                       Text(At(r, 5)), Text(At(r, 6)),
                       Variant(!At(r, 7).IsNull() && At(r, 7).ToInteger() == SQL_NULLABLE),
                       flag(At(r, 8)), Int(At(r, 9)), flag(At(r, 10)), flag(At(r, 11)),
                       flag(At(r, 12)), Text(At(r, 13)), Int(At(r, 14)), Int(At(r, 15)),
                       Variant::Null(), Variant::Null(), Variant::Null(),
                       Variant(IsLong(type)), Variant(true), Variant(false)});
    }
    return out;
}

// The rows of a schema, from the ODBC catalogue call that answers it.
std::vector<TSchemaRow> OdbcRows(Connection15& Connection, int32_t Schema,
                                 const std::vector<Variant>& R) {
    std::vector<TSchemaRow> out;
    switch (Schema) {
        case adSchemaCatalogs: {
            auto rows = RunCatalogue(Connection, "SQLTables", [&](SQLHSTMT h) {
                // SQL_ALL_CATALOGS as the catalogue name makes SQLTables list catalogues instead
                // of tables. The caller's restriction is not sent and takes effect only in the
                // later filter.
                return SQLTables(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(SQL_ALL_CATALOGS)),
                                 SQL_NTS, reinterpret_cast<SQLCHAR*>(const_cast<char*>("")), 0,
                                 reinterpret_cast<SQLCHAR*>(const_cast<char*>("")), 0, nullptr, 0);
            });
            for (const TOdbcRow& r : rows) out.push_back({Text(At(r, 1)), Text(At(r, 5))});
            break;
        }
        case adSchemaSchemata: {
            auto rows = RunCatalogue(Connection, "SQLTables", [&](SQLHSTMT h) {
                return SQLTables(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>("")), 0,
                                 reinterpret_cast<SQLCHAR*>(const_cast<char*>(SQL_ALL_SCHEMAS)),
                                 SQL_NTS, reinterpret_cast<SQLCHAR*>(const_cast<char*>("")), 0,
                                 nullptr, 0);
            });
            // A source without schemas may answer with a blank name; such rows are dropped. Only
            // the first two of the six columns are filled here.
            for (const TOdbcRow& r : rows)
                if (!VarToStr(At(r, 2)).empty())
                    out.push_back({Text(At(r, 1)), Text(At(r, 2))});
            break;
        }
        case adSchemaTablePrivileges: {
            TArg c = Arg(R, 0), s = Arg(R, 1), t = Arg(R, 2);
            auto rows = RunCatalogue(Connection, "SQLTablePrivileges", [&](SQLHSTMT h) {
                return SQLTablePrivileges(h, c.Data(), c.Length(), s.Data(), s.Length(),
                                          t.Data(), t.Length());
            });
            // The rowset starts with grantor and grantee, which ODBC has in columns 4 and 5, after
            // the table. IS_GRANTABLE arrives as a text, and anything but YES, Null included,
            // becomes false.
            for (const TOdbcRow& r : rows)
                out.push_back({Text(At(r, 4)), Text(At(r, 5)), Text(At(r, 1)), Text(At(r, 2)),
                               Text(At(r, 3)), Text(At(r, 6)),
                               Variant(SameText(VarToStr(At(r, 7)), "YES"))});
            break;
        }
        case adSchemaColumnPrivileges: {
            TArg c = Arg(R, 0), s = Arg(R, 1), t = Arg(R, 2), n = Arg(R, 3);
            if (!t.Given) break;  // the call needs a table
            auto rows = RunCatalogue(Connection, "SQLColumnPrivileges", [&](SQLHSTMT h) {
                return SQLColumnPrivileges(h, c.Data(), c.Length(), s.Data(), s.Length(),
                                           t.Data(), t.Length(), n.Data(), n.Length());
            });
            // Against the table privileges everything after the table name sits one column further
            // on, because column 4 is the column name here.
            for (const TOdbcRow& r : rows)
                out.push_back({Text(At(r, 5)), Text(At(r, 6)), Text(At(r, 1)), Text(At(r, 2)),
                               Text(At(r, 3)), Text(At(r, 4)), Variant::Null(), Variant::Null(),
                               Text(At(r, 7)), Variant(SameText(VarToStr(At(r, 8)), "YES"))});
            break;
        }
        case adSchemaTables: {
            // The fourth restriction is a table type and may be a list such as "TABLE,VIEW", which
            // SQLTables accepts as it stands.
            TArg c = Arg(R, 0), s = Arg(R, 1), t = Arg(R, 2), y = Arg(R, 3);
            auto rows = RunCatalogue(Connection, "SQLTables", [&](SQLHSTMT h) {
                return SQLTables(h, c.Data(), c.Length(), s.Data(), s.Length(), t.Data(),
                                 t.Length(), y.Data(), y.Length());
            });
            for (const TOdbcRow& r : rows) {
                std::string type = VarToStr(At(r, 4));
                // Some drivers say BASE TABLE where ODBC says TABLE. It is rewritten before the
                // filter, which compares exactly and would otherwise drop the row for a caller who
                // asks for TABLE.
                if (SameText(type, "BASE TABLE")) type = "TABLE";
                out.push_back({Text(At(r, 1)), Text(At(r, 2)), Text(At(r, 3)), Text(Variant(type)),
                               Variant::Null(), Text(At(r, 5)), Variant::Null(), Variant::Null(),
                               Variant::Null()});
            }
            break;
        }
        case adSchemaColumns:
            return OdbcColumns(Connection, R);
        case adSchemaPrimaryKeys: {
            TArg c = Arg(R, 0), s = Arg(R, 1), t = Arg(R, 2);
            if (!t.Given) break;  // the call needs a table
            auto rows = RunCatalogue(Connection, "SQLPrimaryKeys", [&](SQLHSTMT h) {
                return SQLPrimaryKeys(h, c.Data(), c.Length(), s.Data(), s.Length(), t.Data(),
                                      t.Length());
            });
            // One row per key column; ORDINAL, from column 5, gives its place within the key.
            for (const TOdbcRow& r : rows)
                out.push_back({Text(At(r, 1)), Text(At(r, 2)), Text(At(r, 3)), Text(At(r, 4)),
                               Variant::Null(), Variant::Null(), Int(At(r, 5)), Text(At(r, 6))});
            break;
        }
        case adSchemaForeignKeys:
            return OdbcForeignKeys(Connection, R);
        case adSchemaIndexes:
            return OdbcIndexes(Connection, R);
        case adSchemaProcedures: {
            // SQLProcedures has no argument for the procedure type, and the mask 0x7 leaves that
            // restriction out of the filter too.
            TArg c = Arg(R, 0), s = Arg(R, 1), n = Arg(R, 2);
            auto rows = RunCatalogue(Connection, "SQLProcedures", [&](SQLHSTMT h) {
                return SQLProcedures(h, c.Data(), c.Length(), s.Data(), s.Length(), n.Data(),
                                     n.Length());
            });
            for (const TOdbcRow& r : rows) {
                // Columns 4 to 6 of the answer are reserved by ODBC, so the remarks come from 7
                // and the type from 8.
                const int odbcType = At(r, 8).IsNull() ? SQL_PT_UNKNOWN : At(r, 8).ToInteger();
                // The rowset counts from 1 where ODBC counts from 0: SQL_PT_UNKNOWN 0 becomes 1,
                // SQL_PT_PROCEDURE 1 becomes 2 and SQL_PT_FUNCTION 2 becomes 3.
                out.push_back({Text(At(r, 1)), Text(At(r, 2)), Text(At(r, 3)),
                               Variant(static_cast<int16_t>(odbcType + 1)), Variant::Null(),
                               Text(At(r, 7)), Variant::Null(), Variant::Null()});
            }
            break;
        }
        case adSchemaProcedureParameters:
            return OdbcProcedureParameters(Connection, R);
        case adSchemaProviderTypes:
            return OdbcProviderTypes(Connection, R);
        default:
            break;
    }
    return out;
}

// Whether the row's value meets the restriction: equal texts (the table type
// may be a list separated by ","), equal numbers.
bool Meets(const Variant& Value, const Variant& Restriction, bool List) {
    if (Restriction.IsNull() || Restriction.IsEmpty()) return true;
    // Both sides are compared as texts, so a number 2 in the row meets a restriction given as 2 or
    // as "2".
    const std::string wanted = Restriction.ToString();
    if (wanted.empty()) return true;
    const std::string have = VarToStr(Value);
    // Letter case counts here, even when the source itself ignored it in the catalogue call. This
    // is also where pattern hits fall out: for "A_B" the source may return AXB too, and only A_B
    // passes.
    if (!List) return have == wanted;
    size_t start = 0;
    // For "TABLE, VIEW" (11 characters) the first piece is 0 to 5, "TABLE"; then start is 6 and
    // the piece " VIEW" is trimmed to "VIEW"; then start is 12 and the loop ends. The last piece
    // has no comma, so its end is set to the size, which is what pushes start past it.
    while (start <= wanted.size()) {
        size_t end = wanted.find(',', start);
        if (end == std::string::npos) end = wanted.size();
        if (Trim(wanted.substr(start, end - start)) == have) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

const std::vector<DBSCHEMAINFO>& SupportedSchemaRowsets() {
    // Filled on the first call from the same table that FetchSchemaRowset uses, so what is
    // announced and what is served cannot drift apart.
    static const std::vector<DBSCHEMAINFO> schemas = [] {
        std::vector<DBSCHEMAINFO> result;
        for (const TSchemaDef& def : SchemaDefs())
            result.push_back({SchemaRowsetGuid(def.GuidFirst), def.Mask});
        return result;
    }();
    return schemas;
}

std::shared_ptr<TRowsetData> FetchSchemaRowset(Connection15& Connection, int32_t Schema,
                                               const std::vector<Variant>& Restrictions) {
    // An unknown schema is refused here, before anything is sent to the source.
    const TSchemaDef* def = FindDef(Schema);
    if (!def)
        throw EOleException("Object or provider is not capable of performing requested operation.",
                            static_cast<HRESULT>(0x800A0CB3u), "ADO");
    auto data = std::make_shared<TRowsetData>();
    // The columns come from the table and not from the driver's answer, so the rowset has the same
    // shape for every source and also when it has no rows.
    for (const TSchemaColumn& column : def->Columns) {
        TColumnData c;
        c.Name = column.Name;
        c.Type = column.Type;
        // A declared size only; longer texts are not cut to it here.
        c.DefinedSize = column.Type == adVarWChar ? 128 : 0;
        // Every column is marked nullable, because the builders and the padding below put Null
        // wherever the source gives nothing.
        c.Flags = DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
        c.Props.Add("BASECOLUMNNAME", Variant::Null());
        c.Props.Add("BASETABLENAME", Variant::Null());
        c.Props.Add("ISAUTOINCREMENT", Variant(false));
        data->Columns.push_back(std::move(c));
    }
    std::vector<int32_t> restrictionColumns;
    // Looked up once, before the rows. A name that is not found keeps its place as -1, so index i
    // still matches restriction i.
    for (const char* name : def->RestrictionColumns) restrictionColumns.push_back(data->Find(name));
    for (TSchemaRow& row : OdbcRows(Connection, Schema, Restrictions)) {
        // Pads short rows with Null, for example a schema row from 2 values to 6. It must come
        // before the filter, which indexes the row by column position.
        row.resize(def->Columns.size(), Variant::Null());
        bool keep = true;
        // All restrictions must hold, and the first that fails ends the check. Values beyond the
        // known positions are ignored.
        for (size_t i = 0; keep && i < Restrictions.size() && i < restrictionColumns.size(); ++i) {
            // With the index mask 0x17, i = 3 tests bit 8, which is clear, so TYPE is skipped; i =
            // 4 tests bit 16, which is set, so TABLE_NAME is compared.
            if (!(def->Mask & (1u << i)) || restrictionColumns[i] < 0) continue;
            // Only the table type (position 3 of the tables) is read as a list; elsewhere a comma
            // is part of the name.
            keep = Meets(row[static_cast<size_t>(restrictionColumns[i])], Restrictions[i],
                         Schema == adSchemaTables && i == 3);
        }
        if (keep) data->Rows.push_back(std::move(row));
    }
    // Never null: when nothing matches, the caller gets the columns with no rows.
    return data;
}
