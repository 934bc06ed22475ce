/*
 * Answers questions about the columns of a result set, joining what the result itself describes
 * with what only the database catalogue knows, such as the table a column comes from and whether
 * it can be written. The column infos sit in a list that either holds its own infos or shows those
 * of another list until it is detached. Getters that need the catalogue pass through one lazy
 * load. It first tries links kept for the same SQL; failing that, it parses the query, expands its
 * stars, finds each column among digested catalogue rows and copies the attributes over. Links
 * found this way are handed to the metadata for the next opening. A separate check asks the
 * catalogue whether a text column is padded with blanks and remembers the answer.
 */
#include "dbc/DsDbcResultSetMetadata.h"

#include <algorithm>
#include <utility>

#include "dbc/DsDbcMetadata.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsMessages.h"
#include "dbc/DsTokenizer.h"

std::string TDsColumnInfo::GetColumnTypeName() const {
    return GetSQLTypeName(ColumnType);
}

// Takes ownership of an info made elsewhere. FItems gets its room first, so that once FOwned holds
// the info the second push_back cannot fail and leave an owned info that the list does not show.
TDsColumnInfo& TDsColumnInfoList::Add(std::unique_ptr<TDsColumnInfo> ColumnInfo) {
    if (FShared) Detach();
    FItems.reserve(FItems.size() + 1);
    FOwned.push_back(std::move(ColumnInfo));
    FItems.push_back(FOwned.back().get());
    return *FItems.back();
}

// Hands out a place in the blocks instead of allocating each info singly. Blocks are added and
// never resized, so references given out earlier stay valid while the list grows.
TDsColumnInfo& TDsColumnInfoList::Add() {
    if (FShared) Detach();
    // Reserve() takes a total, not an increment: an empty list asks for 8 places, a list of 8 for
    // 16, a list of 16 for 32, so the room roughly doubles each time.
    if (FBlockUsed == FBlockRoom) Reserve(GetCount() + std::max<int32_t>(GetCount(), 8));
    // The place taken next: the blocks are counted through in order.
    size_t index = FBlockUsed;
    // With two blocks of 8 and FBlockUsed at 10, the first block takes 8 off the index and the new
    // info lands at index 2 of the second block.
    size_t block = 0;
    while (index >= FBlocks[block].Size) index -= FBlocks[block++].Size;
    TDsColumnInfo& info = FBlocks[block].Infos[index];
    // A place used before the list was cleared starts again from the
    // defaults.
    if (FBlockUsed < FBlockTouched) info = TDsColumnInfo();
    FItems.push_back(&info);
    ++FBlockUsed;
    FBlockTouched = std::max(FBlockTouched, FBlockUsed);
    return info;
}

// The infos stay where they are on the heap, so the pointers moved in FItems remain right. The
// counters of Other must drop to 0 together with its blocks, or its next Add() would look for a
// place in blocks it no longer has.
TDsColumnInfoList& TDsColumnInfoList::operator=(TDsColumnInfoList&& Other) noexcept {
    if (this == &Other) return *this;
    FItems = std::move(Other.FItems);
    FOwned = std::move(Other.FOwned);
    FBlocks = std::move(Other.FBlocks);
    FBlockUsed = std::exchange(Other.FBlockUsed, 0);
    FBlockRoom = std::exchange(Other.FBlockRoom, 0);
    FBlockTouched = std::exchange(Other.FBlockTouched, 0);
    FShared = std::move(Other.FShared);
    Other.FShared.reset();
    Other.FItems.clear();
    Other.FOwned.clear();
    Other.FBlocks.clear();
    return *this;
}

// The blocks and FBlockTouched are kept on purpose: the memory serves the next filling, and Add()
// can tell which places hold old values and must be reset. References to infos from before the
// call may then show other columns.
void TDsColumnInfoList::Clear() {
    FItems.clear();
    FOwned.clear();
    FShared.reset();
    FBlockUsed = 0;
}

// Copies only the pointers, not the infos. FShared keeps the other list alive for as long as its
// infos are shown here. A null list, or this list itself, changes nothing.
void TDsColumnInfoList::Share(std::shared_ptr<const TDsColumnInfoList> Shared) {
    if (!Shared || Shared.get() == this) return;
    Clear();
    FItems = Shared->FItems;
    FShared = std::move(Shared);
}

// Turns a shown list into one with infos of its own, so that writing to them no longer reaches the
// list they came from. References taken before the call still point at the shared infos and must
// be fetched again.
void TDsColumnInfoList::Detach() {
    if (!FShared) return;
    // The local pointer keeps the source alive during the copy. FShared has to be empty before
    // Reserve() and Add() run, since both call Detach() while it is set.
    const std::shared_ptr<const TDsColumnInfoList> shared = std::move(FShared);
    FShared.reset();
    FItems.clear();
    Reserve(shared->GetCount());
    for (int32_t i = 0; i < shared->GetCount(); ++i) Add() = (*shared)[i];
}

// Count is the total the list is to hold, including the infos already in it.
void TDsColumnInfoList::Reserve(int32_t Count) {
    if (Count <= 0) return;
    if (FShared) Detach();
    FItems.reserve(static_cast<size_t>(Count));
    // Add() places its infos in the blocks: room there for the infos still
    // to come, as Count tells.
    const size_t wanted = static_cast<size_t>(Count) > FItems.size() ? static_cast<size_t>(Count) - FItems.size() : 0;
    const size_t room = FBlockRoom - FBlockUsed;
    if (wanted <= room) return;
    // Only the shortfall is allocated: with 5 infos, 3 free places and a Count of 20, 15 are
    // wanted and the new block has 12.
    const size_t size = wanted - room;
    FBlocks.push_back({std::make_unique<TDsColumnInfo[]>(size), size});
    FBlockRoom += size;
}

// ---------------------------------------------------------------------------

namespace {

// Columns are numbered from 1 to Count.
void CheckColumnNumber(int32_t Column, int32_t Count) {
    if (Column < 1 || Column > Count) throw EDsSQLException(Format(SColumnIsNotAccessable, Column));
}

}  // namespace

// Without metadata there is no catalogue to ask, so the columns count as loaded from the start.
// LoadColumns() relies on this, as it uses FMetadata without testing it for null.
TDsAbstractResultSetMetadata::TDsAbstractResultSetMetadata(const IDsDatabaseMetadataPtr& Metadata,
                                                           const std::string& SQL,
                                                           TDsAbstractResultSet* ResultSet)
    : FMetadata(Metadata), FSQL(SQL), FResultSet(ResultSet), FLoaded(Metadata == nullptr) {}

TDsAbstractResultSetMetadata::~TDsAbstractResultSetMetadata() = default;

// Gives the info as it stands now, without loading the table attributes. Column counts from 1, the
// list from 0.
TDsColumnInfo& TDsAbstractResultSetMetadata::ColumnInfo(int32_t Column) {
    const TDsColumnInfoList& infos = FResultSet->GetColumnsInfo();
    CheckColumnNumber(Column, infos.GetCount());
    return infos[Column - 1];
}

// The first call may analyse the statement and query the catalogue; later ones find FLoaded set.
// The info is fetched after the load because loading can detach the list, which replaces the
// infos.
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

bool TDsAbstractResultSetMetadata::IsDuration(int32_t Column) { return ColumnInfo(Column).Duration; }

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

// Built on the first call and then kept. An empty label becomes "Column", and a label that already
// occurred gets the number of its earlier occurrences: ID, ID, ID gives ID, ID_1, ID_2, and two
// empty labels give Column and Column_1. Labels are compared exactly, so "id" and "ID" do not
// count as repeats.
const TDsColumnLabelsPtr& TDsAbstractResultSetMetadata::ColumnLabels() {
    if (!FColumnLabels) {
        const TDsColumnInfoList& infos = FResultSet->GetColumnsInfo();
        auto labels = std::make_shared<std::vector<std::string>>();
        labels->reserve(static_cast<size_t>(infos.GetCount()));
        for (int32_t i = 0; i < infos.GetCount(); ++i) {
            const std::string& label = infos[i].ColumnLabel;
            int32_t earlier = 0;
            for (int32_t j = 0; j < i; ++j)
                if (infos[j].ColumnLabel == label) ++earlier;
            std::string unique = label.empty() ? "Column" : label;
            if (earlier > 0) unique += "_" + IntToStr(earlier);
            labels->push_back(std::move(unique));
        }
        FColumnLabels = std::move(labels);
    }
    return FColumnLabels;
}

// Returns the label with its suffix, which can differ from ColumnLabel in the column info. The
// matching of links and fields uses the plain one.
std::string TDsAbstractResultSetMetadata::GetColumnLabel(int32_t Column) {
    const std::vector<std::string>& labels = *ColumnLabels();
    CheckColumnNumber(Column, static_cast<int32_t>(labels.size()));
    return labels[static_cast<size_t>(Column - 1)];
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

// Does not load the table attributes. The load may replace the type by the catalogue's, so the
// answer can differ before and after it.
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

// An empty default text counts as no default.
bool TDsAbstractResultSetMetadata::HasDefaultValue(int32_t Column) {
    return !LoadedColumnInfo(Column).DefaultValue.empty();
}

// ---------------------------------------------------------------------------
// Loading the table attributes

TDsSelectColumnLinksPtr TDsAbstractResultSetMetadata::KeptColumnLinks() const {
    // A metadata of our own keeps, by statement, where the columns were
    // found: the same statement opened again is not analysed again.
    auto* own = FMetadata ? FMetadata->AsAbstractMetadata() : nullptr;
    return own ? own->GetSelectColumnLinks(FSQL) : nullptr;
}

bool TDsAbstractResultSetMetadata::LoadKeptColumns() {
    if (FLoaded) return true;
    return LoadKeptColumns(KeptColumnLinks());
}

// Returns false, with nothing changed, when the links are missing or do not fit the columns of
// this result; the caller then has to find them another way. Links of a statement that could not
// be analysed are accepted too: they leave the infos alone and spare another attempt.
bool TDsAbstractResultSetMetadata::LoadKeptColumns(const TDsSelectColumnLinksPtr& Links) {
    if (FLoaded) return true;
    TDsColumnInfoList& infos = FResultSet->GetColumnsInfo();
    if (!Links || !LinksFit(*Links, infos)) return false;
    if (Links->Analysed) {
        // Infos shown from another list stay as they are.
        infos.Detach();
        for (int32_t i = 0; i < infos.GetCount(); ++i)
            ApplyColumnLink(Links->Columns[static_cast<size_t>(i)], infos[i]);
    }
    FLoaded = true;
    return true;
}

// Goes from the cheapest source to the dearest: kept links, revalidated links, then a full
// analysis. The last needs a driver with a tokenizer and an analyser; without them, or without a
// schema from the query, the infos stay as the result described them.
void TDsAbstractResultSetMetadata::LoadColumns() {
    if (LoadKeptColumns()) return;
    // Links dropped with a table that was made again as it was stand again.
    if (auto* own = FMetadata ? FMetadata->AsAbstractMetadata() : nullptr)
        if (LoadKeptColumns(own->RevalidateSelectColumnLinks(FSQL))) return;
    TDsColumnInfoList& infos = FResultSet->GetColumnsInfo();
    // The infos are written to below, and a list shown from elsewhere must not change with them.
    infos.Detach();
    auto* own = FMetadata ? FMetadata->AsAbstractMetadata() : nullptr;

    IDsConnectionPtr connection = FMetadata->GetConnection();
    IDsDriverPtr driver = connection ? connection->GetDriver() : nullptr;
    IDsTokenizerPtr tokenizer = driver ? driver->GetTokenizer() : nullptr;
    IDsStatementAnalyserPtr analyser = driver ? driver->GetStatementAnalyser() : nullptr;

    auto links = std::make_shared<TDsSelectColumnLinks>();
    IDsSelectSchemaPtr schema;
    if (tokenizer && analyser) schema = analyser->DefineSelectSchemaFromQuery(*tokenizer, FSQL);
    if (schema) {
        // Taken when a statement is first analysed: most result sets never are.
        if (!FIdentifierConvertor) FIdentifierConvertor = FMetadata->GetIdentifierConvertor();
        schema->LinkReferences(FIdentifierConvertor);
        ReplaceStarColumns(*schema);

        // Compared only after the stars are expanded, since "SELECT *" is a single field before
        // that. If the counts still differ, as when a star's table was not found, positions would
        // pair the wrong columns, so -1 is passed and the label is left to decide.
        const bool byPosition = schema->GetFieldCount() == infos.GetCount();
        links->Analysed = true;
        links->Columns.resize(static_cast<size_t>(infos.GetCount()));
        for (int32_t i = 0; i < infos.GetCount(); ++i)
            FillColumnInfo(byPosition ? i + 1 : -1, infos[i], *schema,
                           links->Columns[static_cast<size_t>(i)]);
    }
    // Set only now: an exception further up leaves it false, and the next getter tries again. A
    // statement without a schema also counts as loaded, so it is not parsed for every getter.
    FLoaded = true;
    if (!own) return;
    // The labels are what LinksFit() later compares, so they are recorded even when the analysis
    // gave no columns.
    links->Labels.reserve(static_cast<size_t>(infos.GetCount()));
    for (int32_t i = 0; i < infos.GetCount(); ++i) links->Labels.push_back(infos[i].ColumnLabel);
    // The links can be checked only if the catalogue answer behind each table looked up is known.
    // One table without it spoils the whole, so the answers gathered so far are dropped as well.
    links->Checkable = true;
    for (const auto& [name, table] : FTableColumns) {
        if (!table.Read) {
            links->Checkable = false;
            links->Read.clear();
            break;
        }
        links->Read.push_back(*table.Read);
    }
    own->KeepSelectColumnLinks(FSQL, std::move(links));
}

// The same SQL text can give other columns later, for example "SELECT *" after a table was
// altered. Links are therefore used only if the number of columns and each label, in order and
// exactly spelled, agree. This also guarantees that Columns can be indexed by the positions of
// Infos when the links are analysed.
bool TDsAbstractResultSetMetadata::LinksFit(const TDsSelectColumnLinks& Links,
                                            const TDsColumnInfoList& Infos) {
    if (static_cast<int32_t>(Links.Labels.size()) != Infos.GetCount()) return false;
    if (Links.Analysed && Links.Columns.size() != Links.Labels.size()) return false;
    for (int32_t i = 0; i < Infos.GetCount(); ++i)
        if (Links.Labels[static_cast<size_t>(i)] != Infos[i].ColumnLabel) return false;
    return true;
}

// Puts the table's columns, in catalogue order, in the place of each star that is linked to a
// table. Running from the last field to the first keeps the indexes of fields still to visit
// unchanged: a star at 1 that becomes three fields fills 1 to 3 and leaves field 0 alone.
void TDsAbstractResultSetMetadata::ReplaceStarColumns(IDsSelectSchema& Schema) {
    for (int32_t i = Schema.GetFieldCount() - 1; i >= 0; --i) {
        TDsFieldRef* star = Schema.GetField(i);
        if (star->Field != "*" || !star->TableRef) continue;
        // The table is fetched while the star still exists; after DeleteField() the star must not
        // be used. The star goes even if its table is not found, which leaves the field count
        // short.
        TDsTableRef* table = star->TableRef;
        const TTableColumns& found = GetTableColumns(*table);
        Schema.DeleteField(star);
        if (!found.Table) continue;
        int32_t position = i;
        for (const int32_t row : found.Table->Rows)
            Schema.InsertField(position++,
                               std::make_unique<TDsFieldRef>(
                                   true, table->Catalog, table->Schema, table->Table,
                                   found.Digest->Rows[static_cast<size_t>(row)].Column, "", table));
    }
}

// Tries the table the query names for the field first. If that gives nothing, the tables of the
// query are searched in order and the first with a column of that name wins. Link stays empty if
// none has it, and applying an empty link makes the column read-only and without a table.
void TDsAbstractResultSetMetadata::FillColumnInfo(int32_t Position, TDsColumnInfo& ColumnInfo,
                                                  IDsSelectSchema& Schema,
                                                  TDsSelectColumnLinks::TLink& Link) {
    TDsFieldRef* field = Schema.LinkFieldByIndexAndShortName(Position, ColumnInfo.ColumnLabel);

    if (field && field->IsField && field->TableRef &&
        FindColumn(field->Field, *field->TableRef, Link)) {
        ApplyColumnLink(Link, ColumnInfo);
        return;
    }
    const std::string fieldName = field ? field->Field : ColumnInfo.ColumnLabel;
    for (int32_t i = 0; i < Schema.GetTableCount(); ++i)
        if (FindColumn(fieldName, *Schema.GetTable(i), Link)) break;
    ApplyColumnLink(Link, ColumnInfo);
}

namespace {

// The table of Digest that a lookup of Table meant: the one the catalogue
// spells as the query does, else the only one that differs from it in case
// alone; resolved once per digest.
const TDsColumnsDigestTable* ResolveTable(const TDsColumnsDigest& Digest,
                                          const TDsTableRef& Table) {
    // The entry is made before the search, so a failure is remembered too: Found stays false and
    // later calls return null at once. The result points into the digest, so whoever keeps it must
    // keep the digest as well.
    auto [entry, added] = Digest.Tables.try_emplace({Table.Table, Table.Schema});
    TDsColumnsDigestTable& resolved = entry->second;
    if (!added) return resolved.Found ? &resolved : nullptr;

    // A catalogue that keeps no schema in its rows leaves it empty.
    auto schemaFits = [&](const std::string& Schema, bool Exact) {
        return Table.Schema.empty() || Schema.empty() ||
               (Exact ? Schema == Table.Schema : SameText(Schema, Table.Schema));
    };
    // An exact match ends the search and outranks any found by case folding. For a query on
    // "orders", rows of "Orders" alone resolve to it, but rows of both "Orders" and "ORDERS" are
    // ambiguous and give null, unless "orders" itself is there.
    bool exact = false, folded = false, ambiguous = false;
    std::string foldedName, foldedSchema;
    for (size_t i = 0; !exact && i < Digest.Rows.size(); ++i) {
        const std::string& name = Digest.Rows[i].Table;
        const std::string& schema = Digest.Rows[i].Schema;
        if (name == Table.Table && schemaFits(schema, true)) {
            exact = true;
            resolved.TableName = name;
            resolved.SchemaName = schema;
        } else if (SameText(name, Table.Table) && schemaFits(schema, false)) {
            if (folded && (name != foldedName || schema != foldedSchema)) ambiguous = true;
            folded = true;
            foldedName = name;
            foldedSchema = schema;
        }
    }
    if (!exact && folded && !ambiguous) {
        resolved.TableName = foldedName;
        resolved.SchemaName = foldedSchema;
    } else if (!exact) {
        return nullptr;
    }
    resolved.Found = true;
    // From here rows are compared with the catalogue's own spelling, not the query's. try_emplace
    // keeps the first row of a name, so where "Id" and "ID" both exist the upper-case lookup gives
    // whichever comes first.
    for (size_t i = 0; i < Digest.Rows.size(); ++i) {
        const TDsColumnsDigest::TRow& row = Digest.Rows[i];
        if (row.Table != resolved.TableName || row.Schema != resolved.SchemaName) continue;
        const auto index = static_cast<int32_t>(i);
        resolved.Rows.push_back(index);
        resolved.ByName.try_emplace(row.Column, index);
        resolved.ByUpperName.try_emplace(AnsiUpperCase(row.Column), index);
    }
    return &resolved;
}

}  // namespace

// Asks the catalogue at most once per full table name for this object, as an entry is stored even
// when no digest or no table was found. Check Table in the result before using its rows.
const TDsAbstractResultSetMetadata::TTableColumns& TDsAbstractResultSetMetadata::GetTableColumns(
    const TDsTableRef& Table) {
    const std::string key = Table.GetFullName();
    auto found = FTableColumns.find(key);
    if (found != FTableColumns.end()) return found->second;

    // The lookup takes patterns: a "_" or "%" in a name would match other
    // tables too ("t_x" matches "tAx"), so the wildcards are escaped and
    // only the rows of the table itself are taken. A metadata of our own
    // keeps the cached answer read once; another one's answer is read here.
    TTableColumns columns;
    const std::string pattern = FMetadata->AddEscapeCharToWildcards(Table.Table);
    if (auto* own = FMetadata ? FMetadata->AsAbstractMetadata() : nullptr) {
        columns.Digest = own->GetColumnsDigest(Table.Catalog, Table.Schema, pattern, "");
        if (columns.Digest) columns.Read = {Table.Catalog, Table.Schema, pattern, columns.Digest};
    } else if (IDsResultSetPtr rows = FMetadata->GetColumns(Table.Catalog, Table.Schema, pattern, ""))
        columns.Digest = DigestColumns(*rows);
    // Table points into Digest; both are stored in the same entry, so the pointer stays good as
    // long as the entry does.
    if (columns.Digest) columns.Table = ResolveTable(*columns.Digest, Table);
    return FTableColumns.emplace(key, std::move(columns)).first->second;
}

// Writes Link only on success, so FillColumnInfo() can pass the same one from table to table.
bool TDsAbstractResultSetMetadata::FindColumn(const std::string& FieldName,
                                              const TDsTableRef& Table,
                                              TDsSelectColumnLinks::TLink& Link) {
    const TTableColumns& table = GetTableColumns(Table);
    if (!table.Table) return false;

    // The first of the table's rows with the name as spelled, else as
    // upper-cased.
    int32_t index = -1;
    auto named = table.Table->ByName.find(FieldName);
    if (named != table.Table->ByName.end()) {
        index = named->second;
    } else {
        auto upper = table.Table->ByUpperName.find(AnsiUpperCase(FieldName));
        if (upper != table.Table->ByUpperName.end()) index = upper->second;
    }
    if (index < 0) return false;
    Link.Digest = table.Digest;
    Link.Row = index;
    // The name is kept as the query spells it: a field "id" found in the catalogue's "ID" is
    // reported as "id".
    Link.ColumnName = FieldName;
    return true;
}

// Runs SQL for one text column and lets Pads judge the first row. The parameters of SQL must stand
// in the order catalogue (only with WithCatalog), table, column. Columns out of range, of another
// type, without a known table or without an open connection give false.
bool TDsAbstractResultSetMetadata::CataloguePadsWithBlanks(int32_t Column, const std::string& SQL,
                                                           bool WithCatalog,
                                                           const std::function<bool(IDsResultSet& Row)>& Pads) {
    if (Column < 1 || Column > GetColumnCount()) return false;
    // Indexed by the column number itself, so there is one entry more than columns and entry 0
    // goes unused. The values are 0 for not asked yet, 1 for padded and 2 for not padded.
    if (FPadsWithBlanks.size() <= static_cast<size_t>(Column))
        FPadsWithBlanks.resize(static_cast<size_t>(GetColumnCount()) + 1, 0);
    uint8_t& pads = FPadsWithBlanks[static_cast<size_t>(Column)];
    if (pads != 0) return pads == 1;
    // Set to "not padded" before anything can fail, so an early return or an exception settles the
    // answer and the query is not repeated for this column.
    pads = 2;
    const TDsSQLType type = GetColumnType(Column);
    const std::string table = GetTableName(Column);
    const std::string column = GetColumnName(Column);
    IDsStatementPtr owner = FResultSet ? FResultSet->GetStatement() : nullptr;
    IDsConnectionPtr connection = owner ? owner->GetConnection() : nullptr;
    if ((type != stString && type != stUnicodeString) || table.empty() || column.empty() || !connection ||
        connection->IsClosed())
        return false;
    try {
        IDsPreparedStatementPtr statement = connection->PrepareStatement(SQL);
        int32_t index = 0;
        if (WithCatalog) statement->SetString(++index, GetCatalogName(Column));
        statement->SetString(++index, table);
        statement->SetString(++index, column);
        IDsResultSetPtr rows = statement->ExecuteQueryPrepared();
        try {
            if (rows && rows->Next() && Pads(*rows)) pads = 1;
        } catch (...) {
            // An exception can only come from a result set that exists, since a null one ends the
            // condition before any call; rows can be used here without a test.
            rows->Close();
            throw;
        }
        if (rows) rows->Close();
        statement->Close();
    } catch (const std::exception&) {
        // Not told: compared as it stands.
    }
    return pads == 1;
}

// Copies the catalogue row behind a link into the info. The fields reset first do not depend on
// the link, so a column without one, such as a computed value, ends up read-only with empty names,
// while its type and other attributes stay as the result gave them.
void TDsAbstractResultSetMetadata::ApplyColumnLink(const TDsSelectColumnLinks::TLink& Link,
                                                   TDsColumnInfo& ColumnInfo) {
    ColumnInfo.ReadOnly = true;
    ColumnInfo.Writable = false;
    ColumnInfo.DefinitelyWritable = false;
    ColumnInfo.CatalogName.clear();
    ColumnInfo.SchemaName.clear();
    ColumnInfo.TableName.clear();
    ColumnInfo.ColumnName.clear();
    if (!Link.Digest) return;
    const TDsColumnsDigest::TRow& row = Link.Digest->Rows[static_cast<size_t>(Link.Row)];

    ColumnInfo.CatalogName = row.Catalog;
    ColumnInfo.SchemaName = row.Schema;
    ColumnInfo.TableName = row.Table;
    ColumnInfo.ColumnName = Link.ColumnName;

    // Each attribute only when the catalogue knows it.
    auto readBoolean = [](const std::optional<bool>& Value, bool& Target) {
        if (Value) Target = *Value;
    };
    // A type the catalogue does not know leaves the column as the result
    // describes it (as a read-only text, say): it is neither written nor
    // compared by the catalogue's word.
    const bool knownType = !row.DataType || static_cast<TDsSQLType>(*row.DataType) != stUnknown;
    // A column the result reads as a 64-bit integer keeps that type where
    // the catalogue tells a narrower integer (a view's column over a 64-bit
    // key, say): its values were read whole, and narrowed they would be cut.
    const auto narrowerInteger = [](TDsSQLType Type) {
        return Type == stByte || Type == stShort || Type == stInteger;
    };
    // A stLong column stays stLong when the catalogue says stInteger, but becomes stString when it
    // says stString. A stInteger column takes stLong from the catalogue.
    if (row.DataType && knownType &&
        !(ColumnInfo.ColumnType == stLong && narrowerInteger(static_cast<TDsSQLType>(*row.DataType))))
        ColumnInfo.ColumnType = static_cast<TDsSQLType>(*row.DataType);
    if (row.Nullable) ColumnInfo.Nullable = static_cast<uint8_t>(*row.Nullable);
    readBoolean(row.AutoIncrement, ColumnInfo.AutoIncrement);
    readBoolean(row.CaseSensitive, ColumnInfo.CaseSensitive);
    if (knownType) {
        readBoolean(row.Searchable, ColumnInfo.Searchable);
        readBoolean(row.Writable, ColumnInfo.Writable);
        readBoolean(row.DefinitelyWritable, ColumnInfo.DefinitelyWritable);
        readBoolean(row.ReadOnly, ColumnInfo.ReadOnly);
    }
    if (row.DefaultValue) ColumnInfo.DefaultValue = *row.DefaultValue;
}
