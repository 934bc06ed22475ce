// What the drivers' metadata classes use to read the server's catalogue: a
// statement with its answer, closed together, and the copy of one text
// column into an answer row.
#pragma once

#include <string>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsMessages.h"
#include "rtl/SysUtils.h"

// A statement of Connection and the answer of SQL; "Cannot retrieve
// Resultset data" when there is none. Both are closed when it goes.
class TCatalogQuery {
public:
    TCatalogQuery(const IDsConnectionPtr& Connection, const std::string& SQL)
        : FStatement(Connection->CreateStatement()), FRows(FStatement->ExecuteQuery(SQL)) {
        if (!FRows) throw EDsSQLException(SCanNotRetrieveResultSetData);
    }
    ~TCatalogQuery() {
        try {
            FRows->Close();
            FStatement->Close();
        } catch (...) {
        }
    }
    TCatalogQuery(const TCatalogQuery&) = delete;
    TCatalogQuery& operator=(const TCatalogQuery&) = delete;

    IDsResultSet* operator->() const { return FRows.get(); }
    IDsResultSet& operator*() const { return *FRows; }
    const IDsResultSetPtr& Rows() const { return FRows; }

private:
    IDsStatementPtr FStatement;
    IDsResultSetPtr FRows;
};

// The number of the column Name of Rows, to read row after row without
// looking the name up again; "Column with name ... was not found" when
// Rows has none.
inline int32_t ColumnOf(IDsResultSet& Rows, const std::string& Name) {
    const int32_t column = Rows.FindColumn(Name);
    if (column == 0) throw EDsSQLException(Format(SColumnWasNotFound, Name));
    return column;
}

// The column Name of Source's current row, as text, into column Column of
// Target; null stays null.
inline void CopyString(IDsResultSet& Source, const std::string& Name, IDsResultSet& Target,
                       int32_t Column) {
    const std::string value = Source.GetStringByName(Name);
    if (Source.WasNull())
        Target.UpdateNull(Column);
    else
        Target.UpdateString(Column, value);
}
