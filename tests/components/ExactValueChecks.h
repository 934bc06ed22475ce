// What a dataset's Post does to stored values, checked on a real server: a
// TDsQuery edits a row, posts, and a plain statement of the same connection
// reads the row back as text. Each server's test gives its own table of
// column types and values; the checks are the same everywhere.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "db/DB.h"
#include "db/DBConsts.h"
#include "dbc/DsDbcIntfs.h"
#include "rtl/SysUtils.h"
#include "support/ChildProcess.h"

// A column of a row at the edge of its type: its name, SQL type, the value
// as an INSERT writes it, and an expression that reads it back whole as
// text (its bytes, its type as stored), the column named in it.
struct TEdgeColumn {
    const char* Name;
    const char* Type;
    const char* Literal;
    const char* Read;
};

// A value column's SQL type, the value as an INSERT writes it, and as a
// plain statement reads it back.
struct TExactValueCase {
    const char* Type;
    const char* Literal;
    const char* Text;
};

// A value column's SQL type, the value as an INSERT writes it and as
// "V + 0" reads it back, and the kind of the field's Value.
struct TValueCopyCase {
    const char* Type;
    const char* Literal;
    const char* Text;
    TVarType Kind;
};

// A value given to a field as text ("." as the point), and as the server
// then holds it.
struct TTypedValueCase {
    const char* Type;
    const char* Given;
    const char* Text;
};

// Two neighbouring keys of one type, as literals in ascending order.
struct TKeyPairCase {
    const char* Type;
    const char* Lower;
    const char* Upper;
};

// Two neighbouring values of one type, as literals in ascending order, and
// whether they lie closer than a row tells them apart.
struct TNeighbourCase {
    const char* Type;
    const char* Lower;
    const char* Upper;
    bool Refused = false;
};

// Two texts of one type, as literals, that the server's "=" may take for
// one (apart by case, accents or trailing blanks), and whether a table of no
// key holding both leaves an edit of the row of Shown no way to find it
// alone.
struct TLooseTextCase {
    const char* Type;
    const char* Shown;
    const char* Other;
    bool Refused = false;
};

// A float column's SQL type, 1.5 as the reader shows it, and a value that is
// not a number as the reader shows it (nullptr: the server holds none).
struct TNotANumberCase {
    const char* Type;
    const char* Number;
    const char* NaN;
};

// A row of a filter check: a value as an INSERT writes it (and as a plain
// statement reads it back) and the row's name.
struct TNamedValue {
    const char* Literal;
    const char* Name;
};

// A filter expression and the names of the rows it shows, in the rows'
// order, "," between them.
struct TFilterCase {
    const char* Filter;
    const char* Names;
};

// A value given finer than its column keeps, which the server stores cut
// or rounded to the column's places: the column's SQL type, a literal of a
// row ordered before the new one, how a field is given the value, and the
// value stored, as a literal; what the other column's type is followed by
// (" NULL" for a MariaDB TIMESTAMP, else not null and set on every change).
struct TStoredRoundedCase {
    const char* Type;
    const char* Before;
    std::function<void(TField*)> Set;
    const char* Stored;
    const char* Nullable = "";
};

// A time stamp or time finer than a row keeps it, changed through its
// field: the column's SQL type, the value as an INSERT writes it, how the
// field's value is changed, and the value then stored, as a plain statement
// reads it back.
struct TSubMillisecondCase {
    const char* Type;
    const char* Literal;
    std::function<void(TField*)> Change;
    const char* Stored;
};

// Decimals of two places beside neighbours one cent away, of more digits
// than a double keeps, up to 38; and the filters that pick them out. A
// server whose decimals hold 38 digits runs them over a column of (38,2).
inline const std::vector<TNamedValue> WideDecimalRows = {
    {"12345678901234567.88", "a"}, {"12345678901234567.89", "b"},
    {"12345678901234567.90", "c"}, {"-12345678901234567.89", "d"},
    {"999999999999999999999999999999999999.98", "e"},
    {"999999999999999999999999999999999999.99", "f"}, {"1.50", "g"},
};
inline const std::vector<TFilterCase> WideDecimalFilters = {
    {"V = 12345678901234567.89", "b"},
    {"V <> 12345678901234567.89", "a,c,d,e,f,g"},
    {"V < 12345678901234567.89", "a,d,g"},
    {"V > 12345678901234567.89", "c,e,f"},
    {"V >= 12345678901234567.88 AND V <= 12345678901234567.89", "a,b"},
    {"V > 12345678901234567.88 AND V < 12345678901234567.90", "b"},
    {"V = -12345678901234567.89", "d"},
    {"V < -12345678901234567.88", "d"},
    {"V = 999999999999999999999999999999999999.99", "f"},
    {"V < 999999999999999999999999999999999999.99 AND V > 12345678901234567.90", "e"},
    // More places than the column keeps.
    {"V = 12345678901234567.890", "b"},
    {"V = 12345678901234567.891", ""},
    {"V > 12345678901234567.889 AND V < 12345678901234567.891", "b"},
    // Sums, differences and products keep every digit where the decimal
    // kind holds them.
    {"V + 0.01 = 12345678901234567.90", "b"},
    {"V + 0.01 > 12345678901234567.90", "c,e,f"},
    {"V - 0.01 = 12345678901234567.88", "b"},
    {"V - 12345678901234567.88 = 0.01", "b"},
    {"V * 2 = 24691357802469135.78", "b"},
    {"V + 0.01 = 999999999999999999999999999999999999.99", "e"},
    // A number written as a quoted text (as a filter built from typed text
    // writes it) by its digits too: as a float it took the neighbours.
    {"V = '12345678901234567.89'", "b"},
    {"V <> '12345678901234567.89'", "a,c,d,e,f,g"},
    {"V < '12345678901234567.89'", "a,d,g"},
    {"V = '999999999999999999999999999999999999.99'", "f"},
    {"V + 0.01 = '12345678901234567.90'", "b"},
    // Values a double keeps compare as before.
    {"V = 1.5", "g"},
    {"V > 1.4999 AND V < 1.5001", "g"},
};

// The name a parameterised test takes for its where mode.
inline std::string WhereModeName(const ::testing::TestParamInfo<TDsWhereMode>& Info) {
    return Info.param == wmWhereAll ? "WhereAll" : "WhereKeyOnly";
}

class ExactValues {
    // The message of what Action raises; "no error" when it raises nothing.
    template <typename F>
    static std::string ErrorText(F&& Action) {
        try {
            Action();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

public:
    explicit ExactValues(TDsConnection& Connection, std::string Prefix = "QV_EXACT")
        : FConnection(Connection), FPrefix(std::move(Prefix)) {}

    void Run(const std::string& SQL) {
        FConnection.GetDbcConnection()->CreateStatement()->ExecuteUpdate(SQL);
    }
    // The first column of the first row as text, as the server sends it
    // (a forward-only reader keeps no row of its own).
    std::string Plain(const std::string& SQL) {
        IDsStatementPtr statement = FConnection.GetDbcConnection()->CreateStatement();
        statement->SetResultSetType(rtForwardOnly);
        IDsResultSetPtr rows = statement->ExecuteQuery(SQL);
        const std::string text = rows->Next() ? rows->GetString(1) : "<no row>";
        rows->Close();
        statement->Close();
        return text;
    }
    // A table of its own for each check and case, so that no metadata of
    // another case is reused.
    std::string NewTable(const std::string& Columns) {
        const std::string name = FPrefix + "_" + std::to_string(++FTables);
        try {
            Run("DROP TABLE " + name);
        } catch (const std::exception&) {
            // Not there.
        }
        Run("CREATE TABLE " + name + " (" + Columns + ")");
        return name;
    }

    // Query reads SQL on this connection and finds its rows for an update
    // by Where.
    void Prepare(TDsQuery& Query, TDsWhereMode Where, const std::string& SQL) {
        Query.SetConnection(&FConnection);
        Query.SetWhereMode(Where);
        Query.GetSQL()->SetText(SQL);
    }

    // Editing another column of the row leaves the value as it was, also
    // when the post writes every column.
    void CheckUntouched(const std::vector<TExactValueCase>& Cases, TDsWhereMode Where,
                        TDsUpdateMode Update = umUpdateChanged) {
        for (const TExactValueCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Literal);
            const std::string table =
                NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type +
                         ", N VARCHAR(10)");
            Run("INSERT INTO " + table + " (ID, V, N) VALUES (1, " + c.Literal + ", 'a')");
            ASSERT_EQ(Plain("SELECT V FROM " + table), c.Text);
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT ID, V, N FROM " + table);
            query.SetUpdateMode(Update);
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            query.Post();
            query.Close();
            EXPECT_EQ(Plain("SELECT V FROM " + table), c.Text);
            EXPECT_EQ(Plain("SELECT N FROM " + table), "b");
        }
    }

    // A value of a column finer than a row keeps, changed through its field
    // (TSubMillisecondCase), as a column beside the key and as the key: the
    // post stores the value changed, keeping the microseconds it was read
    // with where the millisecond is left as it was, and the next edit of
    // the row finds it.
    void CheckSubMillisecondsKept(const std::vector<TSubMillisecondCase>& Cases, TDsWhereMode Where,
                                  TDsUpdateMode Update = umUpdateChanged, const std::string& Read = "V") {
        for (const TSubMillisecondCase& c : Cases) {
            for (const bool key : {false, true}) {
                SCOPED_TRACE(std::string(c.Type) + " " + c.Literal + (key ? " key" : ""));
                const std::string table =
                    NewTable(key ? std::string("V ") + c.Type + " NOT NULL PRIMARY KEY, N VARCHAR(10)"
                                 : std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type + ", N VARCHAR(10)");
                Run("INSERT INTO " + table + (key ? " (V, N)" : " (ID, V, N)") + " VALUES (" +
                    (key ? "" : "1, ") + c.Literal + ", 'a')");
                TDsQuery query(nullptr);
                Prepare(query, Where, std::string("SELECT ") + (key ? "" : "ID, ") + "V, N FROM " + table);
                query.SetUpdateMode(Update);
                query.Open();
                query.Edit();
                c.Change(query.FieldByName("V"));
                EXPECT_EQ(ErrorText([&] { query.Post(); }), "no error");
                EXPECT_EQ(Plain("SELECT " + Read + " FROM " + table), c.Stored);
                query.Edit();
                query.FieldByName("N")->SetAsString("b");
                EXPECT_EQ(ErrorText([&] { query.Post(); }), "no error");
                query.Close();
                EXPECT_EQ(Plain("SELECT N FROM " + table), "b");
                EXPECT_EQ(Plain("SELECT " + Read + " FROM " + table), c.Stored);
            }
        }
    }

    // A value given finer than its column keeps (TStoredRoundedCase), as
    // the key of a new row and as another column of it and of a row
    // already there: the next edits of both rows and the deletion of the
    // new one find their rows.
    void CheckStoredRounded(const std::vector<TStoredRoundedCase>& Cases, TDsWhereMode Where) {
        for (const TStoredRoundedCase& c : Cases) {
            SCOPED_TRACE(c.Type);
            const std::string table = NewTable(std::string("K ") + c.Type + " NOT NULL PRIMARY KEY, T " + c.Type +
                                               c.Nullable + ", N VARCHAR(10)");
            Run("INSERT INTO " + table + " (K, T, N) VALUES (" + c.Before + ", NULL, 'before')");
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT K, T, N FROM " + table + " ORDER BY K");
            query.Open();
            query.Append();
            c.Set(query.FieldByName("K"));
            c.Set(query.FieldByName("T"));
            query.FieldByName("N")->SetAsString("new");
            ASSERT_EQ(ErrorText([&] { query.Post(); }), "no error");
            query.First();
            query.Edit();
            c.Set(query.FieldByName("T"));
            ASSERT_EQ(ErrorText([&] { query.Post(); }), "no error");
            for (const bool first : {true, false}) {
                if (first)
                    query.First();
                else
                    query.Last();
                query.Edit();
                query.FieldByName("N")->SetAsString(first ? "first" : "last");
                EXPECT_EQ(ErrorText([&] { query.Post(); }), "no error");
            }
            EXPECT_EQ(Plain("SELECT COUNT(*) FROM " + table + " WHERE T = " + c.Stored + " AND N IN ('first', 'last')"),
                      "2");
            EXPECT_EQ(ErrorText([&] { query.Delete(); }), "no error");
            EXPECT_EQ(Plain("SELECT COUNT(*) FROM " + table), "1");
        }
    }

    // A row of every column at the edge of its type, in a table of a key
    // and of none: an edit of one other column N, posted at once or as a
    // cached update, writing what changed or every column, leaves each of
    // them as stored, read back by its Read expression; N is written.
    void CheckEdgeRowUntouched(const std::vector<TEdgeColumn>& Columns, TDsWhereMode Where) {
        for (const bool keyed : {true, false})
        for (const bool cached : {false, true})
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(std::string(keyed ? "key" : "no key") + (cached ? ", cached" : "") +
                         (update == umUpdateAll ? ", writing all" : ""));
            std::string columns = keyed ? "ID INTEGER NOT NULL PRIMARY KEY" : "ID INTEGER";
            std::string names = "ID", literals = "1";
            for (const TEdgeColumn& c : Columns) {
                columns += std::string(", ") + c.Name + " " + c.Type;
                names += std::string(", ") + c.Name;
                literals += std::string(", ") + c.Literal;
            }
            const std::string table = NewTable(columns + ", N VARCHAR(10)");
            Run("INSERT INTO " + table + " (" + names + ", N) VALUES (" + literals + ", 'a')");
            const auto stored = [&] {
                std::string row;
                for (const TEdgeColumn& c : Columns)
                    row += std::string(c.Name) + "=" + Plain(std::string("SELECT ") + c.Read + " FROM " + table) +
                           "\n";
                return row;
            };
            const std::string before = stored();
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT " + names + ", N FROM " + table);
            query.SetUpdateMode(update);
            query.SetCachedUpdates(cached);
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_EQ(ErrorText([&] {
                          query.Post();
                          if (cached) query.SetCachedUpdates(false);
                      }),
                      "no error");
            query.Close();
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(Plain("SELECT N FROM " + table), "b");
        }
    }

    // A text given to the value's field reaches the server as given; the
    // field still shows the nearest double.
    void CheckTyped(const std::vector<TTypedValueCase>& Cases, TDsWhereMode Where) {
        for (const TTypedValueCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Given);
            const std::string table =
                NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type +
                         ", N VARCHAR(10)");
            Run("INSERT INTO " + table + " (ID, V, N) VALUES (1, 0, 'a')");
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT ID, V, N FROM " + table);
            query.Open();
            query.Edit();
            TField* field = query.FieldByName("V");
            // Typed as a user types it, with the format's decimal point.
            std::string typed = c.Given;
            for (char& ch : typed)
                if (ch == '.') ch = FormatSettings().DecimalSeparator;
            field->SetAsString(typed);
            EXPECT_EQ(field->GetAsFloat(), std::stod(c.Given));
            query.Post();
            // Another edit of the same row finds it by the value just posted.
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            query.Post();
            query.Close();
            EXPECT_EQ(Plain("SELECT V FROM " + table), c.Text);
            EXPECT_EQ(Plain("SELECT N FROM " + table), "b");
        }
    }

    // A value read by a field goes whole through the field's Value: copied
    // to another field of the row as SetValue(GetValue()), given to a new
    // row as SetAsVariant, and set as a statement's parameter, it is stored
    // as read; the Value shows every digit (as a double where its kind holds
    // none of them).
    void CheckCopiedThroughValue(const std::vector<TValueCopyCase>& Cases, TDsWhereMode Where) {
        for (const TValueCopyCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Literal);
            const std::string table = NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, S ") + c.Type +
                                               ", D " + c.Type + ", P " + c.Type);
            Run("INSERT INTO " + table + " (ID, S) VALUES (1, " + c.Literal + ")");
            const auto read = [&](const char* Column, int Id) {
                return Plain(std::string("SELECT ") + Column + " + 0 FROM " + table +
                             " WHERE ID = " + std::to_string(Id));
            };
            ASSERT_EQ(read("S", 1), c.Text);
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT ID, S, D FROM " + table + " ORDER BY ID");
            query.Open();
            const Variant value = query.FieldByName("S")->GetValue();
            EXPECT_EQ(value.VarType(), c.Kind);
            std::string shown = c.Kind == varDouble ? FloatToStr(value.ToDouble()) : c.Text;
            for (char& ch : shown)
                if (ch == '.') ch = FormatSettings().DecimalSeparator;
            EXPECT_EQ(value.ToString(), shown);
            // A lookup gives the value as the field does, every digit.
            const Variant looked = query.Lookup("ID", Variant(1), "S");
            EXPECT_EQ(looked.ToString(), shown);
            EXPECT_EQ(looked.WideDecimalDigits(), value.WideDecimalDigits());
            try {
                query.Edit();
                query.FieldByName("D")->SetValue(query.FieldByName("S")->GetValue());
                query.Post();
                query.Append();
                query.FieldByName("ID")->SetAsInteger(2);
                query.FieldByName("S")->SetAsVariant(value);
                query.Post();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                query.Cancel();
            }
            query.Close();
            EXPECT_EQ(read("D", 1), c.Text);
            EXPECT_EQ(read("S", 2), c.Text);

            TDsQuery update(nullptr);
            update.SetConnection(&FConnection);
            update.GetSQL()->SetText("UPDATE " + table + " SET P = :V WHERE ID = 1");
            update.GetParams()->ParamByName("V")->SetValue(value);
            try {
                update.ExecuteSQL();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            EXPECT_EQ(read("P", 1), c.Text);
        }
    }

    // The Values of the two keys of a pair, read from their rows, differ,
    // and each finds its own row by Locate and Lookup.
    void CheckLocatedByValue(const std::vector<TKeyPairCase>& Cases, TDsWhereMode Where) {
        for (const TKeyPairCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Upper);
            const std::string table = KeyPairTable(c);
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT K, N FROM " + table + " ORDER BY K");
            query.Open();
            const Variant lower = query.FieldByName("K")->GetValue();
            query.Next();
            const Variant upper = query.FieldByName("K")->GetValue();
            EXPECT_FALSE(lower == upper);
            for (const auto& [key, name] : {std::pair(upper, "upper"), std::pair(lower, "lower")}) {
                EXPECT_TRUE(query.Locate("K", key, TLocateOptions{})) << name;
                EXPECT_EQ(query.FieldByName("N")->GetAsString(), name) << "Locate";
                EXPECT_EQ(query.Lookup("K", key, "N").ToString(), name) << "Lookup";
            }
        }
    }

    // Query's fields made persistent from the columns it reads, and an
    // integer field Name calculated beside them (by Query's OnCalcFields).
    static TIntegerField* AddCalculatedField(TDsQuery& Query, const std::string& Name) {
        TFieldDefs& defs = *Query.GetFieldDefs();
        defs.Update();
        for (int i = 0; i < defs.GetCount(); ++i) defs.GetItem(i)->CreateField(&Query);
        auto* field = new TIntegerField(&Query);
        field->SetFieldName(Name);
        field->SetFieldKind(fkCalculated);
        field->SetDataSet(&Query);
        return field;
    }

    // Each key of a pair, given as its text and as the Value read from its
    // row, is found by Locate and Lookup beside a calculated field that
    // holds the same value on both rows, in either order of the keys.
    void CheckFoundBesideCalculated(const std::vector<TKeyPairCase>& Cases, TDsWhereMode Where) {
        for (const TKeyPairCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Upper);
            const std::string table = KeyPairTable(c);
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT K, N FROM " + table + " ORDER BY K");
            TIntegerField* same = AddCalculatedField(query, "SAME");
            query.OnCalcFields = [same](TDataSet*) { same->SetAsInteger(1); };
            query.Open();
            const Variant lowerValue = query.FieldByName("K")->GetValue();
            query.Last();
            const Variant upperValue = query.FieldByName("K")->GetValue();
            const struct {
                Variant Key;
                const char* Name;
            } keys[] = {{Variant(c.Upper), "upper"}, {Variant(c.Lower), "lower"},
                        {upperValue, "upper"}, {lowerValue, "lower"}};
            for (const auto& k : keys) {
                SCOPED_TRACE(std::string(k.Name) + " " + VarToStr(k.Key));
                query.First();
                EXPECT_TRUE(query.Locate("K;SAME", Variant::ArrayOf({k.Key, Variant(1)}), TLocateOptions{}));
                EXPECT_EQ(query.FieldByName("N")->GetAsString(), k.Name) << "Locate";
                EXPECT_EQ(query.Lookup("SAME;K", Variant::ArrayOf({Variant(1), k.Key}), "N").ToString(), k.Name)
                    << "Lookup";
            }
        }
    }

    // A table of the pair's two keys, in rows named "lower" and "upper".
    std::string KeyPairTable(const TKeyPairCase& Case) {
        const std::string table = NewTable(std::string("K ") + Case.Type + " NOT NULL PRIMARY KEY, N VARCHAR(10)");
        Run("INSERT INTO " + table + " (K, N) VALUES (" + Case.Lower + ", 'lower')");
        Run("INSERT INTO " + table + " (K, N) VALUES (" + Case.Upper + ", 'upper')");
        return table;
    }

    // An edit of the row holding the upper key changes that row alone.
    void CheckKeys(const std::vector<TKeyPairCase>& Cases, TDsWhereMode Where) {
        for (const TKeyPairCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Upper);
            const std::string table = KeyPairTable(c);
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT K, N FROM " + table + " ORDER BY K");
            query.Open();
            query.Next();
            ASSERT_EQ(query.FieldByName("N")->GetAsString(), "upper");
            query.Edit();
            query.FieldByName("N")->SetAsString("edited");
            query.Post();
            query.Close();
            EXPECT_EQ(Plain("SELECT N FROM " + table + " WHERE K = " + c.Lower), "lower");
            EXPECT_EQ(Plain("SELECT N FROM " + table + " WHERE K = " + c.Upper), "edited");
            EXPECT_EQ(Plain("SELECT COUNT(*) FROM " + table), "2");
        }
    }

    // Each of two rows' values copied, as the field reads it (a date as a
    // date, any other as its text), into the other row's field:
    // onto the lower row by a post, then onto the upper row by cached
    // updates. Each reaches the server as the row it came from holds it, in
    // the row it was meant for alone; an edit of another column then finds
    // the row by the value posted, and a refresh reads both as posted.
    void CheckCopied(const std::vector<TKeyPairCase>& Cases, TDsWhereMode Where) {
        for (const TKeyPairCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Lower + " " + c.Upper);
            const std::string table =
                NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type + ", N VARCHAR(10)");
            Run("INSERT INTO " + table + " (ID, V, N) VALUES (1, " + c.Lower + ", 'a')");
            Run("INSERT INTO " + table + " (ID, V, N) VALUES (2, " + c.Upper + ", 'b')");
            const auto held = [&](int Id) {
                return Plain("SELECT V FROM " + table + " WHERE ID = " + std::to_string(Id)) + "|" +
                       Plain("SELECT N FROM " + table + " WHERE ID = " + std::to_string(Id));
            };
            const std::string lower = Plain("SELECT V FROM " + table + " WHERE ID = 1");
            const std::string upper = Plain("SELECT V FROM " + table + " WHERE ID = 2");
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT ID, V, N FROM " + table + " ORDER BY ID");
            try {
                CopyOver(query, held, lower, upper);
            } catch (const std::exception& E) {
                ADD_FAILURE() << E.what();
            }
        }
    }

    template <typename Held>
    static void CopyOver(TDsQuery& query, const Held& held, const std::string& lower,
                         const std::string& upper) {
        query.Open();
        TField* field = query.FieldByName("V");
        const bool date = dynamic_cast<TDateTimeField*>(field) != nullptr;
        const auto read = [&] {
            return date ? Variant::FromDate(field->GetAsDateTime()) : Variant(field->GetAsString());
        };
        const Variant lowerValue = read();
        const std::string lowerShown = field->GetAsString();
        query.Next();
        const Variant upperValue = read();
        const std::string upperShown = field->GetAsString();
        query.First();
        query.Edit();
        field->SetValue(upperValue);
        query.Post();
        EXPECT_EQ(held(1), upper + "|a");
        EXPECT_EQ(held(2), upper + "|b");
        query.Edit();
        query.FieldByName("N")->SetAsString("c");
        query.Post();
        EXPECT_EQ(held(1), upper + "|c");
        query.SetCachedUpdates(true);
        query.Next();
        query.Edit();
        field->SetValue(lowerValue);
        query.Post();
        query.SetCachedUpdates(false);
        EXPECT_EQ(held(1), upper + "|c");
        EXPECT_EQ(held(2), lower + "|b");
        query.Refresh();
        query.First();
        EXPECT_EQ(field->GetAsString(), upperShown);
        query.Next();
        EXPECT_EQ(field->GetAsString(), lowerShown);
    }

    // Two rows told apart by their values of one type alone, next to each
    // other: as the table's key, and in a table of no key, where every
    // column finds the row. An edit of the upper row, posted writing every
    // column, and its deletion reach that row alone, the value staying as
    // stored; then an edit of the lower row finds it. Values closer than a
    // row keeps them apart are refused instead, and neither row changes. A
    // case's Lower of "NULL" is tried in the table of no key only.
    void CheckNeighbours(const std::vector<TNeighbourCase>& Cases, TDsWhereMode Where) {
        for (const TNeighbourCase& c : Cases) {
            for (const bool keyed : {true, false}) {
                if (keyed && std::string(c.Lower) == "NULL") continue;
                SCOPED_TRACE(std::string(c.Type) + " " + c.Upper + (keyed ? " key" : " no key"));
                const std::string table = NewTable(std::string("K ") + c.Type +
                                                   (keyed ? " NOT NULL PRIMARY KEY" : "") + ", N VARCHAR(10)");
                Run("INSERT INTO " + table + " (K, N) VALUES (" + c.Lower + ", 'a')");
                Run("INSERT INTO " + table + " (K, N) VALUES (" + c.Upper + ", 'a')");
                const std::string lower = std::string(c.Lower) == "NULL" ? "K IS NULL" : "K = " + std::string(c.Lower);
                const std::string upper = "K = " + std::string(c.Upper);
                const auto count = [&](const std::string& Condition) {
                    return Plain("SELECT COUNT(*) FROM " + table + " WHERE " + Condition);
                };
                TDsQuery query(nullptr);
                // A null first, as not every server sorts it so.
                Prepare(query, Where,
                        "SELECT K, N FROM " + table + " ORDER BY CASE WHEN K IS NULL THEN 0 ELSE 1 END, K");
                query.SetUpdateMode(umUpdateAll);
                query.Open();
                query.Last();
                query.Edit();
                query.FieldByName("N")->SetAsString("edited");
                if (c.Refused) {
                    EXPECT_THROW(query.Post(), std::exception);
                    query.Cancel();
                    EXPECT_THROW(query.Delete(), std::exception);
                    EXPECT_EQ(count(upper + " AND N = 'a'") + count(lower + " AND N = 'a'"), "11");
                    continue;
                }
                try {
                    query.Post();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    query.Cancel();
                    continue;
                }
                EXPECT_EQ(count(upper + " AND N = 'edited'"), "1");
                EXPECT_EQ(count(lower + " AND N = 'a'"), "1");
                query.Delete();
                EXPECT_EQ(count("1 = 1"), "1");
                EXPECT_EQ(count(lower + " AND N = 'a'"), "1");
                query.First();
                query.Edit();
                query.FieldByName("N")->SetAsString("edited");
                query.Post();
                query.Close();
                EXPECT_EQ(count(lower + " AND N = 'edited'"), "1");
            }
        }
    }

    // Two rows of a table of no key told apart by their texts alone: an
    // edit of another column of the row of Shown, an edit of its text and
    // its deletion each reach that row alone, never the row of Other too;
    // or, for a Refused case, each is refused and neither row changes. The
    // rows are told apart afterwards by a column the query does not read.
    void CheckLooseTexts(const std::vector<TLooseTextCase>& Cases, TDsWhereMode Where) {
        const char* const actions[] = {"edit of another column", "edit of the text", "deletion"};
        for (const TLooseTextCase& c : Cases) {
            for (int action = 0; action < 3; ++action) {
                SCOPED_TRACE(std::string(c.Type) + " " + c.Shown + " beside " + c.Other + ", " +
                             actions[action]);
                const std::string table = NewTable(std::string("L INTEGER, K ") + c.Type + ", N VARCHAR(10)");
                Run("INSERT INTO " + table + " (L, K, N) VALUES (1, " + c.Other + ", 'a')");
                Run("INSERT INTO " + table + " (L, K, N) VALUES (2, " + c.Shown + ", 'a')");
                const auto count = [&](const std::string& Condition) {
                    return Plain("SELECT COUNT(*) FROM " + table + " WHERE " + Condition);
                };
                TDsQuery query(nullptr);
                Prepare(query, Where, "SELECT K, N FROM " + table + " ORDER BY L");
                query.Open();
                query.Last();
                const auto act = [&] {
                    if (action == 2) return query.Delete();
                    query.Edit();
                    query.FieldByName(action == 0 ? "N" : "K")->SetAsString("z");
                    query.Post();
                };
                if (c.Refused) {
                    EXPECT_THROW(act(), std::exception);
                    query.Cancel();
                    EXPECT_EQ(count("N = 'a' AND K <> 'z'"), "2");
                    continue;
                }
                act();
                query.Close();
                EXPECT_EQ(count("L = 1 AND N = 'a' AND K <> 'z'"), "1");
                EXPECT_EQ(count(action == 2 ? "L = 2" : "L = 2 AND (N = 'z' OR K = 'z')"),
                          action == 2 ? "0" : "1");
            }
        }
    }

    // A table of no key holding two rows alike in every column, beside a
    // third: an edit of the first and its deletion change one row alone,
    // never its twin too; as cached updates, an edit (or a deletion) of
    // each twin changes each once. Where Refused, the server has no way to
    // single out one of them: each is refused and nothing changes. K is of
    // KeyType: a text type holds the texts '1' and '2' (quoted).
    void CheckRowsAlike(TDsWhereMode Where, bool Refused = false, const std::string& KeyType = "INTEGER") {
        const bool text = KeyType != "INTEGER";
        const std::string one = text ? "'1'" : "1", two = text ? "'2'" : "2";
        for (const bool cached : {false, true}) {
            for (const bool deleting : {false, true}) {
                SCOPED_TRACE(KeyType + (cached ? " cached " : " ") + (deleting ? "deletion" : "edit"));
                const std::string table = NewTable("K " + KeyType + ", N INTEGER");
                for (const std::string& key : {one, one, two})
                    Run("INSERT INTO " + table + " (K, N) VALUES (" + key + ", 5)");
                const auto stored = [&] {
                    std::string rows;
                    for (const std::string& row : {"K = " + one + " AND N = 5", "K = " + one + " AND N = 8",
                                                  "K = " + one + " AND N = 9", "K = " + two})
                        rows += Plain("SELECT COUNT(*) FROM " + table + " WHERE " + row);
                    return rows;
                };
                TDsQuery query(nullptr);
                Prepare(query, Where, "SELECT K, N FROM " + table + " ORDER BY K");
                query.SetCachedUpdates(cached);
                query.Open();
                const auto act = [&](int Value) {
                    if (deleting) return query.Delete();
                    query.Edit();
                    query.FieldByName("N")->SetAsInteger(Value);
                    query.Post();
                    query.Next();
                };
                if (Refused) {
                    const std::string error = ErrorText([&] {
                        act(8);
                        if (cached) query.SetCachedUpdates(false);
                    });
                    EXPECT_NE(error.find("The row cannot be found alone"), std::string::npos) << error;
                    if (!cached) query.Cancel();
                    EXPECT_EQ(stored(), "2001");
                    continue;
                }
                act(8);
                if (cached) {
                    act(9);
                    query.SetCachedUpdates(false);
                }
                query.Close();
                if (deleting)
                    EXPECT_EQ(stored(), cached ? "0001" : "1001");
                else
                    EXPECT_EQ(stored(), cached ? "0111" : "1101");
            }
        }
    }

    // Each key of a pair, given as its text, is found by Locate and Lookup,
    // a descending sort puts the upper one first, and a Refresh comes back
    // to it; then, with cached updates,
    // an edit of the upper row and a deletion of the lower one, posted
    // together, reach exactly their rows.
    void CheckFoundByKey(const std::vector<TKeyPairCase>& Cases, TDsWhereMode Where) {
        for (const TKeyPairCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Upper);
            const std::string table = KeyPairTable(c);
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT K, N FROM " + table + " ORDER BY K");
            query.SetCachedUpdates(true);
            query.Open();
            for (const auto& [key, name] : {std::pair(c.Upper, "upper"), std::pair(c.Lower, "lower")}) {
                EXPECT_TRUE(query.Locate("K", Variant(key), TLocateOptions{})) << key;
                EXPECT_EQ(query.FieldByName("N")->GetAsString(), name) << "Locate " << key;
                EXPECT_EQ(query.Lookup("K", Variant(key), "N").ToString(), name) << "Lookup " << key;
            }
            query.SetSortedFields("K DESC");
            query.First();
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), "upper") << "sorted";
            query.SetSortedFields("");
            query.Last();
            query.Refresh();
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), "upper");
            query.Edit();
            query.FieldByName("N")->SetAsString("edited");
            query.Post();
            query.First();
            ASSERT_EQ(query.FieldByName("N")->GetAsString(), "lower");
            query.Delete();
            query.SetCachedUpdates(false);
            query.Close();
            EXPECT_EQ(Plain("SELECT N FROM " + table + " WHERE K = " + c.Upper), "edited");
            EXPECT_EQ(Plain("SELECT COUNT(*) FROM " + table), "1");
        }
    }

    // Texts as long as their columns in characters of up to four bytes read
    // whole, stay as they are when another column is edited, and are
    // written whole; an empty text stays empty beside a null.
    // VarcharOf4 and CharOf2 are the server's types of 4 and 2 characters.
    void CheckFullTexts(const std::string& VarcharOf4, const std::string& CharOf2, TDsWhereMode Where) {
        const std::string table = NewTable("ID INTEGER NOT NULL PRIMARY KEY, T " + VarcharOf4 +
                                           ", C " + CharOf2 + ", E " + VarcharOf4 + ", N VARCHAR(10)");
        Run("INSERT INTO " + table + " (ID, T, C, E, N) VALUES (1, '😀çã😀', '😀é', '', 'a')");
        Run("INSERT INTO " + table + " (ID, T, C, E, N) VALUES (2, 'ab', 'x', NULL, 'b')");
        TDsQuery query(nullptr);
        Prepare(query, Where, "SELECT ID, T, C, E, N FROM " + table + " ORDER BY ID");
        query.Open();
        EXPECT_EQ(query.FieldByName("T")->GetAsString(), "😀çã😀");
        EXPECT_EQ(query.FieldByName("C")->GetAsString(), "😀é");
        EXPECT_FALSE(query.FieldByName("E")->IsNull());
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        query.Post();
        query.Edit();
        query.FieldByName("T")->SetAsString("🙂🙃😉😊");
        query.Post();
        query.Next();
        EXPECT_TRUE(query.FieldByName("E")->IsNull());
        query.Edit();
        query.FieldByName("C")->SetAsString("🙂🙃");
        query.FieldByName("E")->SetAsString("");
        query.Post();
        query.Close();
        EXPECT_EQ(Plain("SELECT T FROM " + table + " WHERE ID = 1"), "🙂🙃😉😊");
        EXPECT_EQ(Plain("SELECT N FROM " + table + " WHERE ID = 1"), "edited");
        EXPECT_EQ(Plain("SELECT C FROM " + table + " WHERE ID = 2"), "🙂🙃");
        EXPECT_EQ(Plain("SELECT COUNT(*) FROM " + table + " WHERE E = '' AND ID = 2"), "1");
    }

    // A column the server computes from N (Generated, named G; its length
    // in characters) takes no value of a post: a new row and an edit leave
    // it out and store N, and the field is read only. A value given to it
    // (its field made writable by the program) is refused with a message
    // naming the column, for a new row and an edit, and nothing changes;
    // it was left out and the post told success. Where the driver reads
    // it back, the field shows what the server made after each post. Key
    // declares the column ID (a primary key, or no key at all); where
    // KeyMade, the server numbers a new row and the first is given no ID.
    void CheckServerMadeColumn(const std::string& Generated, TDsWhereMode Where, bool ReadsBack,
                               const std::string& Key = "ID INTEGER NOT NULL PRIMARY KEY",
                               bool KeyMade = false) {
        const std::string table = NewTable(Key + ", N VARCHAR(10), G " + Generated);
        const auto stored = [&] {
            return Plain("SELECT COUNT(*) FROM " + table) + ":" +
                   Plain("SELECT N FROM " + table + " WHERE ID = 1") + ":" +
                   Plain("SELECT G FROM " + table + " WHERE ID = 1");
        };
        TDsQuery query(nullptr);
        Prepare(query, Where, "SELECT ID, N, G FROM " + table + " ORDER BY ID");
        query.Open();
        TField* made = query.FieldByName("G");
        EXPECT_TRUE(made->GetReadOnly());
        query.Append();
        if (!KeyMade) query.FieldByName("ID")->SetAsInteger(1);
        query.FieldByName("N")->SetAsString("new");
        query.Post();
        EXPECT_EQ(query.FieldByName("ID")->GetAsString(), "1");
        if (ReadsBack) {
            EXPECT_EQ(made->GetAsString(), "3");
        }
        EXPECT_EQ(stored(), "1:new:3");
        // Each edit finds the row, by every column too: by the value the
        // server made, or without it where it is not read back.
        const std::vector<std::string> edits = {"edited", "again"};
        for (const std::string& n : edits) {
            query.Edit();
            query.FieldByName("N")->SetAsString(n);
            query.Post();
            if (ReadsBack) {
                EXPECT_EQ(made->GetAsString(), std::to_string(n.size()));
            }
        }
        const std::string before = stored();
        EXPECT_EQ(before, "1:" + edits.back() + ":" + std::to_string(edits.back().size()));
        made->SetReadOnly(false);
        const std::string refusal = Format("The value of %s cannot be written", "G");
        const auto given = [&] {
            made->SetAsString("7");
            query.Post();
        };
        query.Edit();
        const std::string edited = ErrorText([&] { given(); });
        query.Cancel();
        query.Append();
        query.FieldByName("ID")->SetAsInteger(2);
        query.FieldByName("N")->SetAsString("given");
        const std::string added = ErrorText([&] { given(); });
        query.Cancel();
        for (const std::string& error : {edited, added})
            EXPECT_EQ(error.rfind(refusal, 0), 0u) << error;
        EXPECT_EQ(stored(), before);
        query.Close();
    }

    // Cached updates are applied all or nothing: a row the server refuses
    // leaves every row as it was and every change pending, and a second
    // apply once it is fixed writes them all. A transaction of the
    // connection rolled back leaves nothing of a post either. The
    // connection starts in auto-commit.
    // Transactions are asked for by an isolation level: without one the
    // drivers leave every statement to the server's own commit.
    void CheckAllOrNothing(TDsTransactIsolationLevel Level) {
        const std::string table = NewTable("ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(10) NOT NULL UNIQUE");
        for (const char* row : {"1, 'a'", "2, 'b'", "3, 'c'"})
            Run("INSERT INTO " + table + " (ID, N) VALUES (" + row + ")");
        // The table is stored before the level is set: some drivers hold
        // every statement in a transaction at a level.
        const TDsTransactIsolationLevel before = FConnection.GetTransactIsolationLevel();
        FConnection.SetTransactIsolationLevel(Level);
        const auto stored = [&] {
            std::string names;
            for (const char* id : {"1", "2", "3"})
                names += Plain("SELECT N FROM " + table + " WHERE ID = " + id);
            return names;
        };
        TDsQuery query(nullptr);
        Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table + " ORDER BY ID");
        query.SetCachedUpdates(true);
        query.Open();
        const auto name = [&](const char* Value) {
            query.Edit();
            query.FieldByName("N")->SetAsString(Value);
            query.Post();
            query.Next();
        };
        name("x");
        name("c");  // held by the third row until its change is stored
        name("z");
        EXPECT_THROW(query.SetCachedUpdates(false), std::exception);
        EXPECT_TRUE(query.GetCachedUpdates());
        EXPECT_EQ(stored(), "abc");
        query.First();
        query.Next();
        name("y");
        query.SetCachedUpdates(false);
        EXPECT_EQ(stored(), "xyz");

        FConnection.StartTransaction();
        query.First();
        name("p");
        FConnection.Rollback();
        query.Close();
        EXPECT_EQ(stored(), "xyz");
        EXPECT_TRUE(FConnection.GetAutoCommit());
        FConnection.SetTransactIsolationLevel(before);
    }

    // A text or blob column of each of Types (one that takes no null, and
    // one that does) set to the empty value in an edit and in a new row holds
    // the empty value, not null, as the row shows it after the Post; a Clear
    // stores null where the column takes it.
    void CheckEmptyValueNotNull(const std::vector<std::string>& Types, TDsWhereMode Where) {
        for (const std::string& type : Types)
            for (const bool notNull : {true, false}) {
                SCOPED_TRACE(type + (notNull ? " NOT NULL" : ""));
                const std::string table = NewTable("ID INTEGER NOT NULL PRIMARY KEY, V " + type +
                                                   (notNull ? " NOT NULL" : ""));
                Run("INSERT INTO " + table + " (ID, V) VALUES (1, 'abc')");
                // "null", or the value's length.
                const auto stored = [&](int Id) {
                    return Plain("SELECT CASE WHEN V IS NULL THEN 'null' ELSE CONCAT('length ', LENGTH(V)) END "
                                 "FROM " + table + " WHERE ID = " + std::to_string(Id));
                };
                TDsQuery query(nullptr);
                Prepare(query, Where, "SELECT ID, V FROM " + table + " ORDER BY ID");
                query.Open();
                query.Edit();
                query.FieldByName("V")->SetAsString("");
                EXPECT_EQ(ErrorText([&] { query.Post(); }), "no error");
                EXPECT_FALSE(query.FieldByName("V")->IsNull());
                query.Append();
                query.FieldByName("ID")->SetAsInteger(2);
                query.FieldByName("V")->SetAsString("");
                EXPECT_EQ(ErrorText([&] { query.Post(); }), "no error");
                EXPECT_FALSE(query.FieldByName("V")->IsNull());
                EXPECT_EQ(stored(1), "length 0");
                EXPECT_EQ(stored(2), "length 0");
                if (notNull) continue;
                query.First();
                query.Edit();
                query.FieldByName("V")->Clear();
                query.Post();
                EXPECT_TRUE(query.FieldByName("V")->IsNull());
                EXPECT_EQ(stored(1), "null");
            }
    }

    // A text holding a zero byte is refused, never cut; the row keeps its value.
    void CheckZeroByteRefused(const std::string& TextType) {
        const std::string table =
            NewTable("ID INTEGER NOT NULL PRIMARY KEY, T " + TextType);
        Run("INSERT INTO " + table + " (ID, T) VALUES (1, 'old')");
        TDsQuery query(nullptr);
        query.SetConnection(&FConnection);
        query.GetSQL()->SetText("SELECT ID, T FROM " + table);
        query.Open();
        query.Edit();
        EXPECT_THROW(query.FieldByName("T")->SetAsString(std::string("a\0b", 3)), EDatabaseError);
        EXPECT_EQ(query.FieldByName("T")->GetAsString(), "old");
        query.Post();
        query.Close();
        EXPECT_EQ(Plain("SELECT T FROM " + table), "old");
    }

    // A value that is not a number, written over 1.5 beside an edit of
    // another column, and in a new row, is stored where the server holds one
    // (and a number written over it again is stored too); elsewhere each post
    // is refused naming the column, and nothing is stored. The other row is
    // never touched. Read shows a row's value (by default as Plain reads it).
    void CheckNotANumber(const std::vector<TNotANumberCase>& Cases, TDsWhereMode Where,
                         const std::function<std::string(const std::string&, int)>& Read = {}) {
        for (const TNotANumberCase& c : Cases) {
            for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
                SCOPED_TRACE(std::string(c.Type) + (update == umUpdateAll ? " every column" : " changed columns"));
                const std::string table =
                    NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, MEASURE ") + c.Type + ", N VARCHAR(10)");
                Run("INSERT INTO " + table + " (ID, MEASURE, N) VALUES (1, 1.5, 'a')");
                Run("INSERT INTO " + table + " (ID, MEASURE, N) VALUES (2, 1.5, 'z')");
                const auto row = [&](int Id) {
                    const std::string where = " FROM " + table + " WHERE ID = " + std::to_string(Id);
                    return (Read ? Read(table, Id) : Plain("SELECT MEASURE" + where)) + " " +
                           Plain("SELECT N" + where);
                };
                ASSERT_EQ(row(1), std::string(c.Number) + " a");
                TDsQuery query(nullptr);
                Prepare(query, Where, "SELECT ID, MEASURE, N FROM " + table + " ORDER BY ID");
                query.SetUpdateMode(update);
                // The post's error message, empty when it succeeded; a
                // refused change is cancelled.
                const auto post = [&]() -> std::string {
                    try {
                        query.Post();
                        return {};
                    } catch (const std::exception& e) {
                        query.Cancel();
                        return e.what();
                    }
                };
                query.Open();
                query.Edit();
                query.FieldByName("MEASURE")->SetAsFloat(std::nan(""));
                query.FieldByName("N")->SetAsString("b");
                const std::string edited = post();
                query.Append();
                query.FieldByName("ID")->SetAsInteger(3);
                query.FieldByName("MEASURE")->SetAsFloat(std::nan(""));
                query.FieldByName("N")->SetAsString("n");
                const std::string appended = post();
                if (c.NaN) {
                    EXPECT_EQ(edited, "");
                    EXPECT_EQ(appended, "");
                    EXPECT_EQ(row(1), std::string(c.NaN) + " b");
                    EXPECT_EQ(row(3), std::string(c.NaN) + " n");
                    query.Close();
                    query.Open();
                    EXPECT_TRUE(std::isnan(query.FieldByName("MEASURE")->GetAsFloat()));
                    query.Edit();
                    query.FieldByName("MEASURE")->SetAsFloat(1.5);
                    EXPECT_EQ(post(), "");
                    EXPECT_EQ(row(1), std::string(c.Number) + " b");
                } else {
                    EXPECT_NE(UpperCase(edited).find("MEASURE"), std::string::npos) << edited;
                    EXPECT_NE(UpperCase(appended).find("MEASURE"), std::string::npos) << appended;
                    EXPECT_EQ(row(1), std::string(c.Number) + " a");
                    EXPECT_EQ(Plain("SELECT COUNT(*) FROM " + table), "2");
                }
                query.Close();
                EXPECT_EQ(row(2), std::string(c.Number) + " z");
            }
        }
    }

    // A key that is no value of its column (a fraction or a number beyond
    // 64 bits for an integer, a text that is no number) is found in no row,
    // by Locate nor by Lookup: converted, it was cut to a neighbour or read
    // as 0. The keys such a value may stand for find their rows.
    void CheckKeysOfNoValue(const std::string& IntegerType, const std::string& DecimalType) {
        const std::string table = NewTable("ID INTEGER NOT NULL PRIMARY KEY, K " + IntegerType + ", D " +
                                           DecimalType + ", N VARCHAR(10)");
        Run("INSERT INTO " + table + " (ID, K, D, N) VALUES (1, 0, 0, 'zero')");
        Run("INSERT INTO " + table + " (ID, K, D, N) VALUES (2, 1, 1, 'one')");
        Run("INSERT INTO " + table + " (ID, K, D, N) VALUES (3, 9223372036854775807, 1.5, 'max')");
        struct Case {
            const char* Field;
            Variant Key;
            const char* Name;  // nullptr: no row
        };
        const Case cases[] = {
            {"K", Variant("9223372036854775808"), nullptr}, {"K", Variant("-9223372036854775809"), nullptr},
            {"K", Variant("x"), nullptr},                   {"K", Variant(""), nullptr},
            {"K", Variant(1.5), nullptr},                   {"K", Variant(0.5), nullptr},
            {"K", Variant(1e19), nullptr},                  {"K", Variant("9223372036854775807"), "max"},
            {"K", Variant("1.0"), "one"},                   {"K", Variant(1.0), "one"},
            {"D", Variant("x"), nullptr},                   {"D", Variant(""), nullptr},
            {"D", Variant("1.5"), "max"},                   {"D", Variant("0"), "zero"},
        };
        TDsQuery query(nullptr);
        Prepare(query, wmWhereKeyOnly, "SELECT ID, K, D, N FROM " + table + " ORDER BY ID");
        query.Open();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Field) + " " + c.Key.ToString());
            query.Next();
            const std::string before = query.FieldByName("N")->GetAsString();
            const bool found = query.Locate(c.Field, c.Key, TLocateOptions{});
            EXPECT_EQ(found, c.Name != nullptr);
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), c.Name ? c.Name : before);
            const Variant looked = query.Lookup(c.Field, c.Key, "N");
            EXPECT_EQ(looked.IsNull() ? "null" : looked.ToString(), c.Name ? c.Name : "null");
        }
        query.Close();

        // A float key on a column of six decimals: a neighbour one digit
        // away is no match, a computed key still finds its row.
        const std::string fine = NewTable("ID INTEGER NOT NULL PRIMARY KEY, D DECIMAL(18,6), N VARCHAR(10)");
        Run("INSERT INTO " + fine + " (ID, D, N) VALUES (1, 0.000001, 'one')");
        Run("INSERT INTO " + fine + " (ID, D, N) VALUES (2, 0.000003, 'three')");
        Run("INSERT INTO " + fine + " (ID, D, N) VALUES (3, 0.3, 'tenths')");
        const Case floats[] = {
            {"D", Variant(0.000002), nullptr}, {"D", Variant(0.000004), nullptr},
            {"D", Variant(0.000001), "one"},   {"D", Variant(0.000003), "three"},
            {"D", Variant(0.1 + 0.2), "tenths"}, {"D", Variant(0.300002), nullptr},
        };
        Prepare(query, wmWhereKeyOnly, "SELECT ID, D, N FROM " + fine + " ORDER BY ID");
        query.Open();
        for (const Case& c : floats) {
            SCOPED_TRACE("DECIMAL(18,6) " + c.Key.ToString());
            query.First();
            EXPECT_EQ(query.Locate(c.Field, c.Key, TLocateOptions{}), c.Name != nullptr);
            const Variant looked = query.Lookup(c.Field, c.Key, "N");
            EXPECT_EQ(looked.IsNull() ? "null" : looked.ToString(), c.Name ? c.Name : "null");
        }
    }

    // Rows holding Values in a column V of Type, filtered by each case's
    // expression, show the rows it names.
    void CheckFiltered(const std::string& Type, const std::vector<TNamedValue>& Values,
                       const std::vector<TFilterCase>& Cases) {
        const std::string table = NewTable("ID INTEGER NOT NULL PRIMARY KEY, V " + Type + ", N VARCHAR(10)");
        int id = 0;
        for (const TNamedValue& v : Values) {
            const std::string key = std::to_string(++id);
            Run("INSERT INTO " + table + " (ID, V, N) VALUES (" + key + ", " + v.Literal + ", '" + v.Name + "')");
            ASSERT_EQ(Plain("SELECT V FROM " + table + " WHERE ID = " + key), v.Literal);
        }
        TDsQuery query(nullptr);
        Prepare(query, wmWhereKeyOnly, "SELECT ID, V, N FROM " + table + " ORDER BY ID");
        query.Open();
        query.SetFiltered(true);
        for (const TFilterCase& c : Cases) {
            query.SetFilter(c.Filter);
            std::string names;
            for (query.First(); !query.GetEof(); query.Next())
                names += (names.empty() ? "" : ",") + query.FieldByName("N")->GetAsString();
            EXPECT_EQ(names, c.Names) << c.Filter;
        }
    }

    // Moments before 1899-12-30 (where a date-time keeps the time of day
    // counting forward from the day's midnight) and at the calendar's
    // ends, in a column of Type: the dataset sorts them and a filter
    // compares them in time order.
    void CheckMomentsInTimeOrder(const std::string& Type) {
        const std::string table = NewTable("ID INTEGER NOT NULL PRIMARY KEY, V " + Type + ", N VARCHAR(10)");
        const TNamedValue rows[] = {
            {"'1799-12-31 18:00:00'", "c"}, {"'1899-12-29 18:00:00'", "f"}, {"'9999-12-31 23:59:59'", "h"},
            {"'1799-12-31 00:00:00'", "b"}, {"'1899-12-30 06:00:00'", "g"}, {"'1899-12-29 06:00:00'", "e"},
            {"'0001-01-01 12:00:00'", "a"}, {"'1800-01-01 00:00:00'", "d"},
        };
        int id = 0;
        for (const TNamedValue& row : rows)
            Run("INSERT INTO " + table + " (ID, V, N) VALUES (" + std::to_string(++id) + ", " + row.Literal +
                ", '" + row.Name + "')");
        TDsQuery query(nullptr);
        Prepare(query, wmWhereKeyOnly, "SELECT ID, V, N FROM " + table + " ORDER BY ID");
        query.Open();
        const auto names = [&] {
            std::string text;
            for (query.First(); !query.GetEof(); query.Next())
                text += (text.empty() ? "" : ",") + query.FieldByName("N")->GetAsString();
            return text;
        };
        query.SetSortedFields("V");
        EXPECT_EQ(names(), "a,b,c,d,e,f,g,h");
        query.SetSortedFields("V DESC");
        EXPECT_EQ(names(), "h,g,f,e,d,c,b,a");
        query.SetSortedFields("V");
        query.SetFiltered(true);
        const TFilterCase filters[] = {
            {"V < '1799-12-31'", "a"},
            {"V > '1799-12-31'", "c,d,e,f,g,h"},
            {"V >= '1899-12-29 12:00:00' AND V < '1899-12-30 12:00:00'", "f,g"},
            {"V < '1899-12-29 12:00:00' AND V > '1800-01-01'", "e"},
        };
        for (const TFilterCase& c : filters) {
            query.SetFilter(c.Filter);
            EXPECT_EQ(names(), c.Names) << c.Filter;
        }
    }

    // The day the date-time scale counts from, 1899-12-30, as a key date K
    // (DateType) and a time stamp T at its midnight (TimestampType), beside
    // a row of the next day. The statement's getters read it as 0 and not
    // null, forward only and from the rows a scrollable result caches; a
    // dataset's fields show it; an edit of another column, writing what
    // changed or every column, changes that row alone and leaves its dates
    // as stored. A time stamp typed as that day is stored so, read back so
    // and finds its row. Midnight is the time of day as the server writes
    // a time stamp's text, DateMidnight as it writes a date's.
    void CheckDayZero(const std::string& DateType, const std::string& TimestampType, TDsWhereMode Where,
                      const std::string& Midnight = " 00:00:00", const std::string& DateMidnight = "") {
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(update == umUpdateAll ? "writing every column" : "writing what changed");
            const std::string table =
                NewTable("K " + DateType + " NOT NULL PRIMARY KEY, T " + TimestampType + ", N VARCHAR(10)");
            const std::string zero = "1899-12-30" + Midnight, next = "1899-12-31" + Midnight;
            const std::string zeroDay = "1899-12-30" + DateMidnight, nextDay = "1899-12-31" + DateMidnight;
            Run("INSERT INTO " + table + " (K, T, N) VALUES ('" + zeroDay + "', '" + zero + "', 'zero')");
            Run("INSERT INTO " + table + " (K, T, N) VALUES ('" + nextDay + "', '" + next + "', 'next')");
            for (const TDsResultSetType type : {rtForwardOnly, rtScrollInsensitive}) {
                SCOPED_TRACE(type == rtForwardOnly ? "forward only" : "cached rows");
                IDsStatementPtr statement = FConnection.GetDbcConnection()->CreateStatement();
                statement->SetResultSetType(type);
                IDsResultSetPtr rows = statement->ExecuteQuery("SELECT K, T FROM " + table + " ORDER BY K");
                for (const TDateTime day : {0.0, 1.0}) {
                    ASSERT_TRUE(rows->Next());
                    EXPECT_FALSE(rows->IsNull(1));
                    EXPECT_EQ(rows->GetDate(1), day);
                    EXPECT_FALSE(rows->WasNull());
                    EXPECT_FALSE(rows->IsNull(2));
                    EXPECT_EQ(rows->GetTimestamp(2), day);
                    EXPECT_FALSE(rows->WasNull());
                }
                rows->Close();
                statement->Close();
            }
            // N of the row holding K and T as given, "<no row>" for none.
            const auto name = [&](const std::string& K, const std::string& T) {
                return Plain("SELECT N FROM " + table + " WHERE K = '" + K + "' AND T = '" + T + "'");
            };
            TDsQuery query(nullptr);
            Prepare(query, Where, "SELECT K, T, N FROM " + table + " ORDER BY K");
            query.SetUpdateMode(update);
            query.Open();
            for (const char* field : {"K", "T"}) {
                EXPECT_FALSE(query.FieldByName(field)->IsNull()) << field;
                EXPECT_EQ(query.FieldByName(field)->GetAsDateTime(), 0) << field;
            }
            EXPECT_EQ(query.FieldByName("K")->GetAsString(), "30/12/1899");
            query.Edit();
            query.FieldByName("N")->SetAsString("edited");
            EXPECT_EQ(ErrorText([&] { query.Post(); }), "no error");
            EXPECT_EQ(name(zeroDay, zero), "edited");
            EXPECT_EQ(name(nextDay, next), "next");
            EXPECT_EQ(Plain("SELECT COUNT(*) FROM " + table), "2");
            // 30/12/1899 typed into the next day's time stamp.
            query.Next();
            query.Edit();
            query.FieldByName("T")->SetAsDateTime(0);
            EXPECT_EQ(ErrorText([&] { query.Post(); }), "no error");
            EXPECT_EQ(name(nextDay, zero), "next");
            query.Close();
            query.Open();
            query.Next();
            EXPECT_FALSE(query.FieldByName("T")->IsNull());
            EXPECT_EQ(query.FieldByName("T")->GetAsDateTime(), 0);
            query.Edit();
            query.FieldByName("N")->SetAsString("found");
            EXPECT_EQ(ErrorText([&] { query.Post(); }), "no error");
            query.Close();
            EXPECT_EQ(name(nextDay, zero), "found");
            EXPECT_EQ(name(zeroDay, zero), "edited");
        }
    }

    // A text column the server tells very long (Type: up to 2 GiB) is
    // read, validated and edited at the cost of its values, in a child
    // whose memory may grow by Room alone, on a connection PointAt makes
    // there: a read or write reserved the field's whole room, four bytes a
    // character of the column. Values of characters beyond three bytes read
    // and store whole; a zero byte is refused as in any text field.
    void CheckWideText(const std::string& Type, TDsWhereMode Where,
                       const std::function<void(TDsConnection&)>& PointAt, size_t Room) {
        SCOPED_TRACE(Type);
        const std::string table = NewTable("ID INTEGER NOT NULL PRIMARY KEY, V " + Type);
        Run("INSERT INTO " + table + " (ID, V) VALUES (1, 'a\xC3\xA7\xC3\xA3o \xF0\x9F\x98\x80')");
        Run("INSERT INTO " + table + " (ID, V) VALUES (2, NULL)");
        const int code = childprocess::Run(
            [&] {
                TDsConnection connection(nullptr);
                PointAt(connection);
                connection.Connect();
                TDsQuery query(nullptr);
                query.SetConnection(&connection);
                query.SetWhereMode(Where);
                query.GetSQL()->SetText("SELECT ID, V FROM " + table + " ORDER BY ID");
                query.Open();
                TField* value = query.FieldByName("V");
                if (value->GetAsString() != "a\xC3\xA7\xC3\xA3o \xF0\x9F\x98\x80") return 1;
                std::string proposed;
                value->OnValidate = [&](TField* Field) { proposed = Field->GetAsString(); };
                query.Edit();
                value->SetAsString("\xF0\x9F\x98\x80 edited \xC3\xA9");
                if (proposed != "\xF0\x9F\x98\x80 edited \xC3\xA9") return 2;
                if (value->GetAsString() != "\xF0\x9F\x98\x80 edited \xC3\xA9") return 3;
                if (ErrorText([&] { value->SetAsString(std::string("a\0b", 3)); }) !=
                    Format(SFieldZeroCharacter, value->GetDisplayName()))
                    return 4;
                query.Post();
                query.Next();
                if (!value->IsNull() || value->GetAsString() != "") return 5;
                query.Edit();
                value->SetAsString("second");
                query.Post();
                query.Close();
                connection.Disconnect();
                return 0;
            },
            120, Room);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(Plain("SELECT V FROM " + table + " WHERE ID = 1"), "\xF0\x9F\x98\x80 edited \xC3\xA9");
        EXPECT_EQ(Plain("SELECT V FROM " + table + " WHERE ID = 2"), "second");
    }

private:
    TDsConnection& FConnection;
    std::string FPrefix;
    int FTables = 0;
};
