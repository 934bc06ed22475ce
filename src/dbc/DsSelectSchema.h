// The field and table references of one SELECT: the select list and the FROM
// list as the statement analyser read them, and the links between them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsClasses.h"

// Quoting of identifiers as the database stores them.
class IDsIdentifierConvertor : public virtual IInterface {
public:
    virtual bool NeedsQuoting(const std::string& Name) = 0;
    virtual bool IsQuoted(const std::string& Name) = 0;
    virtual std::string Quote(const std::string& Name) = 0;
    // The name unquoted and case-folded as the database stores names.
    virtual std::string ExtractQuote(const std::string& Name) = 0;
};
using IDsIdentifierConvertorPtr = std::shared_ptr<IDsIdentifierConvertor>;

// A table of the FROM list.
class TDsTableRef {
public:
    TDsTableRef() = default;
    TDsTableRef(std::string Catalog, std::string Schema, std::string Table, std::string Alias)
        : Catalog(std::move(Catalog)), Schema(std::move(Schema)), Table(std::move(Table)),
          Alias(std::move(Alias)) {}

    // Catalog.Schema.Table without the leading dots of empty parts.
    std::string GetFullName() const;

    std::string Catalog;
    std::string Schema;
    std::string Table;
    std::string Alias;
};

// An item of the select list: a column reference (IsField) or an expression
// known only by its alias.
class TDsFieldRef {
public:
    TDsFieldRef() = default;
    TDsFieldRef(bool IsField, std::string Catalog, std::string Schema, std::string Table,
                std::string Field, std::string Alias, TDsTableRef* TableRef)
        : IsField(IsField), Catalog(std::move(Catalog)), Schema(std::move(Schema)),
          Table(std::move(Table)), Field(std::move(Field)), Alias(std::move(Alias)),
          TableRef(TableRef) {}

    bool IsField = false;
    std::string Catalog;
    std::string Schema;
    std::string Table;
    std::string Field;
    std::string Alias;
    // The table of the same schema this field belongs to (not owned).
    TDsTableRef* TableRef = nullptr;
    // Set once a result column has claimed this field.
    bool Linked = false;
};

// The schema owns every reference added to it. Indexes count from 0, except
// the result-column index of LinkFieldByIndexAndShortName, which counts from 1.
class IDsSelectSchema : public virtual IInterface {
public:
    virtual void AddField(std::unique_ptr<TDsFieldRef> FieldRef) = 0;
    virtual void InsertField(int32_t Index, std::unique_ptr<TDsFieldRef> FieldRef) = 0;
    // Removes and frees FieldRef.
    virtual void DeleteField(TDsFieldRef* FieldRef) = 0;
    virtual void AddTable(std::unique_ptr<TDsTableRef> TableRef) = 0;
    // Unquotes the names through Convertor (when given) and links every field
    // to its table; a bare "*" becomes one "*" per table.
    virtual void LinkReferences(const IDsIdentifierConvertorPtr& Convertor) = 0;
    virtual TDsTableRef* FindTableByFullName(const std::string& Catalog,
                                             const std::string& Schema,
                                             const std::string& Table) const = 0;
    virtual TDsTableRef* FindTableByShortName(const std::string& Table) const = 0;
    virtual TDsFieldRef* FindFieldByShortName(const std::string& Field) const = 0;
    // Claims the field for the result column ColumnIndex labelled Field.
    virtual TDsFieldRef* LinkFieldByIndexAndShortName(int32_t ColumnIndex,
                                                      const std::string& Field) = 0;
    virtual int32_t GetFieldCount() const = 0;
    virtual int32_t GetTableCount() const = 0;
    virtual TDsFieldRef* GetField(int32_t Index) const = 0;
    virtual TDsTableRef* GetTable(int32_t Index) const = 0;
};
using IDsSelectSchemaPtr = std::shared_ptr<IDsSelectSchema>;

class TDsSelectSchema : public TDsAbstractObject, public IDsSelectSchema {
public:
    void AddField(std::unique_ptr<TDsFieldRef> FieldRef) override;
    void InsertField(int32_t Index, std::unique_ptr<TDsFieldRef> FieldRef) override;
    void DeleteField(TDsFieldRef* FieldRef) override;
    void AddTable(std::unique_ptr<TDsTableRef> TableRef) override;
    void LinkReferences(const IDsIdentifierConvertorPtr& Convertor) override;
    TDsTableRef* FindTableByFullName(const std::string& Catalog, const std::string& Schema,
                                     const std::string& Table) const override;
    TDsTableRef* FindTableByShortName(const std::string& Table) const override;
    TDsFieldRef* FindFieldByShortName(const std::string& Field) const override;
    TDsFieldRef* LinkFieldByIndexAndShortName(int32_t ColumnIndex,
                                              const std::string& Field) override;
    int32_t GetFieldCount() const override { return static_cast<int32_t>(FFields.size()); }
    int32_t GetTableCount() const override { return static_cast<int32_t>(FTables.size()); }
    TDsFieldRef* GetField(int32_t Index) const override;
    TDsTableRef* GetTable(int32_t Index) const override;

private:
    void ConvertIdentifiers(IDsIdentifierConvertor& Convertor);

    std::vector<std::unique_ptr<TDsFieldRef>> FFields;
    std::vector<std::unique_ptr<TDsTableRef>> FTables;
};
