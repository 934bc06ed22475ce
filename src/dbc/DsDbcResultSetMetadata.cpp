#include "dbc/DsDbcResultSetMetadata.h"

#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsMessages.h"
#include "dbc/DsTokenizer.h"

std::string TDsColumnInfo::GetColumnTypeName() const {
    return GetSQLTypeName(ColumnType);
}

TDsColumnInfo& TDsColumnInfoList::Add(std::unique_ptr<TDsColumnInfo> ColumnInfo) {
    FItems.push_back(std::move(ColumnInfo));
    return *FItems.back();
}

TDsColumnInfo& TDsColumnInfoList::Add() {
    return Add(std::make_unique<TDsColumnInfo>());
}

// ---------------------------------------------------------------------------

namespace {

// Columns are numbered from 1 to Count.
void CheckColumnNumber(int32_t Column, int32_t Count) {
    if (Column < 1 || Column > Count) throw EDsSQLException(Format(SColumnIsNotAccessable, Column));
}

}  // namespace

TDsAbstractResultSetMetadata::TDsAbstractResultSetMetadata(const IDsDatabaseMetadataPtr& Metadata,
                                                           const std::string& SQL,
                                                           TDsAbstractResultSet* ResultSet)
    : FMetadata(Metadata), FSQL(SQL), FResultSet(ResultSet), FLoaded(Metadata == nullptr) {
    if (FMetadata) FIdentifierConvertor = FMetadata->GetIdentifierConvertor();
}

TDsAbstractResultSetMetadata::~TDsAbstractResultSetMetadata() = default;

TDsColumnInfo& TDsAbstractResultSetMetadata::ColumnInfo(int32_t Column) {
    const TDsColumnInfoList& infos = FResultSet->GetColumnsInfo();
    CheckColumnNumber(Column, infos.GetCount());
    return infos[Column - 1];
}

TDsColumnInfo& TDsAbstractResultSetMetadata::LoadedColumnInfo(int32_t Column) {
    if (!FLoaded) LoadColumns();
    return ColumnInfo(Column);
}

int32_t TDsAbstractResultSetMetadata::GetColumnCount() {
    return FResultSet->GetColumnsInfo().GetCount();
}

bool TDsAbstractResultSetMetadata::IsAutoIncrement(int32_t Column) {
    return LoadedColumnInfo(Column).AutoIncrement;
}

bool TDsAbstractResultSetMetadata::IsCaseSensitive(int32_t Column) {
    return LoadedColumnInfo(Column).CaseSensitive;
}

bool TDsAbstractResultSetMetadata::IsSearchable(int32_t Column) {
    return LoadedColumnInfo(Column).Searchable;
}

bool TDsAbstractResultSetMetadata::IsCurrency(int32_t Column) {
    return ColumnInfo(Column).Currency;
}

uint8_t TDsAbstractResultSetMetadata::IsNullable(int32_t Column) {
    return LoadedColumnInfo(Column).Nullable;
}

bool TDsAbstractResultSetMetadata::IsSigned(int32_t Column) {
    return ColumnInfo(Column).Signed;
}

int32_t TDsAbstractResultSetMetadata::GetColumnDisplaySize(int32_t Column) {
    return ColumnInfo(Column).ColumnDisplaySize;
}

std::string TDsAbstractResultSetMetadata::GetColumnLabel(int32_t Column) {
    if (!FColumnLabelsBuilt) {
        const TDsColumnInfoList& infos = FResultSet->GetColumnsInfo();
        FColumnLabels.clear();
        for (int32_t i = 0; i < infos.GetCount(); ++i) {
            const std::string& label = infos[i].ColumnLabel;
            int32_t earlier = 0;
            for (int32_t j = 0; j < i; ++j)
                if (infos[j].ColumnLabel == label) ++earlier;
            std::string unique = label.empty() ? "Column" : label;
            if (earlier > 0) unique += "_" + IntToStr(earlier);
            FColumnLabels.push_back(std::move(unique));
        }
        FColumnLabelsBuilt = true;
    }
    CheckColumnNumber(Column, static_cast<int32_t>(FColumnLabels.size()));
    return FColumnLabels[static_cast<size_t>(Column - 1)];
}

std::string TDsAbstractResultSetMetadata::GetColumnName(int32_t Column) {
    return LoadedColumnInfo(Column).ColumnName;
}

std::string TDsAbstractResultSetMetadata::GetSchemaName(int32_t Column) {
    return LoadedColumnInfo(Column).SchemaName;
}

int32_t TDsAbstractResultSetMetadata::GetPrecision(int32_t Column) {
    return ColumnInfo(Column).Precision;
}

int32_t TDsAbstractResultSetMetadata::GetScale(int32_t Column) {
    return ColumnInfo(Column).Scale;
}

std::string TDsAbstractResultSetMetadata::GetTableName(int32_t Column) {
    return LoadedColumnInfo(Column).TableName;
}

std::string TDsAbstractResultSetMetadata::GetCatalogName(int32_t Column) {
    return LoadedColumnInfo(Column).CatalogName;
}

TDsSQLType TDsAbstractResultSetMetadata::GetColumnType(int32_t Column) {
    return ColumnInfo(Column).ColumnType;
}

std::string TDsAbstractResultSetMetadata::GetColumnTypeName(int32_t Column) {
    return ColumnInfo(Column).GetColumnTypeName();
}

bool TDsAbstractResultSetMetadata::IsReadOnly(int32_t Column) {
    return LoadedColumnInfo(Column).ReadOnly;
}

bool TDsAbstractResultSetMetadata::IsWritable(int32_t Column) {
    return LoadedColumnInfo(Column).Writable;
}

bool TDsAbstractResultSetMetadata::IsDefinitelyWritable(int32_t Column) {
    return LoadedColumnInfo(Column).DefinitelyWritable;
}

std::string TDsAbstractResultSetMetadata::GetDefaultValue(int32_t Column) {
    return LoadedColumnInfo(Column).DefaultValue;
}

bool TDsAbstractResultSetMetadata::HasDefaultValue(int32_t Column) {
    return !LoadedColumnInfo(Column).DefaultValue.empty();
}

// ---------------------------------------------------------------------------
// Loading the table attributes

void TDsAbstractResultSetMetadata::LoadColumns() {
    IDsConnectionPtr connection = FMetadata->GetConnection();
    IDsDriverPtr driver = connection ? connection->GetDriver() : nullptr;
    IDsTokenizerPtr tokenizer = driver ? driver->GetTokenizer() : nullptr;
    IDsStatementAnalyserPtr analyser = driver ? driver->GetStatementAnalyser() : nullptr;

    IDsSelectSchemaPtr schema;
    if (tokenizer && analyser) schema = analyser->DefineSelectSchemaFromQuery(*tokenizer, FSQL);
    if (schema) {
        schema->LinkReferences(FIdentifierConvertor);
        ReplaceStarColumns(*schema);

        TDsColumnInfoList& infos = FResultSet->GetColumnsInfo();
        const bool byPosition = schema->GetFieldCount() == infos.GetCount();
        for (int32_t i = 0; i < infos.GetCount(); ++i)
            FillColumnInfo(byPosition ? i + 1 : -1, infos[i], *schema);
    }
    FLoaded = true;
}

void TDsAbstractResultSetMetadata::ReplaceStarColumns(IDsSelectSchema& Schema) {
    for (int32_t i = Schema.GetFieldCount() - 1; i >= 0; --i) {
        TDsFieldRef* star = Schema.GetField(i);
        if (star->Field != "*" || !star->TableRef) continue;
        TDsTableRef* table = star->TableRef;
        const TTableColumns& found = GetTableColumns(*table);
        const IDsResultSetPtr& columns = found.Rows;
        Schema.DeleteField(star);
        if (!columns) continue;
        int32_t position = i;
        columns->BeforeFirst();
        while (columns->Next()) {
            if (!found.Owns()) continue;
            Schema.InsertField(position++, std::make_unique<TDsFieldRef>(
                                               true, table->Catalog, table->Schema, table->Table,
                                               columns->GetStringByName("COLUMN_NAME"), "", table));
        }
    }
}

void TDsAbstractResultSetMetadata::FillColumnInfo(int32_t Position, TDsColumnInfo& ColumnInfo,
                                                  IDsSelectSchema& Schema) {
    TDsFieldRef* field = Schema.LinkFieldByIndexAndShortName(Position, ColumnInfo.ColumnLabel);

    ColumnInfo.ReadOnly = true;
    ColumnInfo.Writable = false;
    ColumnInfo.DefinitelyWritable = false;
    ColumnInfo.CatalogName.clear();
    ColumnInfo.SchemaName.clear();
    ColumnInfo.TableName.clear();
    ColumnInfo.ColumnName.clear();
    if (field && field->IsField && field->TableRef)
        ReadColumnByName(field->Field, *field->TableRef, ColumnInfo);

    if (!ColumnInfo.ColumnName.empty()) return;
    const std::string fieldName = field ? field->Field : ColumnInfo.ColumnLabel;
    for (int32_t i = 0; i < Schema.GetTableCount(); ++i)
        if (ReadColumnByName(fieldName, *Schema.GetTable(i), ColumnInfo)) return;
}

bool TDsAbstractResultSetMetadata::TTableColumns::Owns() const {
    return Rows->GetStringByName("TABLE_NAME") == TableName &&
           Rows->GetStringByName("TABLE_SCHEM") == SchemaName;
}

const TDsAbstractResultSetMetadata::TTableColumns& TDsAbstractResultSetMetadata::GetTableColumns(
    const TDsTableRef& Table) {
    const std::string key = Table.GetFullName();
    auto found = FTableColumns.find(key);
    if (found != FTableColumns.end()) return found->second;

    // The lookup takes patterns: a "_" or "%" in a name would match other
    // tables too ("t_x" matches "tAx"), so the wildcards are escaped and
    // only the rows of the table itself are taken. The table is the one the
    // catalogue spells as the query does, else the only one that differs
    // from it in case alone.
    TTableColumns columns;
    columns.Rows = FMetadata->GetColumns(Table.Catalog, Table.Schema,
                                         FMetadata->AddEscapeCharToWildcards(Table.Table), "");
    if (columns.Rows) {
        // A catalogue that keeps no schema in its rows leaves it empty.
        auto schemaFits = [&](const std::string& Schema, bool Exact) {
            return Table.Schema.empty() || Schema.empty() ||
                   (Exact ? Schema == Table.Schema : SameText(Schema, Table.Schema));
        };
        bool exact = false, folded = false, ambiguous = false;
        std::string foldedName, foldedSchema;
        columns.Rows->BeforeFirst();
        while (!exact && columns.Rows->Next()) {
            const std::string name = columns.Rows->GetStringByName("TABLE_NAME");
            const std::string schema = columns.Rows->GetStringByName("TABLE_SCHEM");
            if (name == Table.Table && schemaFits(schema, true)) {
                exact = true;
                columns.TableName = name;
                columns.SchemaName = schema;
            } else if (SameText(name, Table.Table) && schemaFits(schema, false)) {
                if (folded && (name != foldedName || schema != foldedSchema)) ambiguous = true;
                folded = true;
                foldedName = name;
                foldedSchema = schema;
            }
        }
        if (!exact && folded && !ambiguous) {
            columns.TableName = foldedName;
            columns.SchemaName = foldedSchema;
        } else if (!exact) {
            columns.Rows = nullptr;
        }
        if (columns.Rows) columns.Rows->BeforeFirst();
    }
    return FTableColumns.emplace(key, std::move(columns)).first->second;
}

bool TDsAbstractResultSetMetadata::ReadColumnByName(const std::string& FieldName,
                                                    const TDsTableRef& Table,
                                                    TDsColumnInfo& ColumnInfo) {
    const TTableColumns& table = GetTableColumns(Table);
    const IDsResultSetPtr& columns = table.Rows;
    if (!columns) return false;

    bool found = false;
    columns->BeforeFirst();
    while (!found && columns->Next())
        found = table.Owns() && columns->GetStringByName("COLUMN_NAME") == FieldName;
    if (!found) {
        const std::string upper = AnsiUpperCase(FieldName);
        columns->BeforeFirst();
        while (!found && columns->Next())
            found = table.Owns() && AnsiUpperCase(columns->GetStringByName("COLUMN_NAME")) == upper;
    }
    if (!found) return false;

    ColumnInfo.CatalogName = columns->GetStringByName("TABLE_CAT");
    ColumnInfo.SchemaName = columns->GetStringByName("TABLE_SCHEM");
    ColumnInfo.TableName = columns->GetStringByName("TABLE_NAME");
    ColumnInfo.ColumnName = FieldName;

    // Each attribute only when the catalogue knows it.
    auto readBoolean = [&](const char* Name, bool& Target) {
        const bool value = columns->GetBooleanByName(Name);
        if (!columns->WasNull()) Target = value;
    };
    const int32_t dataType = columns->GetIntByName("DATA_TYPE");
    if (!columns->WasNull()) ColumnInfo.ColumnType = static_cast<TDsSQLType>(dataType);
    const int32_t nullable = columns->GetIntByName("NULLABLE");
    if (!columns->WasNull()) ColumnInfo.Nullable = static_cast<uint8_t>(nullable);
    readBoolean("AUTO_INCREMENT", ColumnInfo.AutoIncrement);
    readBoolean("CASE_SENSITIVE", ColumnInfo.CaseSensitive);
    readBoolean("SEARCHABLE", ColumnInfo.Searchable);
    readBoolean("WRITABLE", ColumnInfo.Writable);
    readBoolean("DEFINITELYWRITABLE", ColumnInfo.DefinitelyWritable);
    readBoolean("READONLY", ColumnInfo.ReadOnly);
    std::string defaultValue = columns->GetStringByName("COLUMN_DEF");
    if (!columns->WasNull()) ColumnInfo.DefaultValue = std::move(defaultValue);
    return true;
}
