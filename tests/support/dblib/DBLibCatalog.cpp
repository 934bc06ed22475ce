// The DB-Library stand-in's catalogue: the catalogue procedures (the ODBC
// family "sp_tables", "sp_columns", ... and, in the Sybase-style build,
// the "sp_jdbc_" family) and the system tables sysobjects, syscolumns and
// sysusers, all answered from the SQLite schema of the current database.
#include <algorithm>
#include <filesystem>

#include "DBLibStandin.h"

namespace dblib {

namespace {

using standin::Value;

// Must stay in lower case, because Hidden() compares it with the lower-cased table name. The table
// qv_standin_procedures read by ProceduresOf() carries this prefix.
const char HiddenPrefix[] = "qv_standin_";
// The one owner the catalogue knows. It fills the owner, schema, grantor and grantee cells, and it
// is what an owner argument is matched against.
const char Owner[] = "dbo";

// A result of rows built column by column.
class Answer {
public:
    // Columns are fixed here, once, in the order in which Add() expects its values. The length
    // follows from the type: 255 for SYBCHAR, 2 for SYBINT2 and 4 for the rest.
    Answer(std::initializer_list<std::pair<const char*, int>> columns) {
        for (const auto& [name, type] : columns) {
            ColumnDesc c;
            c.name = name;
            c.type = type;
            c.length = type == SYBCHAR ? 255 : type == SYBINT2 ? 2 : 4;
            result_.columns.push_back(c);
        }
        // Set even before a row exists, so a lookup that finds nothing still yields a result set
        // with its columns and zero rows.
        result_.hasRows = true;
    }
    // Values are matched to columns by position alone. A row that is too short is filled up with
    // nulls, and values beyond the last column are dropped, so a cell left out in the middle
    // shifts all later cells without an error.
    void Add(const std::vector<Value>& values) {
        std::vector<Native> row;
        for (size_t i = 0; i < result_.columns.size(); ++i) {
            bool ok = true;
            row.push_back(i < values.size() ? Encode(values[i], result_.columns[i], 0, ok)
                                            : std::nullopt);
        }
        result_.rows.push_back(std::move(row));
    }
    // Ends the building: the row count is taken first, then the result is moved out. The Answer
    // must not be filled or taken again afterwards.
    Result Take() {
        result_.count = static_cast<DBINT>(result_.rows.size());
        return std::move(result_);
    }

private:
    Result result_;
};

Value S(const std::string& s) { return Value::Str(s); }
Value I(int64_t v) { return Value::Int(v); }
Value N() { return Value(); }

// The servers' LIKE: "%" and "_" are wildcards, and a character in brackets
// ("[_]") stands for itself. The brackets become an escape the shared
// matcher reads.
constexpr char BracketEscape = '\x01';
// Exactly one character between brackets is recognised: "a[_]b" becomes "a", the escape, "_b". A
// longer set such as "[a-z]" fails the test for "]" two places on, and its characters are copied
// as they stand.
std::string FromBrackets(std::string_view pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '[' && i + 2 < pattern.size() && pattern[i + 2] == ']') {
            out += BracketEscape;
            out += pattern[i + 1];
            // Together with the loop's own step this passes the three characters "[", "x" and "]".
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
// The escape given to the matcher must be the one FromBrackets() writes; otherwise a bracketed "_"
// would act as a wildcard again.
bool Like(std::string_view pattern, std::string_view text) {
    return standin::LikeMatch(FromBrackets(pattern), text, BracketEscape);
}

// Argument i as a pattern ("%" when missing or null).
std::string Pattern(const std::vector<Value>& args, size_t i) {
    // An empty string counts as missing too, so a client that passes '' for a table or column name
    // gets all of them.
    return i < args.size() && !args[i].IsNull() && !args[i].AsText().empty() ? args[i].AsText()
                                                                              : "%";
}
// Missing and null arguments both become the empty string, so callers need just one test, empty(),
// for "not given".
std::string Text(const std::vector<Value>& args, size_t i) {
    return i < args.size() && !args[i].IsNull() ? args[i].AsText() : std::string();
}
// A catalog or schema argument that names another database or owner
// matches nothing.
bool Matches(const std::vector<Value>& args, size_t i, const std::string& actual) {
    // An argument that was not given restricts nothing. One that was given is treated as a
    // pattern, so "%" fits any database or owner, as does the exact name.
    const std::string v = Text(args, i);
    return v.empty() || Like(v, actual);
}

// Searching backwards from position 0 can match at the very start only, which makes this a prefix
// test. Lower-casing first hides "QV_Standin_X" as well.
bool Hidden(const std::string& table) {
    return standin::Lower(table).rfind(HiddenPrefix, 0) == 0;
}

// The ODBC type code, the ODBC type name, precision and radix of a column.
struct OdbcType {
    int code;
    // The length for character and binary types, the number of digits for numeric ones.
    int precision;
    // Callers turn 0 into a null cell, so a type without a radix does not show a zero.
    int radix;  // 0: none
};
// The column description decides nearly everything. The declared type is needed just for
// SYBBINARY, where BINARY and its varying form share one column type and differ in the declared
// name.
OdbcType Odbc(const ColumnDesc& c, const standin::DeclaredType& t) {
    switch (c.type) {
        // A fixed column of length 10 gives {1, 10, 0}, a varying one of the same length {12, 10,
        // 0}.
        case SYBCHAR: return {c.fixed ? 1 : 12, c.length, 0};
        case SYBTEXT: return {-1, 2147483647, 0};
        case SYBIMAGE: return {-4, 2147483647, 0};
        case SYBBINARY: return {t.name == "BINARY" ? -2 : -3, c.length, 0};
        case SYBINT1: return {-6, 3, 10};
        case SYBINT2: return {5, 5, 10};
        case SYBINT4: return {4, 10, 10};
        case SYBINT8: return {-5, 19, 10};
        case SYBBIT: return {-7, 1, 0};
        case SYBREAL: return {7, 7, 10};
        // The two share the precision of the declaration but not the code: numeric with precision
        // 12 gives {2, 12, 10}, decimal {3, 12, 10}.
        case SYBNUMERIC:
        case SYBDECIMAL: return {c.type == SYBNUMERIC ? 2 : 3, c.precision, 10};
        case SYBFLT8: return {8, 15, 10};
        // Both money types are reported under the decimal code 3, with a precision that belongs to
        // the type and not to the declaration.
        case SYBMONEY: return {3, 19, 10};
        case SYBMONEY4: return {3, 10, 10};
        case SYBDATETIME: return {11, 23, 0};
        case SYBDATETIME4: return {11, 16, 0};
        // A type not listed above is presented as varying text of 255 characters, so each column
        // gets some usable description.
        default: return {12, 255, 0};
    }
}

// The server's own code of a column type (syscolumns.type, SS_DATA_TYPE).
int SystemType(const ColumnDesc& c, const standin::DeclaredType& t) {
    // The row-version test has to come first: such a column also has an ordinary column type, and
    // the tests below would answer for that one instead. The code depends on which server the
    // build imitates.
    if (c.rowVersion) return MsBuild() ? 45 : 37;
    // Varying character and binary columns have server codes of their own, 39 and 37. Their fixed
    // forms fall through to the last line, where the column type itself is the code.
    if (c.type == SYBCHAR && !c.fixed) return 39;
    if (c.type == SYBBINARY && t.name != "BINARY") return 37;
    return c.type;
}

std::string TypeName(const standin::Database::ColumnInfo& col) {
    // A column declared without a type is named varchar.
    std::string name = standin::Lower(col.type.name.empty() ? "varchar" : col.type.name);
    // Money and date-time columns are declared to SQLite with "text" after
    // their type (see Rewrite).
    for (const char* type : {"money", "datetime", "smalldatetime", "date", "time"})
        if (name == std::string(type) + " text") name = type;
    // Added last, because the comparisons above need the bare name. An identity column declared
    // int becomes "int identity", the same name that TypeInfo() lists.
    if (col.identity) name += " identity";
    return name;
}

// One table or view as the catalogue shows it. The code below compares the type with "TABLE" and
// "VIEW" in capitals.
struct TableRow {
    std::string name, type;
};
// The common source of table names for the answers below and for RefreshSystemTables(). Since
// hidden tables are dropped here, listings built on it need no filter of their own. The database
// does the matching, so the pattern goes in with its brackets already turned into escapes.
std::vector<TableRow> TablesOf(DBPROCESS* p, const std::string& pattern) {
    std::vector<TableRow> out;
    for (const auto& t : p->db.Tables(FromBrackets(pattern), BracketEscape))
        if (!Hidden(t.name)) out.push_back({t.name, t.type});
    return out;
}

// ---- procedures of the database ----

struct ProcRow {
    // The bare name, without the ";1" that the ODBC answers append.
    std::string name;
    struct Param {
        // The parameter name is kept in lower case with a leading "@"; the declared type stays as
        // text until a caller describes it.
        std::string name, declared;
        bool output;
    };
    std::vector<Param> params;
};
std::vector<ProcRow> ProceduresOf(DBPROCESS* p, const std::string& pattern) {
    std::vector<ProcRow> out;
    // Without this table the SELECT below would fail, so its absence means "no procedures". The
    // database is asked directly, because TablesOf() would hide the table.
    if (p->db.Tables("qv_standin_procedures").empty()) return out;
    const standin::Outcome o =
        p->db.Execute("SELECT name, params FROM qv_standin_procedures ORDER BY name");
    for (const auto& row : o.rows.rows) {
        ProcRow pr;
        pr.name = row[0].AsText();
        // The ODBC answers show a procedure as "name;1", and a client may hand that form back as
        // its pattern. Both spellings are therefore tried.
        if (!Like(pattern, pr.name) && !Like(pattern, pr.name + ";1"))
            continue;
        // One parameter per line, with name, declared type and output flag separated by tabs. The
        // lines "Id", tab, "int", tab, "0" and "Total", tab, "money", tab, "1" become @id of type
        // int and @total of type money, the second marked as output.
        const std::string text = row[1].AsText();
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            const std::string line =
                text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // The last line may lack its newline; then the position jumps to the end of the text
            // and the loop stops.
            at = end == std::string::npos ? text.size() : end + 1;
            const size_t t1 = line.find('\t');
            // A missing first tab is passed on as npos, so the single test below covers a line
            // with no tab as well as one with a single tab. Such lines, empty ones included, are
            // skipped.
            const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
            if (t2 == std::string::npos) continue;
            // Reading one place after the second tab is valid even when the line ends there: the
            // string yields its terminating zero, and the parameter counts as not being output.
            pr.params.push_back({"@" + standin::Lower(line.substr(0, t1)),
                                 line.substr(t1 + 1, t2 - t1 - 1), line[t2 + 1] == '1'});
        }
        out.push_back(std::move(pr));
    }
    return out;
}

// ---- the answers shared by both families ----

void Columns(DBPROCESS* p, const std::string& tablePattern, const std::string& columnPattern,
             bool jdbc, Answer& a) {
    // Rows are grouped by table, in the order the database lists tables and columns. The first 18
    // cells serve both families, whose column lists differ in names but not in positions.
    for (const TableRow& t : TablesOf(p, tablePattern))
        for (const auto& col : p->db.Columns(t.name)) {
            if (!Like(columnPattern, col.name)) continue;
            const ColumnDesc c = DescribeDeclared(col.name, col.declared);
            const OdbcType o = Odbc(c, col.type);
            // A primary key column is reported as not nullable even if its declaration lacks NOT
            // NULL. RefreshSystemTables() applies the same rule to its status bit.
            const bool nullable = !col.notNull && col.primaryKey == 0;
            // The cells follow the column lists in RunCatalogProcedure() and have to be changed
            // together with them. A varying character column of length 40 that allows nulls gives
            // type code 12, precision 40, length 40, a null radix, an octet length of 40 and "YES"
            // at the end.
            std::vector<Value> row{S(p->dbname), S(Owner), S(t.name), S(col.name), I(o.code),
                                   S(TypeName(col)), I(o.precision),
                                   I(c.type == SYBCHAR || c.type == SYBBINARY ? c.length
                                     : c.type == SYBTEXT || c.type == SYBIMAGE ? 2147483647
                                                                               : c.length),
                                   col.type.scale >= 0 ? I(col.type.scale) : N(),
                                   o.radix ? I(o.radix) : N(), I(nullable ? 1 : 0), N(),
                                   col.defaultValue ? S(*col.defaultValue) : N(), I(o.code), N(),
                                   c.type == SYBCHAR ? I(c.length) : N(), I(col.position),
                                   S(nullable ? "YES" : "NO")};
            // SS_DATA_TYPE closes the ODBC list and has no counterpart in the jdbc list.
            if (!jdbc) row.push_back(I(SystemType(c, col.type)));
            a.Add(row);
        }
}

// Foreign keys are stored with the referencing table, so the walk always starts there. An empty
// pkTable or fkTable means "any": with fkTable empty, all tables are searched for keys that point
// to pkTable.
void Keys(DBPROCESS* p, const std::string& pkTable, const std::string& fkTable, bool jdbc,
          Answer& a) {
    for (const TableRow& t : TablesOf(p, fkTable.empty() ? "%" : fkTable)) {
        // The name went through TablesOf() as a pattern, where "_" is a wildcard: "order_item"
        // could also bring "orderXitem". This comparison keeps the exact name, ignoring case.
        if (!fkTable.empty() && standin::Lower(t.name) != standin::Lower(fkTable)) continue;
        for (const auto& fk : p->db.ForeignKeys(t.name)) {
            if (!pkTable.empty() && standin::Lower(fk.refTable) != standin::Lower(pkTable)) continue;
            auto rule = [](const std::string& r) {
                const std::string u = standin::Upper(r);
                // An action not named here, such as NO ACTION or RESTRICT, is reported as 1.
                return u == "CASCADE" ? 0 : u == "SET NULL" ? 2 : u == "SET DEFAULT" ? 4 : 1;
            };
            // Each entry covers one column pair, so a key over two columns makes two rows that
            // differ in their sequence. The primary key's name is built from the table name;
            // PrimaryKeys() and IndexRows() use the same formula, and clients can join the answers
            // on it.
            std::vector<Value> row{S(p->dbname), S(Owner), S(fk.refTable), S(fk.refColumn),
                                   S(p->dbname), S(Owner), S(t.name), S(fk.column),
                                   I(fk.sequence), I(rule(fk.onUpdate)), I(rule(fk.onDelete)),
                                   S(fk.name), S("PK_" + fk.refTable)};
            if (jdbc) row.push_back(I(7));  // not deferrable
            a.Add(row);
        }
    }
}

// The table argument acts as a pattern here. Key columns are numbered from 1 in key order, so a
// key over (a, b) gives a with 1 and b with 2; a table without a key adds no row.
void PrimaryKeys(DBPROCESS* p, const std::string& table, Answer& a) {
    for (const TableRow& t : TablesOf(p, table)) {
        const auto pk = p->db.PrimaryKey(t.name);
        for (size_t i = 0; i < pk.size(); ++i)
            a.Add({S(p->dbname), S(Owner), S(t.name), S(pk[i]), I(static_cast<int64_t>(i + 1)),
                   S("PK_" + t.name)});
    }
}

void IndexRows(DBPROCESS* p, const std::string& table, bool uniqueOnly, bool jdbc, Answer& a) {
    for (const TableRow& t : TablesOf(p, table)) {
        // Views are passed over, so they do not get the table row below either.
        if (t.type != "TABLE") continue;
        // The ODBC form starts each table with a row of type 0 that describes the table itself and
        // leaves the index cells null. It appears even if the table has no index or uniqueOnly
        // drops them all.
        if (!jdbc) a.Add({S(p->dbname), S(Owner), S(t.name), N(), N(), N(), I(0), N(), N(), N(),
                          N(), N(), N()});
        for (const auto& ix : p->db.Indexes(t.name)) {
            if (uniqueOnly && !ix.unique) continue;
            // The index behind a primary key is shown under the name that PrimaryKeys() and Keys()
            // report, not under the database's own name for it.
            const std::string name = ix.primaryKey ? "PK_" + t.name : ix.name;
            // The column asks for "non unique", so the flag is turned round: a unique index gives
            // 0. An index over several columns takes one row per column, told apart by the
            // sequence. Type 3 and order "A" are constants, not read from the index.
            a.Add({S(p->dbname), S(Owner), S(t.name), I(ix.unique ? 0 : 1), S(t.name), S(name),
                   I(3), I(ix.sequence), S(ix.column), S("A"), N(), N(), N()});
        }
    }
}

// A null columnPattern selects the table form, with one row per table and privilege. Otherwise
// there is one row per matching column and privilege, with the column name as an additional cell.
void Privileges(DBPROCESS* p, const std::string& table, const std::string* columnPattern,
                Answer& a) {
    // The database has no grants: its owner holds every privilege.
    static const char* const kinds[] = {"DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"};
    for (const TableRow& t : TablesOf(p, table)) {
        // DELETE is missing from the column list, since it applies to whole rows and cannot be
        // held on a single column.
        if (columnPattern) {
            for (const auto& col : p->db.Columns(t.name))
                if (Like(*columnPattern, col.name))
                    for (const char* k : {"INSERT", "REFERENCES", "SELECT", "UPDATE"})
                        a.Add({S(p->dbname), S(Owner), S(t.name), S(col.name), S(Owner), S(Owner),
                               S(k), S("YES")});
        } else {
            for (const char* k : kinds)
                a.Add({S(p->dbname), S(Owner), S(t.name), S(Owner), S(Owner), S(k), S("YES")});
        }
    }
}

// A fixed list that does not consult the database. The entries stand in ascending order of type
// code, from -7 to 12, and a new one should be put in its place, because nothing sorts them later.
void TypeInfo(Answer& a) {
    struct T {
        const char* name;
        int code, precision;
        // A null pointer here becomes a null cell in the answer.
        const char *prefix, *suffix, *params;
        int caseSensitive, searchable, unsignedAttr, money, autoIncrement;
    } types[] = {
        {"bit", -7, 1, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
        {"tinyint", -6, 3, nullptr, nullptr, nullptr, 0, 2, 1, 0, 0},
        {"image", -4, 2147483647, "0x", nullptr, nullptr, 0, 0, 0, 0, 0},
        {"varbinary", -3, 8000, "0x", nullptr, "max length", 0, 2, 0, 0, 0},
        {"binary", -2, 8000, "0x", nullptr, "length", 0, 2, 0, 0, 0},
        {"text", -1, 2147483647, "'", "'", nullptr, 0, 1, 0, 0, 0},
        {"char", 1, 8000, "'", "'", "length", 0, 3, 0, 0, 0},
        {"numeric", 2, 38, nullptr, nullptr, "precision,scale", 0, 2, 0, 0, 0},
        {"decimal", 3, 38, nullptr, nullptr, "precision,scale", 0, 2, 0, 0, 0},
        {"money", 3, 19, "$", nullptr, nullptr, 0, 2, 0, 1, 0},
        {"int", 4, 10, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
        {"int identity", 4, 10, nullptr, nullptr, nullptr, 0, 2, 0, 0, 1},
        {"smallint", 5, 5, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
        {"float", 6, 15, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
        {"real", 7, 7, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
        {"datetime", 11, 23, "'", "'", nullptr, 0, 3, 0, 0, 0},
        {"varchar", 12, 8000, "'", "'", "max length", 0, 3, 0, 0, 0},
    };
    for (const T& t : types) {
        auto opt = [](const char* s) { return s ? S(s) : N(); };
        // The 20 cells match the column list of sp_datatype_info. The radix hangs on the literal
        // prefix: int has none and gets 10, char has a quote and gets null.
        a.Add({S(t.name), I(t.code), I(t.precision), opt(t.prefix), opt(t.suffix), opt(t.params),
               I(1), I(t.caseSensitive), I(t.searchable), I(t.unsignedAttr), I(t.money),
               I(t.autoIncrement), S(t.name), I(0), I(t.code == 2 || t.code == 3 ? 38 : 0),
               I(t.code), N(), t.prefix ? N() : I(10), N(), N()});
    }
}

}  // namespace

// Returns false, with out untouched, when the name is not one of the procedures below. Otherwise
// it fills out and returns true, even if no row was found. Names are compared exactly, so they
// must arrive in lower case. Arguments are read by position, and the positions differ between the
// two families.
bool RunCatalogProcedure(DBPROCESS* p, const std::string& name, const std::vector<Value>& args,
                         Result& out) {
    const std::string db = p->dbname;
    // True when the request concerns this database and this owner. The parameters are argument
    // positions, not values, because each procedure orders its arguments differently. When it
    // fails, the caller returns the columns without rows.
    auto here = [&](size_t catalog, size_t owner) {
        return Matches(args, catalog, db) && Matches(args, owner, Owner);
    };
    // Table type filter: a list like 'TABLE','VIEW' (quotes optional).
    auto typeWanted = [&](size_t i, const std::string& type) {
        // The list is put in capitals and searched as plain text, so no parsing of quotes or
        // commas is needed. An empty list lets each type through.
        const std::string list = standin::Upper(Text(args, i));
        return list.empty() || list.find(type) != std::string::npos;
    };
    if (name == "sp_tables" || name == "sp_jdbc_tables") {
        const bool jdbc = name == "sp_jdbc_tables";
        Answer a = jdbc ? Answer{{"TABLE_CAT", SYBCHAR}, {"TABLE_SCHEM", SYBCHAR},
                                 {"TABLE_NAME", SYBCHAR}, {"TABLE_TYPE", SYBCHAR},
                                 {"REMARKS", SYBCHAR}}
                        : Answer{{"TABLE_QUALIFIER", SYBCHAR}, {"TABLE_OWNER", SYBCHAR},
                                 {"TABLE_NAME", SYBCHAR}, {"TABLE_TYPE", SYBCHAR},
                                 {"REMARKS", SYBCHAR}};
        // Both forms take table, owner, qualifier and then the type list, so the positions do not
        // depend on the family here.
        if (here(2, 1))
            for (const TableRow& t : TablesOf(p, Pattern(args, 0)))
                if (typeWanted(3, "'" + t.type + "'") || typeWanted(3, t.type))
                    a.Add({S(db), S(Owner), S(t.name), S(t.type), N()});
        out = a.Take();
        return true;
    }
    if (name == "sp_columns" || name == "sp_jdbc_columns") {
        const bool jdbc = name == "sp_jdbc_columns";
        Answer a = jdbc ? Answer{{"TABLE_CAT", SYBCHAR}, {"TABLE_SCHEM", SYBCHAR},
                                 {"TABLE_NAME", SYBCHAR}, {"COLUMN_NAME", SYBCHAR},
                                 {"DATA_TYPE", SYBINT2}, {"TYPE_NAME", SYBCHAR},
                                 {"COLUMN_SIZE", SYBINT4}, {"BUFFER_LENGTH", SYBINT4},
                                 {"DECIMAL_DIGITS", SYBINT4}, {"NUM_PREC_RADIX", SYBINT2},
                                 {"NULLABLE", SYBINT2}, {"REMARKS", SYBCHAR},
                                 {"COLUMN_DEF", SYBCHAR}, {"SQL_DATA_TYPE", SYBINT2},
                                 {"SQL_DATETIME_SUB", SYBINT2}, {"CHAR_OCTET_LENGTH", SYBINT4},
                                 {"ORDINAL_POSITION", SYBINT4}, {"IS_NULLABLE", SYBCHAR}}
                        : Answer{{"TABLE_QUALIFIER", SYBCHAR}, {"TABLE_OWNER", SYBCHAR},
                                 {"TABLE_NAME", SYBCHAR}, {"COLUMN_NAME", SYBCHAR},
                                 {"DATA_TYPE", SYBINT2}, {"TYPE_NAME", SYBCHAR},
                                 {"PRECISION", SYBINT4}, {"LENGTH", SYBINT4}, {"SCALE", SYBINT2},
                                 {"RADIX", SYBINT2}, {"NULLABLE", SYBINT2}, {"REMARKS", SYBCHAR},
                                 {"COLUMN_DEF", SYBCHAR}, {"SQL_DATA_TYPE", SYBINT2},
                                 {"SQL_DATETIME_SUB", SYBINT2}, {"CHAR_OCTET_LENGTH", SYBINT4},
                                 {"ORDINAL_POSITION", SYBINT4}, {"IS_NULLABLE", SYBCHAR},
                                 {"SS_DATA_TYPE", SYBINT1}};
        // Argument 3 is the column pattern; if it is left out, all columns of the matching tables
        // are listed.
        if (here(2, 1)) Columns(p, Pattern(args, 0), Pattern(args, 3), jdbc, a);
        out = a.Take();
        return true;
    }
    const bool jdbcKeys = name == "sp_jdbc_primarykey";
    if (name == "sp_pkeys" || jdbcKeys) {
        Answer a = jdbcKeys ? Answer{{"TABLE_CAT", SYBCHAR}, {"TABLE_SCHEM", SYBCHAR},
                                     {"TABLE_NAME", SYBCHAR}, {"COLUMN_NAME", SYBCHAR},
                                     {"KEY_SEQ", SYBINT2}, {"PK_NAME", SYBCHAR}}
                            : Answer{{"TABLE_QUALIFIER", SYBCHAR}, {"TABLE_OWNER", SYBCHAR},
                                     {"TABLE_NAME", SYBCHAR}, {"COLUMN_NAME", SYBCHAR},
                                     {"KEY_SEQ", SYBINT2}, {"PK_NAME", SYBCHAR}};
        // sp_pkeys: table, owner, qualifier; the jdbc form: catalog, schema, table.
        const size_t table = jdbcKeys ? 2 : 0, owner = 1, catalog = jdbcKeys ? 0 : 2;
        // The table is required: without one the answer has its columns but no rows.
        if (here(catalog, owner) && !Text(args, table).empty())
            PrimaryKeys(p, Text(args, table), a);
        out = a.Take();
        return true;
    }
    if (name == "sp_fkeys") {
        Answer a{{"PKTABLE_QUALIFIER", SYBCHAR}, {"PKTABLE_OWNER", SYBCHAR},
                 {"PKTABLE_NAME", SYBCHAR},      {"PKCOLUMN_NAME", SYBCHAR},
                 {"FKTABLE_QUALIFIER", SYBCHAR}, {"FKTABLE_OWNER", SYBCHAR},
                 {"FKTABLE_NAME", SYBCHAR},      {"FKCOLUMN_NAME", SYBCHAR},
                 {"KEY_SEQ", SYBINT2},           {"UPDATE_RULE", SYBINT2},
                 {"DELETE_RULE", SYBINT2},       {"FK_NAME", SYBCHAR},
                 {"PK_NAME", SYBCHAR}};
        // Checked before the lookup, because Keys() takes two empty names as "any table" on both
        // sides and would list the foreign keys of the whole database.
        if (Text(args, 0).empty() && Text(args, 3).empty())
            throw standin::SqlError(1, 1, "sp_fkeys: a primary or a foreign table is required");
        Keys(p, Text(args, 0), Text(args, 3), false, a);
        out = a.Take();
        return true;
    }
    if (name == "sp_jdbc_importkey" || name == "sp_jdbc_exportkey" ||
        name == "sp_jdbc_getcrossreferences") {
        Answer a{{"PKTABLE_CAT", SYBCHAR},  {"PKTABLE_SCHEM", SYBCHAR}, {"PKTABLE_NAME", SYBCHAR},
                 {"PKCOLUMN_NAME", SYBCHAR}, {"FKTABLE_CAT", SYBCHAR},  {"FKTABLE_SCHEM", SYBCHAR},
                 {"FKTABLE_NAME", SYBCHAR}, {"FKCOLUMN_NAME", SYBCHAR}, {"KEY_SEQ", SYBINT2},
                 {"UPDATE_RULE", SYBINT2},  {"DELETE_RULE", SYBINT2},   {"FK_NAME", SYBCHAR},
                 {"PK_NAME", SYBCHAR},      {"DEFERRABILITY", SYBINT2}};
        // Import asks which keys the table holds, export which keys point to it. If orders refers
        // to customers, importing for orders and exporting for customers both find that key. The
        // cross reference names both sides, the primary table in argument 2 and the foreign one in
        // argument 5.
        if (name == "sp_jdbc_importkey") Keys(p, "", Text(args, 2), true, a);
        else if (name == "sp_jdbc_exportkey") Keys(p, Text(args, 2), "", true, a);
        else Keys(p, Text(args, 2), Text(args, 5), true, a);
        out = a.Take();
        return true;
    }
    if (name == "sp_statistics" || name == "sp_jdbc_getindexinfo") {
        const bool jdbc = name == "sp_jdbc_getindexinfo";
        Answer a = jdbc ? Answer{{"TABLE_CAT", SYBCHAR},       {"TABLE_SCHEM", SYBCHAR},
                                 {"TABLE_NAME", SYBCHAR},      {"NON_UNIQUE", SYBINT2},
                                 {"INDEX_QUALIFIER", SYBCHAR}, {"INDEX_NAME", SYBCHAR},
                                 {"TYPE", SYBINT2},            {"ORDINAL_POSITION", SYBINT2},
                                 {"COLUMN_NAME", SYBCHAR},     {"ASC_OR_DESC", SYBCHAR},
                                 {"CARDINALITY", SYBINT4},     {"PAGES", SYBINT4},
                                 {"FILTER_CONDITION", SYBCHAR}}
                        : Answer{{"TABLE_QUALIFIER", SYBCHAR}, {"TABLE_OWNER", SYBCHAR},
                                 {"TABLE_NAME", SYBCHAR},      {"NON_UNIQUE", SYBINT2},
                                 {"INDEX_QUALIFIER", SYBCHAR}, {"INDEX_NAME", SYBCHAR},
                                 {"TYPE", SYBINT2},            {"SEQ_IN_INDEX", SYBINT2},
                                 {"COLUMN_NAME", SYBCHAR},     {"COLLATION", SYBCHAR},
                                 {"CARDINALITY", SYBINT4},     {"PAGES", SYBINT4},
                                 {"FILTER_CONDITION", SYBCHAR}};
        // The jdbc form puts catalog and schema before the table, which moves the table to
        // position 2 and the unique flag to position 3.
        const std::string table = Text(args, jdbc ? 2 : 0);
        const std::string unique = standin::Upper(Text(args, jdbc ? 3 : 4));
        // "Y" and "1" restrict the answer to unique indexes, in either case of the letter; any
        // other value lists them all. An empty table name gives no rows.
        if (!table.empty()) IndexRows(p, table, unique == "Y" || unique == "1", jdbc, a);
        out = a.Take();
        return true;
    }
    if (name == "sp_databases" || name == "sp_jdbc_getcatalogs") {
        const bool jdbc = name == "sp_jdbc_getcatalogs";
        Answer a = jdbc ? Answer{{"TABLE_CAT", SYBCHAR}}
                        : Answer{{"DATABASE_NAME", SYBCHAR}, {"DATABASE_SIZE", SYBINT4},
                                 {"REMARKS", SYBCHAR}};
        // A database is a file ending in ".db" in the root directory, and its name is the file
        // name without that ending. An unreadable root directory raises a filesystem exception.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(p->root))
            if (e.path().extension() == ".db") names.push_back(e.path().stem().string());
        // The directory iterator promises no order, so sorting is what makes the answer
        // repeatable.
        std::sort(names.begin(), names.end());
        // The size is in units of 1024 bytes, rounded down: a file of 5000 bytes shows as 4. The
        // jdbc form has just the name and never looks at the file size.
        for (const std::string& n : names)
            if (jdbc) a.Add({S(n)});
            else a.Add({S(n), I(static_cast<int64_t>(std::filesystem::file_size(p->root + "/" + n + ".db") / 1024)), N()});
        out = a.Take();
        return true;
    }
    if (name == "sp_jdbc_getschemas") {
        Answer a{{"TABLE_SCHEM", SYBCHAR}};
        a.Add({S(Owner)});
        out = a.Take();
        return true;
    }
    if (name == "sp_stored_procedures" || name == "sp_jdbc_stored_procedures") {
        const bool jdbc = name == "sp_jdbc_stored_procedures";
        Answer a = jdbc ? Answer{{"PROCEDURE_CAT", SYBCHAR}, {"PROCEDURE_SCHEM", SYBCHAR},
                                 {"PROCEDURE_NAME", SYBCHAR}, {"num_input_params", SYBINT4},
                                 {"num_output_params", SYBINT4}, {"num_result_sets", SYBINT4},
                                 {"REMARKS", SYBCHAR}, {"PROCEDURE_TYPE", SYBINT2}}
                        : Answer{{"PROCEDURE_QUALIFIER", SYBCHAR}, {"PROCEDURE_OWNER", SYBCHAR},
                                 {"PROCEDURE_NAME", SYBCHAR}, {"NUM_INPUT_PARAMS", SYBINT4},
                                 {"NUM_OUTPUT_PARAMS", SYBINT4}, {"NUM_RESULT_SETS", SYBINT4},
                                 {"REMARKS", SYBCHAR}, {"PROCEDURE_TYPE", SYBINT2}};
        // The ODBC form begins with the procedure name and ends with the qualifier; the jdbc form
        // runs catalog, schema, name. The owner stays at position 1 in both.
        const size_t pattern = jdbc ? 2 : 0;
        // The ODBC form shows "name;1", the jdbc form the bare name. The three counts are a
        // constant -1, whatever parameters ProceduresOf() found.
        if (here(jdbc ? 0 : 2, 1))
            for (const ProcRow& pr : ProceduresOf(p, Pattern(args, pattern)))
                a.Add({S(db), S(Owner), S(jdbc ? pr.name : pr.name + ";1"), I(-1), I(-1), I(-1),
                       N(), I(2)});
        out = a.Take();
        return true;
    }
    if (name == "sp_sproc_columns" || name == "sp_jdbc_getprocedurecolumns") {
        const bool jdbc = name == "sp_jdbc_getprocedurecolumns";
        Answer a{{jdbc ? "PROCEDURE_CAT" : "PROCEDURE_QUALIFIER", SYBCHAR},
                 {jdbc ? "PROCEDURE_SCHEM" : "PROCEDURE_OWNER", SYBCHAR},
                 {"PROCEDURE_NAME", SYBCHAR},
                 {"COLUMN_NAME", SYBCHAR},
                 {"COLUMN_TYPE", SYBINT2},
                 {"DATA_TYPE", SYBINT2},
                 {"TYPE_NAME", SYBCHAR},
                 {"PRECISION", SYBINT4},
                 {"LENGTH", SYBINT4},
                 {"SCALE", SYBINT2},
                 {"RADIX", SYBINT2},
                 {"NULLABLE", SYBINT2},
                 {"REMARKS", SYBCHAR},
                 {"IS_NULLABLE", SYBCHAR}};
        const size_t pattern = jdbc ? 2 : 0;
        const std::string columns = Pattern(args, 3);
        if (here(jdbc ? 0 : 2, 1))
            for (const ProcRow& pr : ProceduresOf(p, Pattern(args, pattern))) {
                const std::string shown = jdbc ? pr.name : pr.name + ";1";
                // The return value comes before the parameters as an int of precision 10 and
                // length 4. It obeys the column pattern like any other row, so a request for "@id"
                // does not include it.
                if (Like(columns, "@RETURN_VALUE"))
                    a.Add({S(db), S(Owner), S(shown), S("@RETURN_VALUE"), I(5), I(4), S("int"),
                           I(10), I(4), I(0), I(10), I(0), N(), S("NO")});
                for (const auto& prm : pr.params) {
                    if (!Like(columns, prm.name)) continue;
                    // Two views of one declaration are needed: the description supplies the column
                    // type and length, the parsed form the declared name and scale. Odbc() takes
                    // both.
                    const ColumnDesc c = DescribeDeclared(prm.name, prm.declared);
                    const standin::DeclaredType t = standin::ParseDeclaredType(prm.declared);
                    const OdbcType o = Odbc(c, t);
                    // The Sybase-style catalogue cannot tell an input parameter's
                    // direction (0); outputs are input/output (2).
                    const int direction = prm.output ? 2 : (jdbc ? 0 : 1);
                    // Each parameter is reported as nullable, since the stored list says nothing
                    // about nulls. A negative scale means that none was declared and becomes a
                    // null cell.
                    a.Add({S(db), S(Owner), S(shown), S(prm.name), I(direction), I(o.code),
                           S(standin::Lower(t.name)), I(o.precision), I(c.length),
                           t.scale >= 0 ? I(t.scale) : N(), o.radix ? I(o.radix) : N(), I(1), N(),
                           S("YES")});
                }
            }
        out = a.Take();
        return true;
    }
    if (name == "sp_datatype_info" || name == "sp_jdbc_datatype_info") {
        // Both families share this list apart from one column name; the cells come from TypeInfo()
        // in the same order.
        Answer a{{"TYPE_NAME", SYBCHAR},         {"DATA_TYPE", SYBINT2},
                 {"PRECISION", SYBINT4},         {"LITERAL_PREFIX", SYBCHAR},
                 {"LITERAL_SUFFIX", SYBCHAR},    {"CREATE_PARAMS", SYBCHAR},
                 {"NULLABLE", SYBINT2},          {"CASE_SENSITIVE", SYBINT2},
                 {"SEARCHABLE", SYBINT2},        {"UNSIGNED_ATTRIBUTE", SYBINT2},
                 {name == "sp_datatype_info" ? "MONEY" : "FIXED_PREC_SCALE", SYBINT2},
                 {"AUTO_INCREMENT", SYBINT2},    {"LOCAL_TYPE_NAME", SYBCHAR},
                 {"MINIMUM_SCALE", SYBINT2},     {"MAXIMUM_SCALE", SYBINT2},
                 {"SQL_DATA_TYPE", SYBINT2},     {"SQL_DATETIME_SUB", SYBINT2},
                 {"NUM_PREC_RADIX", SYBINT4},    {"INTERVAL_PRECISION", SYBINT2},
                 {"USERTYPE", SYBINT2}};
        TypeInfo(a);
        out = a.Take();
        return true;
    }
    if (name == "sp_special_columns" || name == "sp_jdbc_getversioncolumns") {
        const bool jdbc = name == "sp_jdbc_getversioncolumns";
        Answer a = jdbc ? Answer{{"SCOPE", SYBINT2},        {"COLUMN_NAME", SYBCHAR},
                                 {"DATA_TYPE", SYBINT2},    {"TYPE_NAME", SYBCHAR},
                                 {"COLUMN_SIZE", SYBINT4},  {"BUFFER_LENGTH", SYBINT4},
                                 {"DECIMAL_DIGITS", SYBINT2}, {"PSEUDO_COLUMN", SYBINT2}}
                        : Answer{{"SCOPE", SYBINT2},     {"COLUMN_NAME", SYBCHAR},
                                 {"DATA_TYPE", SYBINT2}, {"TYPE_NAME", SYBCHAR},
                                 {"PRECISION", SYBINT4}, {"LENGTH", SYBINT4},
                                 {"SCALE", SYBINT2},     {"PSEUDO_COLUMN", SYBINT2}};
        // No row-version columns; 'R' asks for the row identifier: the key.
        const std::string kind = standin::Upper(Text(args, 3));
        // The jdbc form and the kinds other than "R" end with an empty answer.
        if (!jdbc && kind == "R")
            for (const TableRow& t : TablesOf(p, Text(args, 0)))
                for (const auto& col : p->db.Columns(t.name))
                    if (col.primaryKey > 0) {
                        const ColumnDesc c = DescribeDeclared(col.name, col.declared);
                        const OdbcType o = Odbc(c, col.type);
                        // One row for each column of the key, so a key over two columns gives two
                        // rows. The scale is left null.
                        a.Add({I(1), S(col.name), I(o.code), S(TypeName(col)), I(o.precision),
                               I(c.length), N(), I(1)});
                    }
        out = a.Take();
        return true;
    }
    if (name == "sp_table_privileges" || name == "sp_jdbc_gettableprivileges") {
        const bool jdbc = name == "sp_jdbc_gettableprivileges";
        Answer a{{jdbc ? "TABLE_CAT" : "TABLE_QUALIFIER", SYBCHAR},
                 {jdbc ? "TABLE_SCHEM" : "TABLE_OWNER", SYBCHAR},
                 {"TABLE_NAME", SYBCHAR},
                 {"GRANTOR", SYBCHAR},
                 {"GRANTEE", SYBCHAR},
                 {"PRIVILEGE", SYBCHAR},
                 {"IS_GRANTABLE", SYBCHAR}};
        // Neither the catalog nor the owner argument is consulted here. A missing table name
        // widens to "%" and lists the privileges on all tables.
        Privileges(p, Pattern(args, jdbc ? 2 : 0), nullptr, a);
        out = a.Take();
        return true;
    }
    if (name == "sp_column_privileges" || name == "sp_jdbc_getcolumnprivileges") {
        const bool jdbc = name == "sp_jdbc_getcolumnprivileges";
        Answer a{{jdbc ? "TABLE_CAT" : "TABLE_QUALIFIER", SYBCHAR},
                 {jdbc ? "TABLE_SCHEM" : "TABLE_OWNER", SYBCHAR},
                 {"TABLE_NAME", SYBCHAR},
                 {"COLUMN_NAME", SYBCHAR},
                 {"GRANTOR", SYBCHAR},
                 {"GRANTEE", SYBCHAR},
                 {"PRIVILEGE", SYBCHAR},
                 {"IS_GRANTABLE", SYBCHAR}};
        const std::string columns = Pattern(args, 3);
        // The table name is passed on as given and is not widened to "%", unlike the column
        // pattern. The address of the local pattern is what selects the column form in
        // Privileges().
        Privileges(p, Text(args, jdbc ? 2 : 0), &columns, a);
        out = a.Take();
        return true;
    }
    if (name == "sp_jdbc_getudts") {
        Answer a{{"TYPE_CAT", SYBCHAR},   {"TYPE_SCHEM", SYBCHAR}, {"TYPE_NAME", SYBCHAR},
                 {"JAVA_CLASS", SYBCHAR}, {"DATA_TYPE", SYBINT2},  {"REMARKS", SYBCHAR}};
        out = a.Take();  // the database defines no user types
        return true;
    }
    // Not a catalogue procedure, so the caller has to deal with the name in some other way.
    return false;
}

// Rebuilds the system tables as temporary tables if the text mentions one of them. It has to run
// before the statement itself, which would otherwise find old tables or none.
void RefreshSystemTables(DBPROCESS* p, std::string_view text) {
    // The search is limited to the first 100000 characters, which bounds the cost of copying and
    // upper-casing a very long text. It is a plain search for the name: a mention inside a string
    // or comment also triggers a rebuild, which costs time but leaves the user's own tables alone.
    const std::string up = standin::Upper(text.substr(0, std::min<size_t>(text.size(), 100000)));
    const bool objects = up.find("SYSOBJECTS") != std::string::npos;
    const bool columns = up.find("SYSCOLUMNS") != std::string::npos;
    const bool users = up.find("SYSUSERS") != std::string::npos;
    // Most of the work is skipped for ordinary statements; tables from an earlier rebuild stay as
    // they were.
    if (!objects && !columns && !users) return;
    standin::Database& db = p->db;
    // All three are rebuilt even if the text names just one. Dropping them first makes them follow
    // tables created or removed since the last time. SQLite looks in the temp schema first, so a
    // plain "sysobjects" finds these.
    db.ExecuteAll(
        "DROP TABLE IF EXISTS temp.sysobjects; DROP TABLE IF EXISTS temp.syscolumns;"
        "DROP TABLE IF EXISTS temp.sysusers;"
        "CREATE TEMP TABLE sysobjects (id int, name varchar(255), type char(2), uid int);"
        "CREATE TEMP TABLE syscolumns (id int, colid smallint, name varchar(255), type tinyint,"
        " usertype smallint, length int, prec int, scale int, colstat smallint,"
        " status tinyint, iscomputed int, number smallint);"
        "CREATE TEMP TABLE sysusers (uid smallint, name varchar(255), islogin int);"
        "INSERT INTO sysusers VALUES (1, 'dbo', 1), (2, 'guest', 0), (0, 'public', 0)");
    // One counter serves tables, views and procedures, which keeps each id unique within a
    // rebuild. With three tables and two procedures the tables get 1001 to 1003 and the procedures
    // 1004 and 1005. The ids are not stored anywhere else, so an object's id can change when the
    // schema does.
    int64_t id = 1000;
    for (const TableRow& t : TablesOf(p, "%")) {
        ++id;
        // Anything that is not a view is entered as a user table. The 1 is the uid that sysusers
        // gives to dbo.
        db.Execute("INSERT INTO sysobjects VALUES (?, ?, ?, 1)",
                   {Value::Int(id), Value::Str(t.name), Value::Str(t.type == "VIEW" ? "V" : "U")});
        // The columns carry the id of their table, which is what a join between syscolumns and
        // sysobjects relies on.
        for (const auto& col : db.Columns(t.name)) {
            const ColumnDesc c = DescribeDeclared(col.name, col.declared);
            const OdbcType o = Odbc(c, col.type);
            // A bit set: 0x08 marks a column that allows nulls, 0x80 an identity column. A plain
            // nullable column gets 8, an identity column that is the primary key gets 128.
            int status = 0;
            if (!col.notNull && col.primaryKey == 0) status |= 0x08;
            if (col.identity) status |= 0x80;
            // A timestamp is told by its user type, 80.
            db.Execute("INSERT INTO syscolumns VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0)",
                       {Value::Int(id), Value::Int(col.position), Value::Str(col.name),
                        Value::Int(SystemType(c, col.type)), Value::Int(c.rowVersion ? 80 : 0),
                        Value::Int(c.length),
                        Value::Int(o.precision),
                        col.type.scale >= 0 ? Value::Int(col.type.scale) : Value(),
                        Value::Int(status)});
        }
    }
    // Procedures come last and continue the counter, raising it before use so that the first one
    // does not repeat the last table's id. Their parameters are not entered in syscolumns.
    for (const ProcRow& pr : ProceduresOf(p, "%"))
        db.Execute("INSERT INTO sysobjects VALUES (?, ?, 'P', 1)",
                   {Value::Int(++id), Value::Str(pr.name)});
}

}  // namespace dblib
