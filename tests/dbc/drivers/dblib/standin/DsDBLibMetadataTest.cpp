// The MS SQL and Sybase metadata on the stand-in libraries: the catalogue
// texts they send and the rows they make of the answers.
#include "DBLibStandinSupport.h"

namespace {

// Builds a small schema of two tables, a unique index and a procedure, then puts metadata calls to
// it and compares text and rows with what the protocol in use should give. SetUp leaves the
// statement log empty, so a test reads from it only what came afterwards. A test makes a call,
// checks the text through Sent where the text matters, and reads the answer a column at a time
// through Values. Expectations that differ between the two servers branch on MSSql().
class DBLibMetadata : public DBLibTest {
protected:
    void SetUp() override {
        DBLibTest::SetUp();
        Connect();
        Run("create table teacher (id integer primary key, name varchar(30) not null, "
            "photo image, born datetime)");
        // The referencing column bears the name of the table it points to, so "teacher" is both a
        // table and a column in the key tests.
        Run("create table course (code char(4) primary key, teacher int references teacher(id))");
        Run("create unique index course_teacher on course (teacher)");
        Run("create procedure enrol @student int, @course char(4), @seat int output as "
            "select @seat = 1");
        Metadata = Connection->GetMetadata();
        // Cleared last, so that Sent cannot pick up a text logged while connecting or building the
        // schema.
        Log->Events.clear();
    }
    // The catalogue text the last query sent.
    std::string Sent() {
        const std::vector<std::string> sent = Log->Messages(lcExecute);
        // Searched from the end, since the latest catalogue text need not be the latest statement.
        // With position 0, rfind can match only at the start, so this is a prefix test.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->rfind("exec ", 0) == 0) return *it;
        return "<none>";
    }
    std::vector<std::string> Values(const IDsResultSetPtr& Rows, const char* Column) {
        std::vector<std::string> out;
        // Rewinding first lets a test read several columns from one result set. A NULL becomes
        // "<null>", which keeps it apart from an empty string.
        for (Rows->BeforeFirst(); Rows->Next();)
            out.push_back(Rows->IsNullByName(Column) ? "<null>" : Rows->GetStringByName(Column));
        return out;
    }
    IDsDatabaseMetadataPtr Metadata;
};
QV_DBLIB_PROTOCOLS(DBLibMetadata);

TEST_P(DBLibMetadata, TablesAreAskedWithQuotedArgumentsAndTypeLists) {
    IDsResultSetPtr tables = Metadata->GetTables("", "", "t%", {});
    EXPECT_EQ(Sent(), MSSql() ? "exec sp_tables 't%', null, null, null"
                              : "exec sp_jdbc_tables 't%', null, null, null");
    EXPECT_EQ(Values(tables, "TABLE_NAME"), std::vector<std::string>{"teacher"});
    EXPECT_EQ(Values(tables, "TABLE_TYPE"), std::vector<std::string>{"TABLE"});
    // The quote inside the name is doubled. Each type gets single quotes and the whole list double
    // quotes, whereas the empty list above went out as null. No table has this name, so only the
    // text is checked.
    tables = Metadata->GetTables("", "", "O'Brien", {"TABLE", "VIEW"});
    EXPECT_EQ(Sent(), std::string("exec ") + (MSSql() ? "sp_tables" : "sp_jdbc_tables") +
                          " 'O''Brien', null, null, \"'TABLE','VIEW'\"");
}

TEST_P(DBLibMetadata, ColumnsCarryTheFlagsOfTheSystemTables) {
    IDsResultSetPtr columns = Metadata->GetColumns("", "", "teacher", "");
    EXPECT_EQ(Values(columns, "COLUMN_NAME"),
              (std::vector<std::string>{"id", "name", "photo", "born"}));
    // The vector of four also fixes the row count: every column's DATA_TYPE is NULL on both
    // servers.
    EXPECT_EQ(Values(columns, "DATA_TYPE"), std::vector<std::string>(4, "<null>"));
    EXPECT_EQ(Values(columns, "AUTO_INCREMENT"),
              (std::vector<std::string>{"True", "False", "False", "False"}));
    EXPECT_EQ(Values(columns, "READONLY"),
              (std::vector<std::string>{"True", "False", "False", "False"}));
    // Only name is declared not null, so id counts as nullable although it is the primary key.
    EXPECT_EQ(Values(columns, "NULLABLE"), (std::vector<std::string>{"1", "0", "1", "1"}));
    EXPECT_EQ(Values(columns, "SEARCHABLE")[2], "False");
    // The type as the table declared it.
    EXPECT_EQ(Values(columns, "TYPE_NAME")[3], "datetime");
    // Sybase's expected value is an empty string, not NULL, which Values would show as "<null>".
    EXPECT_EQ(Values(columns, "TABLE_CAT")[0], MSSql() ? Database : "");
    EXPECT_EQ(Values(columns, "TABLE_SCHEM")[0], MSSql() ? "dbo" : "");

    // Two tables at once: the flags still land on their own columns.
    columns = Metadata->GetColumns("", "", "%e%", "");
    std::vector<std::string> named;
    for (columns->BeforeFirst(); columns->Next();)
        named.push_back(columns->GetStringByName("TABLE_NAME") + "." +
                        columns->GetStringByName("COLUMN_NAME") + "=" +
                        columns->GetStringByName("AUTO_INCREMENT"));
    // The pattern matches both tables. Course comes first though created second, and columns keep
    // their declared order. Flags matched by row position alone would give course.code the True of
    // teacher.id.
    EXPECT_EQ(named, (std::vector<std::string>{"course.code=False", "course.teacher=False",
                                               "teacher.id=True", "teacher.name=False",
                                               "teacher.photo=False", "teacher.born=False"}));
}

TEST_P(DBLibMetadata, KeysIndexesAndProcedures) {
    EXPECT_EQ(Values(Metadata->GetPrimaryKeys("", "", "course"), "COLUMN_NAME"),
              std::vector<std::string>{"code"});
    IDsResultSetPtr imported = Metadata->GetImportedKeys("", "", "course");
    EXPECT_EQ(Values(imported, "PKTABLE_NAME"), std::vector<std::string>{"teacher"});
    EXPECT_EQ(Values(imported, "FKCOLUMN_NAME"), std::vector<std::string>{"teacher"});
    EXPECT_EQ(Values(Metadata->GetExportedKeys("", "", "teacher"), "FKTABLE_NAME"),
              std::vector<std::string>{"course"});

    // The two booleans, unique and then approximate, travel as 'Y' and 'E' to one server and as
    // '1' and '0' to the other.
    IDsResultSetPtr indexes = Metadata->GetIndexInfo("", "", "course", true, false);
    EXPECT_EQ(Sent(), MSSql() ? "exec sp_statistics 'course', null, null, '%', 'Y', 'E'"
                              : "exec sp_jdbc_getindexinfo null, null, 'course', '1', '0'");
    std::vector<std::string> names = Values(indexes, "INDEX_NAME");
    // Looked up rather than compared whole, so further index rows do not matter.
    EXPECT_NE(std::find(names.begin(), names.end(), "course_teacher"), names.end());

    IDsResultSetPtr parameters = Metadata->GetProcedureColumns("", "", "enrol%", "");
    EXPECT_EQ(Values(parameters, "COLUMN_NAME"),
              (std::vector<std::string>{"@RETURN_VALUE", "@student", "@course", "@seat"}));
    // Return value, input (Sybase's catalogue says 0 for it), input/output.
    EXPECT_EQ(Values(parameters, "COLUMN_TYPE"), (std::vector<std::string>{"4", "1", "1", "3"}));
    // Entry 1 is @student, as the return value takes entry 0. Unlike the table columns above, a
    // parameter does carry a type code.
    EXPECT_EQ(Values(parameters, "DATA_TYPE")[1], std::to_string(stInteger));
}

TEST_P(DBLibMetadata, ArgumentsTakeTheirDefaults) {
    // An empty column pattern goes out as null here but as '%' on Sybase, where the table name
    // also moves from first to third place.
    if (MSSql()) {
        Metadata->GetColumnPrivileges("", "", "teacher", "");
        EXPECT_EQ(Sent(), "exec sp_column_privileges 'teacher', null, null, null");
        return;
    }
    Metadata->GetColumnPrivileges("", "", "teacher", "");
    EXPECT_EQ(Sent(), "exec sp_jdbc_getcolumnprivileges null, null, 'teacher', '%'");
    // An empty schema becomes '%' in this call, though it was null in the one before. The numeric
    // type codes are quoted like names.
    Metadata->GetUDTs("", "", "", {2000, 2002});
    EXPECT_EQ(Sent(), "exec sp_jdbc_getudts null, '%', '%', \"'2000','2002'\"");
}

TEST_P(DBLibMetadata, FixedAnswers) {
    EXPECT_EQ(Metadata->GetDatabaseProductName(), MSSql() ? "MS SQL" : "Sybase");
    EXPECT_EQ(Metadata->GetDatabaseProductVersion(), MSSql() ? "7+" : "12+");
    // Put before "_" or "%" in a name pattern, this character makes the wildcard literal:
    // "vida/_academica/%x" stands for the table vida_academica%x alone.
    EXPECT_EQ(Metadata->GetSearchStringEscape(), "/");
    EXPECT_EQ(Metadata->GetExtraNameCharacters(), "@$#");
    EXPECT_EQ(Metadata->GetMaxRowSize(), 8060);
    EXPECT_TRUE(Metadata->StoresMixedCaseQuotedIdentifiers());
    EXPECT_FALSE(Metadata->DataDefinitionCausesTransactionCommit());
    EXPECT_EQ(Values(Metadata->GetTableTypes(), "TABLE_TYPE"),
              (std::vector<std::string>{"SYSTEM TABLE", "TABLE", "VIEW"}));
    std::vector<std::string> types = Values(Metadata->GetTypeInfo(), "TYPE_NAME");
    EXPECT_NE(std::find(types.begin(), types.end(), "datetime"), types.end());
}

}  // namespace
