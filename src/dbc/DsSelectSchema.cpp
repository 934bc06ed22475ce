/*
 * Keeps the fields and tables of a select statement in two owning vectors and resolves the names
 * between them. LinkReferences strips the quotes, then rebuilds the field list so that a field
 * whose table is found points to it. LinkFieldByIndexAndShortName then hands each result column a
 * field not yet taken and marks it Linked. The lookups return plain pointers that the schema still
 * owns, or null when nothing fits.
 */
#include "dbc/DsSelectSchema.h"

#include <algorithm>

#include "rtl/RtlConsts.h"
#include "rtl/SysUtils.h"

namespace {

[[noreturn]] void RaiseIndexError(int32_t Index) {
    throw EListError(Format(SListIndexError, Index));
}

// The first match in list order wins over later duplicates; null when there is none.
template <typename Item>
Item* FindFirst(const std::vector<std::unique_ptr<Item>>& Items, auto&& Matches) {
    auto it = std::find_if(Items.begin(), Items.end(),
                           [&](const std::unique_ptr<Item>& item) { return Matches(*item); });
    return it == Items.end() ? nullptr : it->get();
}

// The narrowest room a client library describes a result column's name in
// (an ASA descriptor's 30 bytes).
constexpr size_t NarrowestNameRoom = 30;

// Whether Label is Name cut by a client library that describes names in a
// room of its own length: as long as such a room at least, and the start of
// the longer Name.
bool IsNameCut(const std::string& Name, const std::string& Label) {
    // A name of 34 bytes described by its first 30 counts as cut. A label of 29 bytes does not, as
    // a short label may well be another column's full name. Equal names fail the size test, so
    // callers compare for equality themselves.
    return Label.size() >= NarrowestNameRoom && Name.size() > Label.size() &&
           (Name.compare(0, Label.size(), Label) == 0 || SameText(Name.substr(0, Label.size()), Label));
}

}  // namespace

std::string TDsTableRef::GetFullName() const {
    std::string result = Catalog + "." + Schema + "." + Table;
    // Leading dots come from empty parts: schema "s" and table "t" give ".s.t", then "s.t". An
    // empty schema after a catalog keeps its dot, as in "c..t". With all parts empty the search
    // gives npos, and the whole text is erased.
    result.erase(0, result.find_first_not_of('.'));
    return result;
}

void TDsSelectSchema::AddField(std::unique_ptr<TDsFieldRef> FieldRef) {
    FFields.push_back(std::move(FieldRef));
}

void TDsSelectSchema::InsertField(int32_t Index, std::unique_ptr<TDsFieldRef> FieldRef) {
    // An Index equal to the count is allowed here and appends; GetField refuses it.
    if (Index < 0 || Index > GetFieldCount()) RaiseIndexError(Index);
    FFields.insert(FFields.begin() + Index, std::move(FieldRef));
}

void TDsSelectSchema::DeleteField(TDsFieldRef* FieldRef) {
    auto it = std::find_if(FFields.begin(), FFields.end(),
                           [&](const std::unique_ptr<TDsFieldRef>& f) { return f.get() == FieldRef; });
    // The field is found by address, not by name. Erasing destroys it, so FieldRef must not be
    // used afterwards; a pointer not in the list changes nothing.
    if (it != FFields.end()) FFields.erase(it);
}

void TDsSelectSchema::AddTable(std::unique_ptr<TDsTableRef> TableRef) {
    FTables.push_back(std::move(TableRef));
}

TDsFieldRef* TDsSelectSchema::GetField(int32_t Index) const {
    if (Index < 0 || Index >= GetFieldCount()) RaiseIndexError(Index);
    return FFields[Index].get();
}

TDsTableRef* TDsSelectSchema::GetTable(int32_t Index) const {
    if (Index < 0 || Index >= GetTableCount()) RaiseIndexError(Index);
    return FTables[Index].get();
}

TDsTableRef* TDsSelectSchema::FindTableByFullName(const std::string& Catalog,
                                                  const std::string& Schema,
                                                  const std::string& Table) const {
    // The catalog is not compared.
    if (TDsTableRef* table = FindFirst(FTables, [&](const TDsTableRef& t) {
            return t.Schema == Schema && t.Table == Table;
        }))
        return table;
    // Falls back to a table written without a schema, so "s.t.id" still finds its table in "from
    // t".
    return FindFirst(FTables,
                     [&](const TDsTableRef& t) { return t.Schema.empty() && t.Table == Table; });
}

TDsTableRef* TDsSelectSchema::FindTableByShortName(const std::string& Table) const {
    // Aliases of all tables go before table names: in "from a b, b c" the name "b" means table a.
    if (TDsTableRef* table = FindFirst(FTables, [&](const TDsTableRef& t) { return t.Alias == Table; }))
        return table;
    return FindFirst(FTables, [&](const TDsTableRef& t) { return t.Table == Table; });
}

TDsFieldRef* TDsSelectSchema::FindFieldByShortName(const std::string& Field) const {
    // Fields without an alias hold an empty one, so an empty name would match the first of them.
    if (Field.empty()) return nullptr;
    if (TDsFieldRef* field = FindFirst(FFields, [&](const TDsFieldRef& f) { return f.Alias == Field; }))
        return field;
    return FindFirst(FFields, [&](const TDsFieldRef& f) { return f.Field == Field; });
}

TDsFieldRef* TDsSelectSchema::LinkFieldByIndexAndShortName(int32_t ColumnIndex,
                                                           const std::string& Field) {
    if (Field.empty()) return nullptr;
    TDsFieldRef* found = nullptr;
    // ColumnIndex counts from 1. Outside the list, or when the field there does not fit, the
    // search goes on by name: alias, then qualified name, then plain field name.
    if (ColumnIndex >= 1 && ColumnIndex <= GetFieldCount()) {
        TDsFieldRef* atPosition = FFields[ColumnIndex - 1].get();
        // A label the client cut is the name at its position, never another
        // column that the cut name happens to spell.
        const std::string& named = atPosition->Alias.empty() ? atPosition->Field : atPosition->Alias;
        if (!atPosition->Linked &&
            (atPosition->Alias == Field || atPosition->Field == Field || IsNameCut(named, Field)))
            found = atPosition;
    }
    if (!found)
        found = FindFirst(FFields,
                          [&](const TDsFieldRef& f) { return !f.Linked && f.Alias == Field; });
    if (!found)
        found = FindFirst(FFields, [&](const TDsFieldRef& f) {
            // For labels that carry the table, such as "c.id" or "customer.id". Fields without a
            // table are passed over, as there is no TableRef to read.
            return !f.Linked && f.TableRef &&
                   (f.TableRef->Alias + "." + f.Field == Field ||
                    f.TableRef->Table + "." + f.Field == Field);
        });
    if (!found)
        found = FindFirst(FFields,
                          [&](const TDsFieldRef& f) { return !f.Linked && f.Field == Field; });
    // Taking the field out of later searches gives "select id, id" two different fields for its
    // two columns. A second call for the same column therefore does not return the same field.
    if (found) found->Linked = true;
    return found;
}

void TDsSelectSchema::ConvertIdentifiers(IDsIdentifierConvertor& Convertor) {
    for (auto& f : FFields)
        for (std::string* part : {&f->Catalog, &f->Schema, &f->Table, &f->Field, &f->Alias})
            *part = Convertor.ExtractQuote(*part);
    for (auto& t : FTables)
        for (std::string* part : {&t->Catalog, &t->Schema, &t->Table, &t->Alias})
            *part = Convertor.ExtractQuote(*part);
}

void TDsSelectSchema::LinkReferences(const IDsIdentifierConvertorPtr& Convertor) {
    // Must come before the lookups below, which compare names exactly: a quoted name in the field
    // would not equal the same name unquoted in the table.
    if (Convertor) ConvertIdentifiers(*Convertor);

    std::vector<std::unique_ptr<TDsFieldRef>> linked;
    linked.reserve(FFields.size());
    for (const auto& f : FFields) {
        // Entries that are not plain columns are copied unchanged, to keep their place in the
        // list.
        if (!f->IsField) {
            linked.push_back(std::make_unique<TDsFieldRef>(false, f->Catalog, f->Schema, f->Table,
                                                           f->Field, f->Alias, f->TableRef));
            continue;
        }
        // With "from a, b" the star becomes the two fields a.* and b.*, in table order; without
        // tables it disappears.
        if (f->Field == "*" && f->Table.empty()) {
            // A bare "*" stands for every column of every table.
            for (const auto& t : FTables)
                linked.push_back(std::make_unique<TDsFieldRef>(true, t->Catalog, t->Schema,
                                                               t->Table, "*", "", t.get()));
            continue;
        }
        TDsTableRef* table = nullptr;
        // A column written without a table matches neither branch and stays without a TableRef,
        // even when there is just one table.
        if (!f->Schema.empty() && !f->Table.empty())
            table = FindTableByFullName(f->Catalog, f->Schema, f->Table);
        else if (!f->Table.empty())
            table = FindTableByShortName(f->Table);
        // The table's own names replace what was written: with "from customer c", the field "c.id"
        // gets the Table "customer".
        if (table)
            linked.push_back(std::make_unique<TDsFieldRef>(true, table->Catalog, table->Schema,
                                                           table->Table, f->Field, f->Alias,
                                                           table));
        else
            linked.push_back(std::make_unique<TDsFieldRef>(true, f->Catalog, f->Schema, f->Table,
                                                           f->Field, f->Alias, nullptr));
    }
    // The old field objects are destroyed here, so field pointers obtained before this call are no
    // longer valid; table pointers are, as FTables keeps its objects.
    FFields = std::move(linked);
}
