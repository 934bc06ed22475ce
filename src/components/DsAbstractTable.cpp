/*
 * Keeps a table name and turns it into the SELECT that runs. Setting the name stores readable SQL
 * with the name as typed; opening a statement builds the text again, with the name split at its
 * dots and each part quoted by the connection's convertor. That needs the low-level connection to
 * be held already.
 */
#include "components/DsAbstractTable.h"

#include "components/DsConnection.h"
#include "dbc/DsMessages.h"
#include "rtl/SysUtils.h"

void TDsAbstractTable::SetTableName(const std::string& Value) {
    if (Value == FTableName) return;
    FTableName = Value;
    if (FTableName.empty())
        GetSQL()->Clear();
    else
        GetSQL()->SetText(Format("SELECT * FROM %s", FTableName));
}

std::string TDsAbstractTable::QuotedTableName() {
    IDsDatabaseMetadataPtr metadata = GetConnection()->GetDbcConnection()->GetMetadata();
    IDsIdentifierConvertorPtr convertor = metadata->GetIdentifierConvertor();
    const std::string quote = metadata->GetIdentifierQuoteString();
    // One quote character serves both ends; with two, such as "[]", the second closes. With none,
    // every dot splits.
    const char open = quote.empty() ? '\0' : quote[0];
    const char close = quote.size() > 1 ? quote[1] : open;

    // Catalog, schema and table parts, split at the dots outside quotes.
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (size_t i = 0; i < FTableName.size(); ++i) {
        const char ch = FTableName[i];
        if (!quoted && ch == '.') {
            parts.emplace_back();
            continue;
        }
        if (open != '\0' && !quoted && ch == open && parts.back().empty())
            quoted = true;
        else if (quoted && ch == close) {
            // A doubled closing quote stays inside the name.
            if (i + 1 < FTableName.size() && FTableName[i + 1] == close)
                parts.back() += FTableName[i++];
            else
                quoted = false;
        }
        // Quotes stay in the part, so the loop below can tell a quoted part from a plain one:
        // "a.b"."c""d" gives a.b and c"d.
        parts.back() += ch;
    }

    // Each part becomes one identifier, whatever it holds: a name that is
    // not a table can only fail, never change the statement.
    std::string result;
    for (const std::string& part : parts) {
        std::string name = part;
        if (open != '\0' && name.size() >= 2 && name.front() == open && name.back() == close) {
            name = name.substr(1, name.size() - 2);
            const std::string closeText(1, close);
            name = StringReplace(name, closeText + closeText, closeText, rfReplaceAll);
        }
        // Reached by "a..b", a trailing dot or an empty pair of quotes.
        if (name.empty()) throw EDsDatabaseError(Format(SInvalidTableName, FTableName));
        if (!result.empty()) result += ".";
        result += convertor->Quote(name);
    }
    return result;
}

IDsPreparedStatementPtr TDsAbstractTable::CreateStatement(const std::string& SQL,
                                                          const TStrings* Properties) {
    // With a name set, the SQL passed in is ignored.
    if (FTableName.empty()) return TDsAbstractDataset::CreateStatement(SQL, Properties);
    return TDsAbstractDataset::CreateStatement("SELECT * FROM " + QuotedTableName(), Properties);
}
