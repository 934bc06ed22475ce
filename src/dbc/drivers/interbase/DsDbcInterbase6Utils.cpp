/*
 * Wraps the Interbase/Firebird client's C interface for the rest of the driver: parameter blocks,
 * statement handles, info replies, blobs, and the buffers through which values pass. Client calls
 * fill a zeroed status vector, and CheckStatusVector turns an error in it into a logged exception.
 * A statement starts with PrepareStatementHandle; DescribeResultColumns and BindParameters then
 * describe a descriptor, grow it and describe it again when it is too small, and allocate its
 * buffers. TDsSQLDA owns that C-allocated memory. TDsParamsSQLDA mostly retypes a variable to suit
 * the value bound, while TDsResultSQLDA converts from the type described and keeps read blobs for
 * the current row.
 */
#include "dbc/drivers/interbase/DsDbcInterbase6Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/interbase/DsDbcInterbase6.h"
#include "dbc/drivers/interbase/DsPlainInterbase6.h"
#include "rtl/DateUtils.h"

using namespace InterbaseClient;

namespace {

constexpr char SOutOfRange[] = "Out of Range.";
constexpr char SInvalidStateDot[] = "Invalid State.";
// The limit is what the one-byte length in a parameter block can say; %s takes the parameter's
// name.
constexpr char SParameterTooLong[] = "The value of %s is longer than 255 bytes";
constexpr char SBlobTooLarge[] = "The blob is too large to be read";

// Blobs are written in segments of this many bytes.
constexpr size_t BlobSegmentSize = 16384;
// A blob read at once must fit this many bytes.
constexpr int64_t MaxBlobSize = 1024LL * 1024 * 1024;

// 10^Scale for the scales 0 to 18.
int64_t ScaleDivisor(int Scale) {
    // The table ends at 10^18, the largest power of ten a signed 64-bit integer holds.
    static const int64_t Divisors[] = {1LL,
                                       10LL,
                                       100LL,
                                       1000LL,
                                       10000LL,
                                       100000LL,
                                       1000000LL,
                                       10000000LL,
                                       100000000LL,
                                       1000000000LL,
                                       10000000000LL,
                                       100000000000LL,
                                       1000000000000LL,
                                       10000000000000LL,
                                       100000000000000LL,
                                       1000000000000000LL,
                                       10000000000000000LL,
                                       100000000000000000LL,
                                       1000000000000000000LL};
    // Descriptors keep the scale as a negative number, other callers as a positive one; both are
    // taken, so -2 and 2 give 100.
    if (Scale < 0) Scale = -Scale;
    // The clamp keeps the index inside the table of 19 entries.
    return Divisors[std::min(Scale, 18)];
}

// Character set 1 (OCTETS) holds bytes, not text.
constexpr int OctetsCharacterSet = 1;
}  // namespace

// The most bytes one character can take in the character set of a text column. The set's number is
// in the low byte of SubType and the collation above it, so 260 (0x104) still finds set 4 and
// gives 4. A set not listed counts one byte per character.
int CharacterSetMaxBytes(int SubType) {
    switch (SubType & 0xFF) {
        case 3: return 3;  // UNICODE_FSS
        case 4: return 4;  // UTF8
        case 5:            // SJIS_0208
        case 6:            // EUCJ_0208
        case 44:           // KSC_5601
        case 56:           // BIG_5
        case 57:           // GB_2312
        case 67:           // GBK
        case 68: return 2; // CP943C
        case 69: return 4; // GB18030
        default: return 1;
    }
}

namespace {
// The low bit of sqltype tells only whether the column may be null, so it is masked off before the
// comparison. The answer decides two things: GetSQLType reports stBytes instead of stString, and
// TextValue keeps trailing spaces.
bool IsOctets(const XSQLVAR& Var) {
    const int code = Var.sqltype & ~1;
    return (code == SQL_TEXT || code == SQL_VARYING) &&
           (Var.sqlsubtype & 0xFF) == OctetsCharacterSet;
}

// ScaledIntegerChars writes no terminating zero, so the string is built from the count it returns.
std::string ScaledIntegerText(int64_t Scaled, int Scale) {
    char text[ScaledIntegerRoom];
    return std::string(text, ScaledIntegerChars(Scaled, Scale, text));
}

// The little-endian integer of Length bytes at Buffer, read by the client.
int32_t VaxInteger(const IDsInterbasePlainDriverPtr& PlainDriver, const char* Buffer, int Length) {
    return PlainDriver->isc_vax_integer(Buffer, static_cast<int16_t>(Length));
}

// The broken-down form of Value and its milliseconds; a moment outside the
// calendar raises EConvertError.
TIscTm TmOfDateTime(TDateTime Value, int& msec) {
    int year, month, day, hour, minute, second;
    DecodeDateTime(Value, year, month, day, hour, minute, second, msec);
    TIscTm tm{};
    // The C form counts years from 1900 and months from 0: 15 March 2024 becomes 124, 2, 15.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

}  // namespace

// The number an integer column with a scale stands for: 12345 with scale -2 is 12345 / 100 =
// 123.45. The sign of Scale does not matter.
long double ScaledIntegerValue(int64_t Value, int Scale) {
    return static_cast<long double>(Value) / static_cast<long double>(ScaleDivisor(Scale));
}

namespace {

// A text "yyyy-mm-dd" (optionally with a time after it) as a date-time;
// false when it is no such date.
bool TryParseSqlDate(const std::string& Text, TDateTime& Value) {
    const std::string text = Trim(Text);
    int year = 0, month = 0, day = 0;
    size_t pos = 0;
    // Reads up to maxDigits digits from pos and leaves pos on the first character not taken; false
    // when there was no digit. Fewer digits are accepted, so "2024-3-5" reads as 5 March 2024.
    auto number = [&](int& out, size_t maxDigits) {
        size_t digits = 0;
        out = 0;
        while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
            out = out * 10 + (text[pos++] - '0');
            ++digits;
        }
        return digits > 0;
    };
    // The length test stands before text[pos++], so a text ending after the year is refused
    // without reading past its end; the increment then steps over the dash.
    if (!number(year, 4) || pos >= text.size() || text[pos++] != '-') return false;
    if (!number(month, 2) || pos >= text.size() || text[pos++] != '-') return false;
    if (!number(day, 2)) return false;
    TDateTime date = 0;
    // Refuses days the calendar does not have, such as 2023-02-30.
    if (!TryEncodeDate(year, month, day, date)) return false;
    // After the day only a space or a 'T' may follow. "2024-01-011" is refused here, since the day
    // took two digits and a third is left over.
    if (pos < text.size() && text[pos] != ' ' && text[pos] != 'T') return false;
    // With something after the date, the whole text is converted again to take in the time; a bare
    // date uses the value already encoded.
    Value = pos < text.size() ? AnsiSqlDateToDateTime(text) : date;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameter names

const std::vector<TDsIbParam>& DatabaseParams() {
    // Built once, on first use. The codes come from the position in Names: the first name gets 1,
    // isc_dpb_num_buffers 5, isc_dpb_gstat_attach 67. Inserting, removing or moving a name shifts
    // the codes after it and breaks the numbered cases in BuildDatabaseParameterBlock.
    static const std::vector<TDsIbParam> params = [] {
        static const char* const Names[] = {"isc_dpb_cdd_pathname",
                                            "isc_dpb_allocation",
                                            "isc_dpb_journal",
                                            "isc_dpb_page_size",
                                            "isc_dpb_num_buffers",
                                            "isc_dpb_buffer_length",
                                            "isc_dpb_debug",
                                            "isc_dpb_garbage_collect",
                                            "isc_dpb_verify",
                                            "isc_dpb_sweep",
                                            "isc_dpb_enable_journal",
                                            "isc_dpb_disable_journal",
                                            "isc_dpb_dbkey_scope",
                                            "isc_dpb_number_of_users",
                                            "isc_dpb_trace",
                                            "isc_dpb_no_garbage_collect",
                                            "isc_dpb_damaged",
                                            "isc_dpb_license",
                                            "isc_dpb_sys_user_name",
                                            "isc_dpb_encrypt_key",
                                            "isc_dpb_activate_shadow",
                                            "isc_dpb_sweep_interval",
                                            "isc_dpb_delete_shadow",
                                            "isc_dpb_force_write",
                                            "isc_dpb_begin_log",
                                            "isc_dpb_quit_log",
                                            "isc_dpb_no_reserve",
                                            "isc_dpb_username",
                                            "isc_dpb_password",
                                            "isc_dpb_password_enc",
                                            "isc_dpb_sys_user_name_enc",
                                            "isc_dpb_interp",
                                            "isc_dpb_online_dump",
                                            "isc_dpb_old_file_size",
                                            "isc_dpb_old_num_files",
                                            "isc_dpb_old_file",
                                            "isc_dpb_old_start_page",
                                            "isc_dpb_old_start_seqno",
                                            "isc_dpb_old_start_file",
                                            "isc_dpb_drop_walfile",
                                            "isc_dpb_old_dump_id",
                                            "isc_dpb_wal_backup_dir",
                                            "isc_dpb_wal_chkptlen",
                                            "isc_dpb_wal_numbufs",
                                            "isc_dpb_wal_bufsize",
                                            "isc_dpb_wal_grp_cmt_wait",
                                            "isc_dpb_lc_messages",
                                            "isc_dpb_lc_ctype",
                                            "isc_dpb_cache_manager",
                                            "isc_dpb_shutdown",
                                            "isc_dpb_online",
                                            "isc_dpb_shutdown_delay",
                                            "isc_dpb_reserved",
                                            "isc_dpb_overwrite",
                                            "isc_dpb_sec_attach",
                                            "isc_dpb_disable_wal",
                                            "isc_dpb_connect_timeout",
                                            "isc_dpb_dummy_packet_interval",
                                            "isc_dpb_gbak_attach",
                                            "isc_dpb_sql_role_name",
                                            "isc_dpb_set_page_buffers",
                                            "isc_dpb_working_directory",
                                            "isc_dpb_sql_dialect",
                                            "isc_dpb_set_db_readonly",
                                            "isc_dpb_set_db_sql_dialect",
                                            "isc_dpb_gfix_attach",
                                            "isc_dpb_gstat_attach"};
        // The version marker takes index 0, which LookupCode skips; its code 1 is also that of the
        // first real parameter.
        std::vector<TDsIbParam> result{{"isc_dpb_version1", 1}};
        uint16_t code = 1;
        for (const char* name : Names) result.push_back({name, code++});
        return result;
    }();
    return params;
}

// These codes do not run in sequence, so each is written out. Some stand twice, such as 3 for
// isc_tpb_version3 and isc_tpb_shared, which does no harm because the search goes from name to
// code. The first entry must stay the version 1 marker, as LookupCode skips it.
const std::vector<TDsIbParam>& TransactionParams() {
    static const std::vector<TDsIbParam> params = {
        {"isc_tpb_version1", 1},        {"isc_tpb_version3", 3},
        {"isc_tpb_consistency", 1},     {"isc_tpb_concurrency", 2},
        {"isc_tpb_exclusive", 5},       {"isc_tpb_shared", 3},
        {"isc_tpb_protected", 4},       {"isc_tpb_wait", 6},
        {"isc_tpb_nowait", 7},          {"isc_tpb_read", 8},
        {"isc_tpb_write", 9},           {"isc_tpb_ignore_limbo", 14},
        {"isc_tpb_read_committed", 15}, {"isc_tpb_rec_version", 17},
        {"isc_tpb_no_rec_version", 18}, {"isc_tpb_lock_read", 10},
        {"isc_tpb_lock_write", 11}};
    return params;
}

namespace {

// Finds the code of a parameter name, 0 when the table has none. The search begins at 1 because
// entry 0 is the version marker and not a parameter. The comparison is exact, so callers lower the
// case of the name first.
uint16_t LookupCode(const std::vector<TDsIbParam>& Table, const std::string& Name) {
    for (size_t i = 1; i < Table.size(); ++i)
        if (Name == Table[i].Name) return Table[i].Code;
    return 0;
}

}  // namespace

uint16_t LookupDatabaseParameterCode(const std::string& Name) {
    return LookupCode(DatabaseParams(), Name);
}

uint16_t LookupTransactionParameterCode(const std::string& Name) {
    return LookupCode(TransactionParams(), Name);
}

// ---------------------------------------------------------------------------
// Status vector

void CheckStatusVector(const IDsInterbasePlainDriverPtr& PlainDriver, TIscStatusVector StatusVector,
                       TDsLoggingCategory LogCategory, const std::string& SQL) {
    // An error shows as 1 in the first element and the error code in the second. Success and mere
    // warnings have 0 there, so the caller simply goes on.
    if (StatusVector[0] != 1 || StatusVector[1] <= 0) return;

    std::string errorText;
    char buffer[1025];
    ISC_STATUS* cursor = StatusVector.data();
    // Each call moves the cursor past one message; the vector holds at most
    // this many.
    for (size_t guard = 0; guard < ISC_STATUS_LENGTH; ++guard) {
        // Clearing the buffer each time, together with strnlen, keeps leftovers of a longer
        // earlier message out of the text.
        std::memset(buffer, 0, sizeof buffer);
        // The client returns 0 when no message is left, which is the usual way out of the loop.
        if (PlainDriver->isc_interprete(buffer, &cursor) <= 0) break;
        errorText += ' ';
        errorText.append(buffer, strnlen(buffer, sizeof buffer - 1));
    }
    // Reduces the vector to one SQLCODE, such as -902 for a lost connection. It travels in the
    // exception, where DropStatementBox tests it.
    const int32_t errorCode = PlainDriver->isc_sqlcode(StatusVector.data());
    std::memset(buffer, 0, sizeof buffer);
    // One byte less than the buffer has is offered, so the last byte stays zero.
    PlainDriver->isc_sql_interprete(static_cast<int16_t>(errorCode), buffer, 1024);
    const std::string sqlMessage(buffer, strnlen(buffer, sizeof buffer - 1));
    const std::string sqlPart = SQL.empty() ? std::string() : Format(" The SQL: %s; ", SQL);
    // When the vector yields no message, the text of the SQLCODE stands in, and the general
    // unknown-error text when that is empty too; the exception thus has a message in either case.
    if (errorText.empty())
        errorText = " " + (sqlMessage.empty() ? std::string(SUnknownError) : sqlMessage);

    // The error is logged before the throw, so it reaches the log even when a caller swallows the
    // exception, as PrepareStatementHandle does with a failing cleanup.
    DriverManager()->LogError(LogCategory, PlainDriver->GetProtocol(), sqlMessage + sqlPart,
                              errorCode, errorText);
    throw EDsSQLException(
        errorCode,
        Format("SQL Error: %s. Error Code: %d. %s", errorText, errorCode, sqlMessage) + sqlPart);
}

// ---------------------------------------------------------------------------
// Parameter blocks

std::string BuildDatabaseParameterBlock(const TStrings* Params, uint16_t& Dialect) {
    // The block is a version byte followed by code, length and value for each parameter. Params
    // holds one parameter a line, the name parted from its value by '=' or white space. A line
    // without a separator is skipped, so a parameter whose value is ignored still needs one:
    // "isc_dpb_sweep=" counts, "isc_dpb_sweep" does not. Null Params give the version byte alone.
    std::string block(1, isc_dpb_version1);
    if (!Params) return block;
    for (int i = 0; i < Params->GetCount(); ++i) {
        const std::string line = Params->Get(i);
        const size_t separator = line.find_first_of(" =\t\n\r");
        if (separator == std::string::npos || separator == 0) continue;
        // Only the name is lowered, because the lookup is exact. The value keeps its case, which
        // matters for passwords.
        const std::string name = LowerCase(line.substr(0, separator));
        // Everything after the first separator belongs to the value, further '=' signs and spaces
        // included.
        const std::string value = line.substr(separator + 1);
        // The list may hold other settings of the connection; they are passed over without an
        // error.
        if (name.rfind("isc_dpb_", 0) != 0) continue;
        const uint16_t code = LookupDatabaseParameterCode(name);
        switch (code) {
            // Small numbers go as one byte: isc_dpb_num_buffers=75 appends 5, 1, 75. A value that
            // is no number raises in StrToInt.
            case 5:
            case 9:
            case 13:
            case 17:
            case 24:
            case 27:
                block += static_cast<char>(code);
                block += '\1';
                block += static_cast<char>(StrToInt(value) & 0xFF);
                break;
            // The value byte is fixed here; whatever the line gives as its value is not used.
            case 10:
                block += static_cast<char>(code);
                block += '\1';
                block += '\2';
                break;
            // Text values go with a one-byte length: isc_dpb_lc_ctype=UTF8 appends 48, 4 and the
            // four letters.
            case 18:
            case 19:
            case 20:
            case 28:
            case 29:
            case 30:
            case 47:
            case 48:
            case 60:
                // A longer value would wrap the length byte, and the client would read the rest of
                // the text as further parameters.
                if (value.size() > 255) throw EDsSQLException(Format(SParameterTooLong, name));
                block += static_cast<char>(code);
                block += static_cast<char>(value.size());
                block += value;
                break;
            // These are sent with a single zero byte, whatever value the line gives.
            case 21:
            case 23:
            case 25:
            case 26:
                block += static_cast<char>(code);
                block += '\1';
                block += '\0';
                break;
            // The sweep interval takes four bytes, lowest first, on any machine: 20000 (0x4E20)
            // appends 22, 4, 0x20, 0x4E, 0, 0.
            case 22: {
                const uint32_t number = static_cast<uint32_t>(StrToInt(value));
                block += static_cast<char>(code);
                block += '\4';
                for (int shift = 0; shift < 32; shift += 8)
                    block += static_cast<char>((number >> shift) & 0xFF);
                break;
            }
            // This one adds nothing to the block. It sets the caller's Dialect, which statements
            // are later prepared and described with; a value that is no number gives 0. Without
            // such a line Dialect keeps what the caller put there.
            case 65: Dialect = static_cast<uint16_t>(StrToIntDef(value, 0)); break;
            // Code 0 for an unknown name ends here, as do known names without a case: the line
            // leaves no trace in the block.
            default: break;
        }
    }
    return block;
}

// Collects the transaction options into one byte string and fills the structure the client takes
// when it starts a transaction. Teb.tpb points into the Tpb string of the same object, so that
// object must live as long as Teb is in use and Tpb must not change afterwards. Params holds one
// option name a line; null means none.
std::unique_ptr<TDsTransactionBlock> BuildTransactionBlock(const TStrings* Params,
                                                           isc_db_handle* DbHandle) {
    auto result = std::make_unique<TDsTransactionBlock>();
    std::string block;
    bool isolation = false;
    if (Params) {
        for (int i = 0; i < Params->GetCount(); ++i) {
            // Most options have no value, so the whole line is taken as the name. The original
            // line is kept beside the lowered one because its case may matter.
            const std::string line = Params->Get(i);
            const std::string name = LowerCase(line);
            const uint16_t code =
                name.rfind("isc_tpb_", 0) == 0 ? LookupTransactionParameterCode(name) : 0;
            // Lines that are not transaction options, and names the table does not know, are
            // skipped without an error. isc_tpb_version1 is among them, since LookupCode passes
            // over the first entry. No version byte is added here either: it gets in through a
            // line isc_tpb_version3, which must come first.
            if (code == 0) continue;
            block += static_cast<char>(code);
            if (code == 10 || code == 11) {
                // A table lock names its table; the line's own text stands
                // there, cut to what the length byte can say.
                const std::string table = line.substr(0, 255);
                block += static_cast<char>(table.size());
                block += table;
            }
            // The codes of consistency (1), concurrency (2) and read committed (15): the isolation
            // levels.
            if (code == 1 || code == 2 || code == 15) isolation = true;
        }
    }
    // Without an isolation level the whole list is dropped and the transaction starts with the
    // client's defaults; isc_tpb_nowait alone therefore has no effect.
    if (!block.empty() && isolation) result->Tpb = std::move(block);
    result->Teb.db_handle = DbHandle;
    // Length and pointer are taken only after the block has moved to its final place, as a move
    // may change the address of the characters.
    result->Teb.tpb_length = static_cast<int32_t>(result->Tpb.size());
    // A null pointer with length 0 asks the client for its default transaction.
    result->Teb.tpb = result->Tpb.empty() ? nullptr : result->Tpb.data();
    return result;
}

// ---------------------------------------------------------------------------
// Statement helpers

int PrepareStatementHandle(const IDsInterbasePlainDriverPtr& PlainDriver, isc_db_handle* DbHandle,
                           isc_tr_handle* TrHandle, uint16_t Dialect, const std::string& SQL,
                           isc_stmt_handle& StmtHandle) {
    // The SQL goes to the client as a zero-terminated string (its length is given as 0), so a zero
    // byte inside would cut the statement short there.
    RefuseZeroByteInStatement(SQL);
    TIscStatusVector status{};
    PlainDriver->isc_dsql_alloc_statement2(status.data(), DbHandle, &StmtHandle);
    // Checked outside the try: when the allocation fails there is no handle to drop.
    CheckStatusVector(PlainDriver, status, lcExecute, SQL);
    try {
        status = {};
        PlainDriver->isc_dsql_prepare(status.data(), TrHandle, &StmtHandle, 0, SQL.c_str(), Dialect,
                                      nullptr);
        CheckStatusVector(PlainDriver, status, lcExecute, SQL);
        // The type steers the caller: it tells whether rows can come and which count
        // QueryAffectedRows asks for.
        const int type = QueryStatementType(PlainDriver, StmtHandle);
        // Refused are a type the server did not tell (0), the two blob segment statements and SET
        // TRANSACTION. The type is known only after preparing, so the handle already exists and
        // the catch below drops it.
        if (type == 0 || type == isc_info_sql_stmt_get_segment ||
            type == isc_info_sql_stmt_put_segment || type == isc_info_sql_stmt_start_trans)
            throw EDsSQLException(SStatementIsNotAllowed);
        return type;
    } catch (...) {
        // A failure while dropping is swallowed, so that the caller sees the error that brought it
        // here. StmtHandle is 0 afterwards.
        try {
            DropStatement(PlainDriver, StmtHandle);
        } catch (...) {
        }
        throw;
    }
}

int QueryStatementType(const IDsInterbasePlainDriverPtr& PlainDriver, isc_stmt_handle& StmtHandle) {
    // Asks the server what kind of statement was prepared. The reply holds the item code, a
    // two-byte length and the value, so the value starts at offset 3. A reply in any other shape
    // gives 0, which PrepareStatementHandle refuses.
    TIscStatusVector status{};
    const char request[] = {isc_info_sql_stmt_type};
    char reply[8] = {};
    PlainDriver->isc_dsql_sql_info(status.data(), &StmtHandle, sizeof request, request,
                                   sizeof reply, reply);
    CheckStatusVector(PlainDriver, status, lcOther, "");
    if (reply[0] != isc_info_sql_stmt_type) return 0;
    const int length = VaxInteger(PlainDriver, reply + 1, 2);
    // Of the 8 bytes, 3 are taken by the header, so a length above 5 would read past the reply.
    if (length <= 0 || length > static_cast<int>(sizeof reply) - 3) return 0;
    return VaxInteger(PlainDriver, reply + 3, length);
}

void DropStatement(const IDsInterbasePlainDriverPtr& PlainDriver, isc_stmt_handle& StmtHandle) {
    // A handle of 0 means there is no statement, so dropping twice does nothing the second time.
    if (StmtHandle == 0) return;
    // After the exit handler the client is gone, and the handle with it.
    if (DsPlainInterbase6::ClientsShutDown()) {
        StmtHandle = 0;
        return;
    }
    TIscStatusVector status{};
    // DSQL_drop frees the statement itself, not just its open cursor; the handle cannot be
    // executed again.
    PlainDriver->isc_dsql_free_statement(status.data(), &StmtHandle, DSQL_drop);
    // Cleared before the check, so that even when the drop raises, nobody tries the dead handle
    // again.
    StmtHandle = 0;
    CheckStatusVector(PlainDriver, status, lcOther, "");
}

void DropStatementBox(const IDsInterbasePlainDriverPtr& PlainDriver, TIscStatementBox& Box) {
    // Whatever happens below, Box ends up empty: released on an error, reset after a clean drop.
    // An empty box returns at once.
    if (!Box) return;
    try {
        DropStatement(PlainDriver, *Box);
    } catch (const EDsSQLException& e) {
        // The client may still hold the address: the few bytes stay with it.
        static_cast<void>(Box.release());
        // A link to the server that is gone (-902: no statement can run
        // after it) took the statement with it: dropped, as its closing
        // asked, and a dataset closes as the user asked.
        if (e.GetErrorCode() == FbLostLinkSqlCode) return;
        throw;
    } catch (...) {
        static_cast<void>(Box.release());
        throw;
    }
    // Reached only when the drop succeeded; the client is done with the handle's address, so its
    // memory can go.
    Box.reset();
}

int32_t QueryAffectedRows(const IDsInterbasePlainDriverPtr& PlainDriver,
                          isc_stmt_handle& StmtHandle, int StatementType) {
    char item;
    // Only these three types have a count. Anything else, a select or a DDL statement for example,
    // gives -1 without asking the server.
    switch (StatementType) {
        case isc_info_sql_stmt_insert: item = isc_info_req_insert_count; break;
        case isc_info_sql_stmt_update: item = isc_info_req_update_count; break;
        case isc_info_sql_stmt_delete: item = isc_info_req_delete_count; break;
        default: return -1;
    }
    TIscStatusVector status{};
    const char request[] = {isc_info_sql_records};
    char reply[256] = {};
    // A count the client fails to deliver gives -1 rather than an exception, since the statement
    // itself has already run by the time its rows are counted.
    if (PlainDriver->isc_dsql_sql_info(status.data(), &StmtHandle, sizeof request, request,
                                       sizeof reply, reply) > 0)
        return -1;
    CheckStatusVector(PlainDriver, status, lcOther, "");
    if (reply[0] != isc_info_sql_records) return -1;
    // Count items follow the 3-byte header: code, 2-byte length, value.
    size_t pos = 3;
    // Steps through the count items. One with a four-byte value takes 3 + 4 = 7 bytes, so after
    // the first at offset 3 the next stands at 10. The bound makes sure a whole item header is
    // inside the reply before it is read.
    while (pos + 3 <= sizeof reply && reply[pos] != isc_info_end) {
        const char code = reply[pos];
        const int length = VaxInteger(PlainDriver, reply + pos + 1, 2);
        pos += 3;
        // A length that points outside the reply ends the search, and the result is -1.
        if (length < 0 || pos + static_cast<size_t>(length) > sizeof reply) break;
        if (code == item) return VaxInteger(PlainDriver, reply + pos, length);
        pos += static_cast<size_t>(length);
    }
    return -1;
}

std::string QueryServerVersion(const IDsInterbasePlainDriverPtr& PlainDriver,
                               isc_db_handle* DbHandle) {
    TIscStatusVector status{};
    const char request[] = {isc_info_version};
    char reply[1024] = {};
    PlainDriver->isc_database_info(status.data(), DbHandle, sizeof request, request, sizeof reply,
                                   reply);
    CheckStatusVector(PlainDriver, status, lcOther, "");
    if (reply[0] != isc_info_version) return std::string();
    // Before the text stand the item code, two length bytes and a byte counting the strings; the
    // text's own length is at 4 and its characters begin at 5. The byte is read as unsigned, or a
    // length above 127 would turn negative. Only the first string is returned, cut to what the
    // reply holds.
    const size_t length = static_cast<unsigned char>(reply[4]);
    return std::string(reply + 5, std::min(length, sizeof reply - 5));
}

TIbBlobInfo QueryBlobInfo(const IDsInterbasePlainDriverPtr& PlainDriver,
                          isc_blob_handle& BlobHandle) {
    // Asks for four facts in one call and walks the reply item by item: code, two-byte length,
    // value. Items come in whatever order the server chose, and one it leaves out keeps the
    // default of TIbBlobInfo. A reply that does not add up raises ERangeError.
    TIscStatusVector status{};
    const char request[] = {isc_info_blob_num_segments, isc_info_blob_max_segment,
                            isc_info_blob_total_length, isc_info_blob_type};
    char reply[100] = {};
    if (PlainDriver->isc_blob_info(status.data(), &BlobHandle, sizeof request, request,
                                   sizeof reply, reply) > 0)
        CheckStatusVector(PlainDriver, status, lcOther, "");
    TIbBlobInfo info;
    size_t pos = 0;
    while (pos < sizeof reply && reply[pos] != isc_info_end) {
        const char item = reply[pos];
        // An item header cut off by the end of the buffer is an error here, unlike in
        // QueryAffectedRows, because the lengths decide how much memory is allocated and read.
        if (pos + 3 > sizeof reply) throw ERangeError(SOutOfRange);
        const int length = VaxInteger(PlainDriver, reply + pos + 1, 2);
        pos += 3;
        // A value longer than four bytes would not fit the 32-bit result.
        if (length < 0 || length > 4 || pos + static_cast<size_t>(length) > sizeof reply)
            throw ERangeError(SOutOfRange);
        const int32_t value = VaxInteger(PlainDriver, reply + pos, length);
        // Guards the fields narrowed to 16 bits: a plain cast would quietly turn 70000 into 4464.
        auto checked16 = [](int32_t v, int32_t low, int32_t high) {
            if (v < low || v > high) throw ERangeError(SOutOfRange);
            return v;
        };
        switch (item) {
            case isc_info_blob_num_segments:
                info.NumSegments = static_cast<uint16_t>(checked16(value, 0, 65535));
                break;
            case isc_info_blob_max_segment:
                info.MaxSegment = static_cast<uint16_t>(checked16(value, 0, 65535));
                break;
            case isc_info_blob_total_length: info.TotalLength = value; break;
            case isc_info_blob_type:
                info.BlobType = static_cast<int16_t>(checked16(value, -32768, 32767));
                break;
            default: break;
        }
        pos += static_cast<size_t>(length);
    }
    return info;
}

std::string ReadWholeBlob(const IDsInterbasePlainDriverPtr& PlainDriver, isc_db_handle* DbHandle,
                          isc_tr_handle* TrHandle, ISC_QUAD BlobId) {
    // Opens the blob, asks its length, reads it segment by segment into one string and closes it.
    // DbHandle and TrHandle must be those under which BlobId was obtained and still be live. The
    // blob handle is closed on the error path as well.
    TIscStatusVector status{};
    isc_blob_handle blob = 0;
    PlainDriver->isc_open_blob2(status.data(), DbHandle, TrHandle, &blob, &BlobId, 0, nullptr);
    CheckStatusVector(PlainDriver, status, lcOther, "");
    std::string data;
    try {
        const TIbBlobInfo info = QueryBlobInfo(PlainDriver, blob);
        // The length arrives as a signed 32-bit number, so a negative one is possible and is
        // refused together with one above the limit, before memory is taken for it.
        if (info.TotalLength < 0 || info.TotalLength > MaxBlobSize)
            throw EDsSQLException(SBlobTooLarge);
        const size_t size = static_cast<size_t>(info.TotalLength);
        // Asking for the largest segment lets each call return a whole one. When the server names
        // no maximum, 65535 is used, the most the 16-bit length can ask for.
        const size_t segment = info.MaxSegment > 0 ? info.MaxSegment : 65535;
        data.assign(size, '\0');
        size_t read = 0;
        // A blob of 40000 bytes stored in segments of 16384 takes three calls: 16384, 16384 and
        // 7232 bytes.
        while (read < size) {
            const auto length = static_cast<uint16_t>(std::min(segment, size - read));
            uint16_t actual = 0;
            status = {};
            // The room offered covers the largest segment or all that remains, so neither a partly
            // read segment nor an early end of the blob is expected; any nonzero result counts as
            // a failure.
            if (PlainDriver->isc_get_segment(status.data(), &blob, &actual, length,
                                             data.data() + read) != 0) {
                CheckStatusVector(PlainDriver, status, lcOther, "");
                // A failure the client left without an error status.
                throw EDsSQLException(SUnknownError);
            }
            // No progress would loop forever, and a count above the request cannot be right;
            // either ends the reading.
            if (actual == 0 || actual > length) break;
            read += actual;
        }
        // Cuts the string to what really arrived, or zero bytes would follow the data after an
        // early end.
        data.resize(read);
    } catch (...) {
        // Closing uses a status of its own that nobody checks, so the error under way is the one
        // the caller gets.
        TIscStatusVector closeStatus{};
        PlainDriver->isc_close_blob(closeStatus.data(), &blob);
        throw;
    }
    status = {};
    PlainDriver->isc_close_blob(status.data(), &blob);
    CheckStatusVector(PlainDriver, status, lcOther, "");
    return data;
}

// ---------------------------------------------------------------------------
// Type maps

TDsSQLType InterbaseFieldTypeToSQLType(int FieldType, int SubType) {
    // Translates the field type numbers of the server's system tables, which are not the SQL_
    // codes of a descriptor; GetSQLType handles those. On the integer types SubType 1 is NUMERIC
    // and 2 is DECIMAL, on text it is the character set, on a blob the kind of content. The two
    // functions should agree for the same column, or metadata and results would report different
    // types.
    switch (FieldType) {
        // A NUMERIC or DECIMAL on a 16-bit integer reads as a double, as the
        // result's own descriptor tells it: a float would round typed values
        // otherwise than the column does.
        case 7:
            return SubType == 0                  ? stShort
                   : SubType == 1 || SubType == 2 ? stDouble
                                                  : stUnknown;
        case 8:
            return SubType == 0   ? stInteger
                   : SubType == 1 ? stDouble
                   : SubType == 2 ? stBigDecimal
                                  : stUnknown;
        case 9: return stLong;
        case 10: return stFloat;
        case 11: return stDouble;
        case 12: return stDate;
        case 13: return stTime;
        case 14:
        // Character set 1 holds raw bytes and set 3 is Unicode text; every other set is plain
        // string.
        case 15: return SubType == 1 ? stBytes : SubType == 3 ? stUnicodeString : stString;
        // A NUMERIC or DECIMAL on a 64-bit integer may hold more digits
        // than a double.
        case 16:
            return SubType == 0                  ? stLong
                   : SubType == 1 || SubType == 2 ? stBigDecimal
                                                  : stUnknown;
        case 17:
        case 23:  // BOOLEAN of a Firebird 3 server
            return stBoolean;
        case 27: return stDouble;
        case 35: return stTimestamp;
        case 37:
        case 38:
        case 40:
        case 41: return stString;
        case 45: return stLong;
        case 261:
            // Blob subtypes without a line here, the negative user-defined ones among them, come
            // out as stUnknown.
            if (SubType == 0 || SubType == 2) return stBinaryStream;
            if (SubType == 1 || SubType == 3 || SubType == 5 || SubType == 6) return stAsciiStream;
            return stUnknown;
        default: return stUnknown;
    }
}

// The name of a type code for error messages. Code must come without the nullable bit: the real
// codes are even, so an odd one would end as "Unknown". Both boolean codes share one name.
std::string SqlTypeCodeName(int Code) {
    switch (Code) {
        case SQL_VARYING: return "SQL_VARYING";
        case SQL_TEXT: return "SQL_TEXT";
        case SQL_DOUBLE: return "SQL_DOUBLE";
        case SQL_FLOAT: return "SQL_FLOAT";
        case SQL_LONG: return "SQL_LONG";
        case SQL_SHORT: return "SQL_SHORT";
        case SQL_TIMESTAMP: return "SQL_TIMESTAMP";
        case SQL_BLOB: return "SQL_BLOB";
        case SQL_D_FLOAT: return "SQL_D_FLOAT";
        case SQL_ARRAY: return "SQL_ARRAY";
        case SQL_QUAD: return "SQL_QUAD";
        case SQL_TYPE_TIME: return "SQL_TYPE_TIME";
        case SQL_TYPE_DATE: return "SQL_TYPE_DATE";
        case SQL_INT64: return "SQL_INT64";
        case SQL_BOOLEAN: return "SQL_BOOLEAN";
        case SQL_BOOLEAN_FB3: return "SQL_BOOLEAN";
        default: return "Unknown";
    }
}

// Writes Scaled with Scale digits after the point, drops zeros at the end of the fraction and
// returns the number of characters, without a terminating zero. 12345 with scale 2 gives 123.45,
// 12300 gives 123 and -5 gives -0.05. Scale is positive here, unlike sqlscale; a negative one
// counts as 0. The longest result is 21 characters: sign, 19 digits and the point, and Text must
// have room for them.
size_t ScaledIntegerChars(int64_t Scaled, int Scale, char* Text) {
    const size_t scale = static_cast<size_t>(std::clamp(Scale, 0, 18));
    const bool negative = Scaled < 0;
    // The magnitude as unsigned: the smallest value has no positive twin.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(Scaled) : static_cast<uint64_t>(Scaled);
    // The digits, with zeros before them up to one whole digit.
    char digits[40];
    // The digits start in the middle of the array: the 20 bytes behind hold any 64-bit number, and
    // the 20 before leave room for the at most 18 zeros that may be put in front.
    char* end = std::to_chars(digits + 20, digits + sizeof digits, magnitude).ptr;
    char* first = digits + 20;
    while (static_cast<size_t>(end - first) <= scale) *--first = '0';
    // Splits whole part and fraction. For 5 with scale 2 the digits were filled up to "005", so
    // the whole part is "0" and the fraction "05".
    const char* point = end - scale;
    const char* last = end;
    while (last > point && last[-1] == '0') --last;
    char* out = Text;
    // No sign before a bare zero.
    if (negative && !(point - first == 1 && *first == '0' && last == point)) *out++ = '-';
    out = std::copy(static_cast<const char*>(first), point, out);
    if (last > point) {
        *out++ = '.';
        out = std::copy(point, last, out);
    }
    return static_cast<size_t>(out - Text);
}

// Joins random numbers as text until there are at least Length digits and cuts off the rest. A
// Length of zero or below gives an empty string. One generator, seeded on the first call, serves
// all calls.
std::string MakeRandomDigitString(int Length) {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int32_t> distribution(0, 2147483646);
    std::string result;
    while (static_cast<int>(result.size()) < Length) result += IntToStr(distribution(generator));
    // Without this a negative Length would become a huge size in the cast below.
    if (Length < 0) Length = 0;
    result.resize(static_cast<size_t>(Length));
    return result;
}

IDsResultSetPtr WrapInterbaseResultSet(const std::string& SQL, const IDsStatementPtr& Statement,
                                       const IDsResultSetPtr& Native) {
    // The native set can only step forward and read. It is returned as it is when the statement
    // asks for no more; a statement that wants to scroll or update gets the cached set around it.
    if (Statement->GetResultSetConcurrency() == rcReadOnly &&
        Statement->GetResultSetType() == rtForwardOnly)
        return Native;
    // The resolver is built from the statement and the native metadata and handed to the cached
    // set along with the rows to keep.
    auto resolver = std::make_shared<TDsInterbase6CachedResolver>(Statement, Native->GetMetadata());
    auto cached = std::make_shared<TDsCachedResultSet>(Native, SQL, resolver);
    cached->SetConcurrency(Statement->GetResultSetConcurrency());
    return cached;
}

// ---------------------------------------------------------------------------
// TDsSQLDA

TDsSQLDA::TDsSQLDA(const IDsInterbasePlainDriverPtr& PlainDriver, isc_db_handle* DbHandle,
                   isc_tr_handle* TrHandle)
    : FPlainDriver(PlainDriver), FDbHandle(DbHandle), FTrHandle(TrHandle) {
    // Zeroed memory leaves sqln and sqld at 0: the descriptor offers no variables yet, so the
    // first describe reports only how many there are, and GrowToDescribed then makes room. It
    // comes from calloc because GrowToDescribed uses realloc on it.
    FXSQLDA = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(0) + sizeof(XSQLVAR)));
    if (!FXSQLDA) throw EOutOfMemory("Out of memory");
    FXSQLDA->version = SQLDA_VERSION1;
}

// Buffers go first, as their addresses are stored inside the descriptor freed after them.
TDsSQLDA::~TDsSQLDA() {
    FreeVariableBuffers();
    std::free(FXSQLDA);
}

// The checked way to a variable by its index. The bound is sqln, the variables there is memory
// for, and not sqld, which a describe may set higher before the descriptor has grown. The
// reference is good until GrowToDescribed moves the memory.
XSQLVAR& TDsSQLDA::Var(int32_t Index) {
    if (Index < 0 || Index >= FXSQLDA->sqln) throw ERangeError(SOutOfRange);
    return FXSQLDA->sqlvar[Index];
}

// Gives the variable a zeroed buffer of Size bytes; what it held before is lost. When memory runs
// out the old buffer stays in place and is freed later with the others.
void TDsSQLDA::ResizeData(XSQLVAR& Var, size_t Size) {
    // realloc with size 0 may free the block and return null, which would look like running out of
    // memory.
    if (Size == 0) Size = 1;
    char* data = static_cast<char*>(std::realloc(Var.sqldata, Size));
    if (!data) throw EOutOfMemory("Out of memory");
    std::memset(data, 0, Size);
    Var.sqldata = data;
}

// Gives each described variable a buffer of its declared length and, when it may be null, an
// indicator. Runs after the last describe and may run again on the same descriptor, reusing what
// is there.
void TDsSQLDA::AllocateVariableBuffers(bool ForParameters) {
    for (int32_t i = 0; i < FXSQLDA->sqld && i < FXSQLDA->sqln; ++i) {
        XSQLVAR& var = FXSQLDA->sqlvar[i];
        const int code = var.sqltype & ~1;
        const size_t length = static_cast<size_t>(std::max<int16_t>(var.sqllen, 0));
        switch (code) {
            // A varying value has a two-byte length in front of its text, which sqllen does not
            // count.
            case SQL_VARYING: ResizeData(var, length + 2); break;
            case SQL_TEXT:
            case SQL_DOUBLE:
            case SQL_FLOAT:
            case SQL_LONG:
            case SQL_SHORT:
            case SQL_TIMESTAMP:
            case SQL_BLOB:
            case SQL_D_FLOAT:
            case SQL_ARRAY:
            case SQL_QUAD:
            case SQL_TYPE_TIME:
            case SQL_TYPE_DATE:
            case SQL_INT64:
            case SQL_BOOLEAN:
            case SQL_BOOLEAN_FB3: ResizeData(var, length); break;
            default:
                // A type this driver does not read still gets room for what
                // the client writes.
                ResizeData(var, length);
                break;
        }
        // Parameters are all made nullable, whatever the server described, so that SetNull finds
        // an indicator on any of them.
        if (ForParameters) var.sqltype = static_cast<int16_t>(var.sqltype | 1);
        // Keeps the rule that an indicator exists exactly when the nullable bit is set. It starts
        // at 0, which also clears a null left from an earlier execution.
        if (var.sqltype & 1) {
            if (!var.sqlind) {
                var.sqlind = static_cast<int16_t*>(std::malloc(sizeof(int16_t)));
                if (!var.sqlind) throw EOutOfMemory("Out of memory");
            }
            *var.sqlind = 0;
        } else if (var.sqlind) {
            // The variable was nullable in an earlier description and is no longer; a leftover
            // indicator of -1 would make IsNull report a null.
            std::free(var.sqlind);
            var.sqlind = nullptr;
        }
    }
}

void TDsSQLDA::GrowToDescribed() {
    // Makes room for all the variables the last describe counted; it never shrinks. The describe
    // has filled none of the new ones, so the caller has to describe once more afterwards.
    const int16_t described = FXSQLDA->sqld;
    if (described <= FXSQLDA->sqln) return;
    const size_t oldSize = XSQLDA_LENGTH(static_cast<size_t>(FXSQLDA->sqln));
    const size_t newSize = XSQLDA_LENGTH(static_cast<size_t>(described));
    auto* grown = static_cast<XSQLDA*>(std::realloc(FXSQLDA, newSize));
    if (!grown) throw EOutOfMemory("Out of memory");
    // The added variables must be zero: their sqldata and sqlind are later passed to realloc and
    // free, which accept null but not garbage.
    std::memset(reinterpret_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    // The block may have moved, so a pointer from an earlier GetXSQLDA is no longer valid;
    // BindParameters and DescribeResultColumns fetch it anew for each call.
    FXSQLDA = grown;
    FXSQLDA->sqln = described;
}

void TDsSQLDA::FreeVariableBuffers() {
    if (!FXSQLDA) return;
    // Goes up to sqln and not sqld, because an earlier, larger description may have left buffers
    // beyond the present count. The pointers are set to null, so a second call frees nothing
    // twice.
    for (int32_t i = 0; i < FXSQLDA->sqln; ++i) {
        XSQLVAR& var = FXSQLDA->sqlvar[i];
        std::free(var.sqldata);
        std::free(var.sqlind);
        var.sqldata = nullptr;
        var.sqlind = nullptr;
    }
}

XSQLDA* TDsSQLDA::GetXSQLDA() { return FXSQLDA; }
bool TDsSQLDA::IsBlob(int32_t Index) { return (Var(Index).sqltype & ~1) == SQL_BLOB; }
// The low bit of sqltype is the client's mark for a column that may be null; GetTypeCode returns
// the type without it.
bool TDsSQLDA::IsNullable(int32_t Index) { return (Var(Index).sqltype & 1) != 0; }
int32_t TDsSQLDA::GetFieldCount() { return FXSQLDA->sqld; }

namespace {

// The names in a descriptor have no terminating zero, only a separate length. It is clamped to 32,
// the size of the arrays, so a wrong length cannot read beyond them.
std::string NameOf(const char* Name, int16_t Length) {
    return std::string(Name, static_cast<size_t>(std::clamp<int16_t>(Length, 0, 32)));
}

}  // namespace

std::string TDsSQLDA::GetColumnName(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    return NameOf(var.sqlname, var.sqlname_length);
}
std::string TDsSQLDA::GetRelationName(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    return NameOf(var.relname, var.relname_length);
}
std::string TDsSQLDA::GetOwnerName(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    return NameOf(var.ownname, var.ownname_length);
}
std::string TDsSQLDA::GetAliasName(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    return NameOf(var.aliasname, var.aliasname_length);
}

// Upper and lower case are not told apart. With the same alias twice the first column wins; with
// no match it raises instead of returning an index.
int32_t TDsSQLDA::FindByAlias(const std::string& Name) {
    for (int32_t i = 0; i < FXSQLDA->sqld && i < FXSQLDA->sqln; ++i)
        if (SameText(GetAliasName(i), Name)) return i;
    throw Exception(Format(SFieldNotFound1, Name));
}

// The scale as a positive number of decimals: a sqlscale of -2 gives 2.
int32_t TDsSQLDA::GetScale(int32_t Index) { return std::abs(Var(Index).sqlscale); }

// The type a column is reported as, taken from its descriptor. Integers depend on the scale:
// without one they stay integers, with one they become stDouble or stBigDecimal.
TDsSQLType TDsSQLDA::GetSQLType(int32_t Index) {
    const int scale = GetScale(Index);
    switch (GetTypeCode(Index)) {
        case SQL_VARYING:
        case SQL_TEXT: return IsOctets(Var(Index)) ? stBytes : stString;
        case SQL_DOUBLE: return stDouble;
        case SQL_FLOAT: return stFloat;
        // A scaled integer is read as a double: a float would lose digits of
        // a NUMERIC(9,2) value.
        case SQL_LONG: return scale == 0 ? stInteger : stDouble;
        case SQL_SHORT: return scale == 0 ? stShort : stDouble;
        case SQL_TIMESTAMP: return stTimestamp;
        case SQL_BLOB:
        case SQL_ARRAY:
        // Arrays and quads are judged like blobs: subtype 1 is text, any other is bytes.
        case SQL_QUAD: return GetSubType(Index) == 1 ? stAsciiStream : stBinaryStream;
        case SQL_TYPE_TIME: return stTime;
        case SQL_TYPE_DATE: return stDate;
        // A scaled 64-bit integer may have more digits than a double holds.
        case SQL_INT64: return scale == 0 ? stLong : stBigDecimal;
        case SQL_BOOLEAN_FB3: return stBoolean;
        default: return stString;
    }
}

// In bytes and not characters, and without the two-byte prefix of a varying value.
int32_t TDsSQLDA::GetLength(int32_t Index) { return Var(Index).sqllen; }
int32_t TDsSQLDA::GetTypeCode(int32_t Index) { return Var(Index).sqltype & ~1; }
int32_t TDsSQLDA::GetSubType(int32_t Index) { return Var(Index).sqlsubtype; }
int32_t TDsSQLDA::GetDataLength(int32_t Index) { return Var(Index).sqllen; }

// ---------------------------------------------------------------------------
// TDsParamsSQLDA

bool TDsParamsSQLDA::ForceType(XSQLVAR& Var, int16_t SqlType, int16_t Length, int16_t Scale) {
    // Replaces the described type with that of the value to be bound, and the server converts when
    // it executes. The return value tells the setter whether to write: false means SetNull was
    // called, and the null is kept. The buffer is new and zeroed, so it must be filled after this
    // call.
    Var.sqltype = SqlType;
    // A positive Scale means "leave the described one": SetFloat passes 1 for that. Zero or a
    // negative number is stored as given.
    if (Scale <= 0) Var.sqlscale = Scale;
    Var.sqllen = Length;
    ResizeData(Var, static_cast<size_t>(Length));
    return !(Var.sqlind && *Var.sqlind == -1);
}

// The name for error messages. A parameter without an alias is counted from 1, so index 0 becomes
// "Parameter1".
std::string TDsParamsSQLDA::ParameterName(int32_t Index) {
    const std::string name = GetAliasName(Index);
    return name.empty() ? "Parameter" + IntToStr(Index + 1) : name;
}

void TDsParamsSQLDA::MarkNotNull(XSQLVAR& Var) {
    if (Var.sqlind) *Var.sqlind = 0;
}

// An indicator of -1 tells the client to ignore the buffer. AllocateVariableBuffers(true) has
// given each parameter an indicator; without one the call would change nothing.
void TDsParamsSQLDA::SetNull(int32_t Index, bool Value) {
    XSQLVAR& var = Var(Index);
    if (var.sqlind) *var.sqlind = Value ? -1 : 0;
}

void TDsParamsSQLDA::StoreText(XSQLVAR& Var, const std::string& Value) {
    // The length sent is that of the value, not of the column: "abc" for a VARCHAR(10) goes with
    // sqllen 3 in a buffer of 5 bytes, 2 for the prefix and 3 for the text.
    const int code = Var.sqltype & ~1;
    // The length must fit the variable's 16-bit length with room for the
    // varying prefix.
    if (Value.size() > 32765) throw EDsIBConvertError(SConvertionError);
    const auto length = static_cast<int16_t>(Value.size());
    if (code == SQL_VARYING) {
        // A varying value's length counts its text alone: the client reads
        // the two bytes of its prefix beside it.
        ResizeData(Var, Value.size() + 2);
        Var.sqllen = length;
        const auto prefix = static_cast<uint16_t>(length);
        std::memcpy(Var.sqldata, &prefix, 2);
        std::memcpy(Var.sqldata + 2, Value.data(), Value.size());
    } else {
        // The extra byte stays zero and is not counted in sqllen.
        ResizeData(Var, Value.size() + 1);
        Var.sqllen = length;
        std::memcpy(Var.sqldata, Value.data(), Value.size());
    }
}

// Encodes Value as the type the variable has at this moment. SetDate, SetTime and SetTimestamp
// therefore call ForceType first, which also provides the 4 or 8 bytes written here.
void TDsParamsSQLDA::StoreDateTime(XSQLVAR& Var, TDateTime Value) {
    int msec = 0;
    const TIscTm tm = TmOfDateTime(Value, msec);
    // The client's broken-down time has whole seconds; the milliseconds go
    // into the time's fraction (units of 1/10000 second) afterwards.
    const auto fraction = static_cast<ISC_TIME>(msec * 10);
    switch (Var.sqltype & ~1) {
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP stamp{};
            FPlainDriver->isc_encode_date(&tm, reinterpret_cast<ISC_QUAD*>(&stamp));
            // The time half counts units of 1/10000 second since midnight: 12:00:00.250 is
            // 432000000 from the client plus 250 * 10 = 2500.
            stamp.timestamp_time += fraction;
            std::memcpy(Var.sqldata, &stamp, sizeof stamp);
            break;
        }
        case SQL_TYPE_DATE:
            // A date holds whole days; the time of day in Value is dropped.
            FPlainDriver->isc_encode_sql_date(&tm, reinterpret_cast<ISC_DATE*>(Var.sqldata));
            break;
        case SQL_TYPE_TIME: {
            ISC_TIME time = 0;
            FPlainDriver->isc_encode_sql_time(&tm, &time);
            time += fraction;
            std::memcpy(Var.sqldata, &time, sizeof time);
            break;
        }
        default: throw EDsIBConvertError(SInvalidState);
    }
}

// Unlike the number setters this keeps the described type and writes 1 or 0 in its form, since a
// boolean is bound to integer, text and floating columns as well as to real booleans. A parameter
// marked null stays null.
void TDsParamsSQLDA::SetBoolean(int32_t Index, bool Value) {
    XSQLVAR& var = Var(Index);
    if (var.sqlind && *var.sqlind == -1) return;
    const int code = var.sqltype & ~1;
    const int64_t v = Value ? 1 : 0;
    if (var.sqlscale < 0) {
        // A scaled integer has to carry its decimals: true for a NUMERIC(9,2) is stored as 100,
        // which reads as 1.00.
        const int64_t scaled = v * ScaleDivisor(var.sqlscale);
        switch (code) {
            case SQL_SHORT: {
                const auto x = static_cast<int16_t>(scaled);
                std::memcpy(var.sqldata, &x, 2);
                break;
            }
            case SQL_LONG: {
                const auto x = static_cast<int32_t>(scaled);
                std::memcpy(var.sqldata, &x, 4);
                break;
            }
            case SQL_INT64:
            case SQL_QUAD: std::memcpy(var.sqldata, &scaled, 8); break;
            // A double holds the value itself, so here the unscaled 1 or 0 is stored.
            case SQL_DOUBLE: {
                const double x = static_cast<double>(v);
                std::memcpy(var.sqldata, &x, 8);
                break;
            }
            default: throw EDsIBConvertError(SUnsupportedParameterType);
        }
    } else {
        switch (code) {
            case SQL_VARYING:
            case SQL_TEXT: StoreText(var, Value ? "1" : "0"); break;
            case SQL_DOUBLE: {
                const double x = static_cast<double>(v);
                std::memcpy(var.sqldata, &x, 8);
                break;
            }
            case SQL_FLOAT:
            case SQL_D_FLOAT: {
                const float x = static_cast<float>(v);
                std::memcpy(var.sqldata, &x, 4);
                break;
            }
            case SQL_LONG: {
                const auto x = static_cast<int32_t>(v);
                std::memcpy(var.sqldata, &x, 4);
                break;
            }
            case SQL_SHORT: {
                const auto x = static_cast<int16_t>(v);
                std::memcpy(var.sqldata, &x, 2);
                break;
            }
            case SQL_INT64: std::memcpy(var.sqldata, &v, 8); break;
            case SQL_BOOLEAN:
            case SQL_BOOLEAN_FB3:
                // The two boolean types differ in width, two bytes or one, and sqllen tells which.
                // IntegerValue makes the same distinction when reading.
                if (var.sqllen >= 2) {
                    const auto x = static_cast<int16_t>(v);
                    std::memcpy(var.sqldata, &x, 2);
                } else {
                    var.sqldata[0] = static_cast<char>(v);
                }
                break;
            default: throw EDsIBConvertError(SUnsupportedParameterType);
        }
    }
    MarkNotNull(var);
}

// The server has no one-byte integer, so the value goes as a 16-bit one.
void TDsParamsSQLDA::SetByte(int32_t Index, int8_t Value) { SetShort(Index, Value); }

// The pattern of the typed setters: force the type, stop if the parameter is null, copy the bytes,
// clear the indicator. The "| 1" keeps the nullable bit, without which the client would not look
// at the indicator.
void TDsParamsSQLDA::SetShort(int32_t Index, int16_t Value) {
    XSQLVAR& var = Var(Index);
    if (!ForceType(var, SQL_SHORT | 1, 2, 0)) return;
    std::memcpy(var.sqldata, &Value, 2);
    MarkNotNull(var);
}

void TDsParamsSQLDA::SetInt(int32_t Index, int32_t Value) {
    XSQLVAR& var = Var(Index);
    if (!ForceType(var, SQL_LONG | 1, 4, 0)) return;
    std::memcpy(var.sqldata, &Value, 4);
    MarkNotNull(var);
}

void TDsParamsSQLDA::SetLong(int32_t Index, int64_t Value) {
    XSQLVAR& var = Var(Index);
    if (!ForceType(var, SQL_INT64 | 1, 8, 0)) return;
    std::memcpy(var.sqldata, &Value, 8);
    MarkNotNull(var);
}

// Infinity and not-a-number may go to a floating column, but a column stored as an integer cannot
// hold them and raises here, before the server sees them. It reads the described type, so it must
// run before ForceType overwrites that.
void TDsParamsSQLDA::RefuseNotFinite(int32_t Index, double Value) {
    if (std::isfinite(Value)) return;
    const int code = Var(Index).sqltype & ~1;
    if (code != SQL_SHORT && code != SQL_LONG && code != SQL_INT64 && code != SQL_QUAD) return;
    if (std::isnan(Value)) throw EDsSQLException(Format(SNotANumberNotHeld, ParameterName(Index)));
    throw EDsSQLException(Format(SErrorConvertionField, ParameterName(Index), SqlTypeCodeName(code)));
}

void TDsParamsSQLDA::SetFloat(int32_t Index, float Value) {
    RefuseNotFinite(Index, Value);
    XSQLVAR& var = Var(Index);
    if (!ForceType(var, SQL_FLOAT | 1, 4, 1)) return;
    std::memcpy(var.sqldata, &Value, 4);
    MarkNotNull(var);
}

void TDsParamsSQLDA::SetDouble(int32_t Index, double Value) {
    RefuseNotFinite(Index, Value);
    XSQLVAR& var = Var(Index);
    if (!ForceType(var, SQL_DOUBLE | 1, 8, 0)) return;
    std::memcpy(var.sqldata, &Value, 8);
    MarkNotNull(var);
}

// Goes through the exact text of the number, so that both ways of binding a decimal share one
// scaling and rounding. A value that is not finite has no digits and raises for any column type.
void TDsParamsSQLDA::SetBigDecimal(int32_t Index, long double Value) {
    if (!std::isfinite(Value))
        throw EDsSQLException(
            Format(SErrorConvertionField, ParameterName(Index), GetSQLTypeName(stBigDecimal)));
    SetBigDecimalText(Index, FloatToExactSqlStr(Value));
}

void TDsParamsSQLDA::SetBigDecimalText(int32_t Index, const std::string& Value) {
    XSQLVAR& var = Var(Index);
    TDsDecimal decimal;
    if (!TryTextToDecimal(Value, decimal)) DecimalParamText(Value);  // raises for no number
    // A 64-bit integer with the number's own scale (at most 18 digits after
    // the point, as a column has): digits beyond what it holds are rounded
    // off the fraction, half away from zero; a whole part too wide raises.
    // A negative number reaches one further than a positive one.
    constexpr int32_t MaxScale = 18;
    // Sign and magnitude are kept apart in 128 bits, and the negation is done unsigned, so that
    // the smallest value does not overflow.
    const bool negative = decimal.Unscaled < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(decimal.Unscaled)
                                           : static_cast<unsigned __int128>(decimal.Unscaled);
    // 9223372036854775807 for a positive number and one more for a negative one.
    const unsigned __int128 limit =
        static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    // Takes one digit off the fraction at a time. 1.2345678901234567895 has 19 decimals: the last
    // 5 is dropped, the digit before it rounded up, and 1234567890123456790 with scale 18 is left.
    // A number without a fraction is not touched, as that would change its whole part.
    while (decimal.Scale > 0 && (decimal.Scale > MaxScale || magnitude > limit)) {
        const unsigned digit = static_cast<unsigned>(magnitude % 10);
        magnitude = magnitude / 10 + (digit >= 5 ? 1 : 0);
        --decimal.Scale;
    }
    // With no decimals left to give up, the whole part alone is too wide for 64 bits.
    if (magnitude > limit)
        throw EDsSQLException(
            Format(SErrorConvertionField, ParameterName(Index), GetSQLTypeName(stBigDecimal)));
    // The client counts decimals as a negative scale, so 2 decimals are passed as -2.
    if (!ForceType(var, SQL_INT64 | 1, 8, static_cast<int16_t>(-decimal.Scale))) return;
    const auto bits = static_cast<uint64_t>(magnitude);
    // Negating the unsigned bits also works for 9223372036854775808, which becomes the smallest
    // 64-bit integer; negating a signed value would overflow there.
    const auto scaled = static_cast<int64_t>(negative ? 0 - bits : bits);
    std::memcpy(var.sqldata, &scaled, 8);
    MarkNotNull(var);
}

// A null pointer binds an empty string, not a null; SetNull is the way to a null.
void TDsParamsSQLDA::SetPChar(int32_t Index, const char* Value) {
    SetString(Index, Value ? std::string(Value) : std::string());
}

// Keeps the described type and converts the text to suit it, so the server gets an integer, text,
// a blob or a date. A type without a case raises EDsIBConvertError.
void TDsParamsSQLDA::SetString(int32_t Index, const std::string& Value) {
    XSQLVAR& var = Var(Index);
    if (var.sqlind && *var.sqlind == -1) return;
    switch (var.sqltype & ~1) {
        case SQL_LONG: {
            const int32_t number = StrToInt(Value);
            std::memcpy(var.sqldata, &number, 4);
            break;
        }
        case SQL_VARYING:
        case SQL_TEXT: StoreText(var, Value); break;
        case SQL_BLOB: {
            // The text becomes a new blob on the server; SetStream then retypes the variable and
            // stores the blob's id in it.
            TStringStream stream(Value);
            SetStream(Index, &stream);
            break;
        }
        case SQL_TYPE_DATE: {
            TDateTime date = 0;
            // Only "yyyy-mm-dd", with or without a time after it, is read as a date; other date
            // formats raise.
            if (!TryParseSqlDate(Value, date)) throw EDsIBConvertError(SConvertionError);
            StoreDateTime(var, date);
            break;
        }
        default: throw EDsIBConvertError(SConvertionError);
    }
    MarkNotNull(var);
}

// The bytes travel as a string, so the same column types are open to them as to SetString: text
// columns and blobs above all.
void TDsParamsSQLDA::SetBytes(int32_t Index, const TByteDynArray& Value) {
    SetString(Index, BytesToStr(Value));
}

void TDsParamsSQLDA::SetDate(int32_t Index, TDateTime Value) {
    XSQLVAR& var = Var(Index);
    // Must come before StoreDateTime, which picks the encoding by the variable's type and writes
    // into the buffer made here.
    if (!ForceType(var, SQL_TYPE_DATE | 1, 4, 0)) return;
    StoreDateTime(var, Value);
    MarkNotNull(var);
}

void TDsParamsSQLDA::SetTime(int32_t Index, TDateTime Value) {
    XSQLVAR& var = Var(Index);
    if (!ForceType(var, SQL_TYPE_TIME | 1, 4, 0)) return;
    StoreDateTime(var, Value);
    MarkNotNull(var);
}

void TDsParamsSQLDA::SetTimestamp(int32_t Index, TDateTime Value) {
    XSQLVAR& var = Var(Index);
    if (!ForceType(var, SQL_TIMESTAMP | 1, 8, 0)) return;
    StoreDateTime(var, Value);
    MarkNotNull(var);
}

void TDsParamsSQLDA::SetQuad(int32_t Index, const ISC_QUAD& Value) {
    XSQLVAR& var = Var(Index);
    // The other setters pass over a parameter marked null in silence. This one raises, because the
    // id of a blob already written would otherwise be lost.
    if (!ForceType(var, SQL_QUAD | 1, 8, 0)) throw EDsIBConvertError(SUnsupportedDataType);
    std::memcpy(var.sqldata, &Value, 8);
    MarkNotNull(var);
}

void TDsParamsSQLDA::SetStream(int32_t Index, TStream* Stream) {
    // Called just for its range check, so that a wrong index raises before a blob is created on
    // the server.
    Var(Index);
    std::string data;
    // A null stream is no null value: data stays empty and an empty blob is created and bound.
    if (Stream) {
        // The whole stream is taken from its start, wherever it stood, and held in memory.
        Stream->SetPosition(0);
        const int64_t size = Stream->GetSize();
        if (size < 0 || size > MaxBlobSize) throw EDsSQLException(SBlobTooLarge);
        data.assign(static_cast<size_t>(size), '\0');
        if (size > 0) Stream->ReadBuffer(data.data(), size);
    }
    TIscStatusVector status{};
    isc_blob_handle blob = 0;
    ISC_QUAD blobId{};
    // Creates the blob in the current transaction and returns its id at once; the data follows in
    // segments.
    FPlainDriver->isc_create_blob2(status.data(), FDbHandle, FTrHandle, &blob, &blobId, 0, nullptr);
    CheckStatusVector(FPlainDriver, status, lcOther, "");
    try {
        // 40000 bytes go out as 16384, 16384 and 7232. Empty data writes no segment at all.
        for (size_t written = 0; written < data.size(); written += BlobSegmentSize) {
            const auto length =
                static_cast<uint16_t>(std::min(BlobSegmentSize, data.size() - written));
            status = {};
            if (FPlainDriver->isc_put_segment(status.data(), &blob, length,
                                              data.data() + written) != 0)
                CheckStatusVector(FPlainDriver, status, lcOther, "");
        }
    } catch (...) {
        TIscStatusVector cancelStatus{};
        // Cancelling throws away the half-written blob. Its status is not looked at, so the error
        // that led here goes on to the caller.
        FPlainDriver->isc_cancel_blob(cancelStatus.data(), &blob);
        throw;
    }
    status = {};
    // Closing completes the blob, so it has to come before the id is bound to the parameter.
    FPlainDriver->isc_close_blob(status.data(), &blob);
    CheckStatusVector(FPlainDriver, status, lcOther, "");
    if (Stream) Stream->SetPosition(0);
    SetQuad(Index, blobId);
}

// ---------------------------------------------------------------------------
// TDsResultSQLDA

void TDsResultSQLDA::GrowToDescribed() {
    TDsSQLDA::GrowToDescribed();
    // One cache entry for each column, so that CacheEntry seldom has to grow the vector.
    FCache.resize(static_cast<size_t>(std::max<int16_t>(FXSQLDA->sqld, 0)));
}

TDsVariant& TDsResultSQLDA::CacheEntry(int32_t Index) {
    // Grows the vector when the descriptor was never enlarged through GrowToDescribed. That may
    // move the entries, so a reference returned earlier should not be kept.
    if (static_cast<size_t>(Index) >= FCache.size()) FCache.resize(static_cast<size_t>(Index) + 1);
    // Tells ClearCache that there is something to clear, even if the caller only looks at the
    // entry.
    FCacheUsed = true;
    return FCache[static_cast<size_t>(Index)];
}

// Has to run whenever the buffers take in another row; otherwise GetString and GetValue would
// return a blob of the row before.
void TDsResultSQLDA::ClearCache() {
    // Called for every row: only a row whose blobs were read has entries.
    if (!FCacheUsed) return;
    for (TDsVariant& entry : FCache) entry = TDsVariant();
    FCacheUsed = false;
}

// Names the column and its type in the message. It must not return: the callers end their switches
// with it and have no value to give afterwards.
void TDsResultSQLDA::RaiseConvertError(int32_t Index) {
    throw EDsIBConvertError(
        Format(SErrorConvertionField, GetAliasName(Index), SqlTypeCodeName(GetTypeCode(Index))));
}

// A column without an indicator was described as not nullable, so it counts as having a value.
bool TDsResultSQLDA::IsNull(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    return var.sqlind && *var.sqlind == -1;
}

// The integer as stored, with its scale not applied. Types not listed are read as 8 bytes, so
// callers must rule out any type with a smaller buffer first.
int64_t TDsResultSQLDA::IntegerValue(const XSQLVAR& Var) {
    switch (Var.sqltype & ~1) {
        case SQL_SHORT: {
            int16_t x;
            std::memcpy(&x, Var.sqldata, 2);
            return x;
        }
        case SQL_LONG: {
            int32_t x;
            std::memcpy(&x, Var.sqldata, 4);
            return x;
        }
        case SQL_BOOLEAN:
        case SQL_BOOLEAN_FB3:
            if (Var.sqllen >= 2) {
                int16_t x;
                std::memcpy(&x, Var.sqldata, 2);
                return x;
            }
            return static_cast<unsigned char>(Var.sqldata[0]);
        default: {
            int64_t x;
            std::memcpy(&x, Var.sqldata, 8);
            return x;
        }
    }
}

// Everything but SQL_DOUBLE is read as a four-byte float, so callers check the type before.
double TDsResultSQLDA::FloatValue(const XSQLVAR& Var) {
    if ((Var.sqltype & ~1) == SQL_DOUBLE) {
        double x;
        std::memcpy(&x, Var.sqldata, 8);
        return x;
    }
    float x;
    std::memcpy(&x, Var.sqldata, 4);
    return x;
}

std::string TDsResultSQLDA::TextValue(const XSQLVAR& Var) {
    const size_t room = static_cast<size_t>(std::max<int16_t>(Var.sqllen, 0));
    if ((Var.sqltype & ~1) == SQL_VARYING) {
        uint16_t length;
        std::memcpy(&length, Var.sqldata, 2);
        // The prefix gives the real length; the declared one caps it, so a wrong prefix cannot
        // read past the buffer. Trailing spaces of a varying value are its own and stay.
        return std::string(Var.sqldata + 2, std::min<size_t>(length, room));
    }
    std::string text(Var.sqldata, room);
    // Bytes keep every byte; only text loses its padding.
    if (IsOctets(Var)) return text;
    // A CHAR column is filled with spaces to its full length: "abc" in a CHAR(5) comes back as
    // "abc", and a value of nothing but spaces as an empty string.
    const size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

// For columns with a scale: integers are divided by the power of ten, while a double already holds
// the real value and is returned as it is.
long double TDsResultSQLDA::ScaledValue(int32_t Index, const XSQLVAR& Var) {
    switch (Var.sqltype & ~1) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_QUAD: return ScaledIntegerValue(IntegerValue(Var), Var.sqlscale);
        case SQL_DOUBLE: return FloatValue(Var);
        default: RaiseConvertError(Index);
    }
}

// The whole part of a scaled column. Integer division cuts toward zero and works on the full 64
// bits: 199 with scale -2 gives 1, -199 gives -1.
int64_t TDsResultSQLDA::ScaledWholeValue(int32_t Index, const XSQLVAR& Var) {
    switch (Var.sqltype & ~1) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_QUAD: return IntegerValue(Var) / ScaleDivisor(Var.sqlscale);
        case SQL_DOUBLE: return CheckedFloatToInteger(FloatValue(Var), GetAliasName(Index));
        default: RaiseConvertError(Index);
    }
}

std::string TDsResultSQLDA::GetString(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    // A null reads as an empty string; only IsNull can tell the two apart. The other getters
    // return 0, false or nothing in the same way.
    if (IsNull(Index)) return std::string();
    const int code = var.sqltype & ~1;
    if (var.sqlscale < 0) {
        switch (code) {
            case SQL_DOUBLE: return FloatToSqlStr(FloatValue(var));
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
            // Built from the digits and not through a floating number, so a long NUMERIC loses
            // none: 12345 with scale -2 is "123.45".
            case SQL_QUAD: return ScaledIntegerText(IntegerValue(var), std::min(-var.sqlscale, 18));
            default: RaiseConvertError(Index);
        }
    }
    switch (code) {
        case SQL_VARYING:
        case SQL_TEXT: return TextValue(var);
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_D_FLOAT: return FloatToSqlStr(FloatValue(var));
        case SQL_LONG:
        case SQL_SHORT:
        case SQL_INT64: return IntToStr(IntegerValue(var));
        case SQL_BOOLEAN:
        case SQL_BOOLEAN_FB3: return var.sqldata[0] == 1 ? "YES" : "NO";
        case SQL_BLOB: {
            TDsVariant& entry = CacheEntry(Index);
            // An entry of kind vtNull means the blob has not been read for this row, as a null
            // column has already returned above. Later reads in the same row are served from the
            // entry, which GetValue shares.
            if (entry.Kind == vtNull)
                DefaultVariantManager()->SetAsString(entry, ReadBlobAsString(Index));
            return entry.StringValue;
        }
        default: RaiseConvertError(Index);
    }
}

// The pointer leads into FTemp, which all columns share: the next GetPChar on this object
// overwrites it, so the caller has to copy what it wants to keep.
const char* TDsResultSQLDA::GetPChar(int32_t Index) {
    FTemp = GetString(Index);
    return FTemp.c_str();
}

namespace {

// A text read as a number: the whole text must be one.
int32_t TextToInt(const std::string& Text) { return StrToInt(Trim(Text)); }
long double TextToFloat(const std::string& Text) {
    return StrToFloat(Trim(Text), TFormatSettings::Invariant());
}

}  // namespace

// The base of the integer getters: GetInt, GetShort, GetByte and mostly GetBoolean narrow its
// result. Null gives 0, and a scaled column gives its whole part.
int64_t TDsResultSQLDA::GetLong(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    if (IsNull(Index)) return 0;
    if (var.sqlscale < 0) return ScaledWholeValue(Index, var);
    switch (var.sqltype & ~1) {
        case SQL_VARYING:
        case SQL_TEXT: return TextToInt(TextValue(var));
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_D_FLOAT: return CheckedFloatToInteger(FloatValue(var), GetAliasName(Index));
        case SQL_LONG:
        case SQL_SHORT:
        case SQL_INT64:
        case SQL_BOOLEAN:
        case SQL_BOOLEAN_FB3: return IntegerValue(var);
        default: RaiseConvertError(Index);
    }
}

// A float read as a narrower integer must fit it; integers keep their old
// narrowing.
int32_t TDsResultSQLDA::GetInt(int32_t Index) {
    return static_cast<int32_t>(NarrowFloat(Index, GetLong(Index), stInteger));
}
int16_t TDsResultSQLDA::GetShort(int32_t Index) {
    return static_cast<int16_t>(NarrowFloat(Index, GetLong(Index), stShort));
}
int8_t TDsResultSQLDA::GetByte(int32_t Index) {
    return static_cast<int8_t>(NarrowFloat(Index, GetLong(Index), stByte));
}

// Checks only values from floating columns against the range of Target. A 70000 in a double column
// is tested against stShort here, while one in an INTEGER column goes back unchanged to the
// caller's cast.
int64_t TDsResultSQLDA::NarrowFloat(int32_t Index, int64_t Whole, TDsSQLType Target) {
    const int code = Var(Index).sqltype & ~1;
    if (code != SQL_DOUBLE && code != SQL_FLOAT && code != SQL_D_FLOAT) return Whole;
    return CheckedFloatToInteger(static_cast<long double>(Whole), GetAliasName(Index), Target);
}

bool TDsResultSQLDA::GetBoolean(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    if (IsNull(Index)) return false;
    if (var.sqlscale < 0 && (var.sqltype & ~1) == SQL_DOUBLE)
        return std::trunc(FloatValue(var)) > 0;
    // The fraction is cut off before the test, so 0.50 in a NUMERIC(9,2) is false: 50 / 100 gives
    // 0 in whole numbers.
    return GetLong(Index) != 0;
}

// The base of the floating getters; GetDouble and GetFloat narrow its result. Text must be a
// number as a whole, written with the invariant format and not the user's locale.
long double TDsResultSQLDA::GetBigDecimal(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    if (IsNull(Index)) return 0;
    if (var.sqlscale < 0) return ScaledValue(Index, var);
    switch (var.sqltype & ~1) {
        case SQL_VARYING:
        case SQL_TEXT: return TextToFloat(TextValue(var));
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_D_FLOAT: return FloatValue(var);
        case SQL_LONG:
        case SQL_SHORT:
        case SQL_INT64:
        case SQL_BOOLEAN:
        case SQL_BOOLEAN_FB3: return static_cast<long double>(IntegerValue(var));
        default: RaiseConvertError(Index);
    }
}

double TDsResultSQLDA::GetDouble(int32_t Index) {
    return static_cast<double>(GetBigDecimal(Index));
}
float TDsResultSQLDA::GetFloat(int32_t Index) { return static_cast<float>(GetBigDecimal(Index)); }

TByteDynArray TDsResultSQLDA::GetBytes(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    if (IsNull(Index)) return TByteDynArray();
    switch (var.sqltype & ~1) {
        case SQL_VARYING:
        case SQL_TEXT: return StrToBytes(TextValue(var));
        // Read from the server on each call: this getter does not use the row's cache.
        case SQL_BLOB: return StrToBytes(ReadBlobAsString(Index));
        default: RaiseConvertError(Index);
    }
}

TDateTime TDsResultSQLDA::GetTimestamp(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    if (IsNull(Index)) return 0;
    switch (var.sqltype & ~1) {
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP stamp;
            std::memcpy(&stamp, var.sqldata, sizeof stamp);
            return DateTimeOfIscTimestamp(stamp);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME time;
            std::memcpy(&time, var.sqldata, sizeof time);
            TIscTm tm{};
            // When FDecodesSqlTypes is false the call is made for the error it raises, and tm is
            // not used. The conversion itself is done by TimeOfIscTime. The date branch below
            // works the same way.
            if (!FDecodesSqlTypes) FPlainDriver->isc_decode_sql_time(&time, &tm);  // raises
            return TimeOfIscTime(time);
        }
        case SQL_TYPE_DATE: {
            ISC_DATE date;
            std::memcpy(&date, var.sqldata, sizeof date);
            TIscTm tm{};
            if (!FDecodesSqlTypes) FPlainDriver->isc_decode_sql_date(&date, &tm);  // raises
            return DateOfIscDate(date);
        }
        // Any other column is read as a number whose whole part is the day: 45000.75 gives day
        // 45000 at midnight.
        default: return std::trunc(GetDouble(Index));
    }
}

TDateTime TDsResultSQLDA::GetDate(int32_t Index) { return std::trunc(GetTimestamp(Index)); }

TDateTime TDsResultSQLDA::GetTime(int32_t Index) {
    const TDateTime value = GetTimestamp(Index);
    // A date-time counts days, with the time as the fraction: 45000.25 leaves 0.25, which is six
    // in the morning.
    return value - std::trunc(value);
}

// The column as a variant of the kind nearest to its type; a null gives the empty variant. Scaled
// columns are handled first, since their integers must not come out without the decimal point
// applied.
TDsVariant TDsResultSQLDA::GetValue(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    TDsVariant result;
    if (IsNull(Index)) return result;
    const IDsVariantManagerPtr& manager = DefaultVariantManager();
    const int code = var.sqltype & ~1;
    if (var.sqlscale < 0) {
        manager->SetAsFloat(result, code == SQL_DOUBLE ? FloatValue(var) : ScaledValue(Index, var));
        return result;
    }
    switch (code) {
        case SQL_VARYING:
        case SQL_TEXT: manager->SetAsString(result, TextValue(var)); break;
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_D_FLOAT: manager->SetAsFloat(result, FloatValue(var)); break;
        case SQL_LONG:
        case SQL_SHORT:
        case SQL_INT64: manager->SetAsInteger(result, IntegerValue(var)); break;
        case SQL_BOOLEAN_FB3: manager->SetAsBoolean(result, IntegerValue(var) != 0); break;
        case SQL_BLOB: {
            TDsVariant& entry = CacheEntry(Index);
            // The same entry GetString fills, so a blob read through either is fetched once for
            // the row.
            if (entry.Kind == vtNull) entry = ReadBlobAsVariant(Index);
            result = entry;
            break;
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIME:
        case SQL_TYPE_DATE: manager->SetAsDateTime(result, GetTimestamp(Index)); break;
        default: throw EDsIBConvertError(SUnsupportedDataType);
    }
    return result;
}

// Returns the 8 raw bytes of the column as a blob id. There is no id in a null column, so it
// raises instead of returning zeros, and with it all the ReadBlob functions: test IsNull before
// calling them.
ISC_QUAD TDsResultSQLDA::GetQuad(int32_t Index) {
    const XSQLVAR& var = Var(Index);
    if (IsNull(Index)) throw EDsIBConvertError(SInvalidStateDot);
    switch (var.sqltype & ~1) {
        case SQL_DOUBLE:
        case SQL_BLOB:
        case SQL_ARRAY:
        case SQL_QUAD:
        case SQL_INT64: {
            ISC_QUAD quad;
            std::memcpy(&quad, var.sqldata, 8);
            return quad;
        }
        default:
            throw EDsIBConvertError(std::string(SUnsupportedDataType) + " " +
                                    IntToStr(var.sqltype & ~1));
    }
}

std::string TDsResultSQLDA::ReadBlobAsString(int32_t Index) {
    return ReadWholeBlob(FPlainDriver, FDbHandle, FTrHandle, GetQuad(Index));
}

void TDsResultSQLDA::ReadBlobIntoStream(int32_t Index, TStream* Stream) {
    const std::string data = ReadBlobAsString(Index);
    // Writes from the start of the stream and leaves it there again, ready to be read.
    Stream->SetPosition(0);
    if (!data.empty()) Stream->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    Stream->SetPosition(0);
}

TDsVariant TDsResultSQLDA::ReadBlobAsVariant(int32_t Index) {
    TDsVariant result;
    DefaultVariantManager()->SetAsString(result, ReadBlobAsString(Index));
    return result;
}

// ---------------------------------------------------------------------------
// Binding and describing

void BindParameters(const IDsInterbasePlainDriverPtr& PlainDriver, const std::string& SQL,
                    const std::vector<TDsVariant>& Values, const std::vector<TDsSQLType>& Types,
                    int32_t Count, uint16_t Dialect, isc_stmt_handle* StmtHandle,
                    const IDsParamsSQLDAPtr& Params) {
    TIscStatusVector status{};
    // On a new descriptor sqln is 0, so this call only counts the parameters. When there are more
    // than it has room for, it is grown and described a second time to get the types.
    PlainDriver->isc_dsql_describe_bind(status.data(), StmtHandle, Dialect, Params->GetXSQLDA());
    CheckStatusVector(PlainDriver, status, lcExecute, SQL);
    if (Params->GetXSQLDA()->sqld > Params->GetXSQLDA()->sqln) {
        Params->GrowToDescribed();
        status = {};
        PlainDriver->isc_dsql_describe_bind(status.data(), StmtHandle, Dialect,
                                            Params->GetXSQLDA());
        CheckStatusVector(PlainDriver, status, lcExecute, SQL);
    }
    // Gives fresh zeroed buffers and sets the indicators to 0, so neither nulls nor data of an
    // earlier execution remain. It must come after the last describe, which sets the lengths used.
    Params->AllocateVariableBuffers(true);
    // The statement must have exactly Count parameters. Values and Types may be longer than that,
    // but not shorter, since the loop reads Count entries of each.
    if (Params->GetFieldCount() != Count || Count > static_cast<int32_t>(Values.size()) ||
        Count > static_cast<int32_t>(Types.size()))
        throw EDsSQLException(SInvalidInputParameterCount);

    // The strict manager answers whether a value is null and hands out blobs; the soft one does
    // the conversions between kinds.
    const IDsVariantManagerPtr& strict = DefaultVariantManager();
    const IDsVariantManagerPtr& soft = SoftVariantManager();
    for (int32_t i = 0; i < Count; ++i) {
        const TDsVariant& value = Values[static_cast<size_t>(i)];
        // Tested before the type is looked at, so a null can be bound whatever type was given for
        // it, even one without a case below.
        if (strict->IsNull(value)) {
            Params->SetNull(i, true);
            continue;
        }
        switch (Types[static_cast<size_t>(i)]) {
            case stBoolean: Params->SetBoolean(i, soft->GetAsBoolean(value)); break;
            case stByte: Params->SetByte(i, static_cast<int8_t>(soft->GetAsInteger(value))); break;
            case stShort:
                Params->SetShort(i, static_cast<int16_t>(soft->GetAsInteger(value)));
                break;
            case stInteger:
                Params->SetInt(i, static_cast<int32_t>(soft->GetAsInteger(value)));
                break;
            case stLong: Params->SetLong(i, soft->GetAsInteger(value)); break;
            case stFloat: Params->SetFloat(i, static_cast<float>(soft->GetAsFloat(value))); break;
            case stDouble:
                Params->SetDouble(i, static_cast<double>(soft->GetAsFloat(value)));
                break;
            case stBigDecimal:
                // A decimal given as text keeps all its digits this way; through a floating number
                // the last ones could change.
                if (value.Kind == vtString)
                    Params->SetBigDecimalText(i, value.StringValue);
                else
                    Params->SetBigDecimal(i, soft->GetAsFloat(value));
                break;
            case stString: Params->SetString(i, soft->GetAsString(value)); break;
            case stUnicodeString: Params->SetString(i, soft->GetAsString(value)); break;
            case stBytes: Params->SetBytes(i, StrToBytes(soft->GetAsString(value))); break;
            case stDate: Params->SetDate(i, soft->GetAsDateTime(value)); break;
            case stTime: Params->SetTime(i, soft->GetAsDateTime(value)); break;
            case stTimestamp: Params->SetTimestamp(i, soft->GetAsDateTime(value)); break;
            case stAsciiStream:
            case stUnicodeStream:
            case stBinaryStream: {
                auto blob = std::dynamic_pointer_cast<IDsBlob>(strict->GetAsInterface(value));
                // Without blob data nothing is stored: the parameter keeps the zeroed buffer and
                // the indicator of 0 it was allocated with.
                if (!blob || blob->IsEmpty()) break;
                // The stream may go at the end of this block because SetStream has by then copied
                // its whole content to the server.
                std::unique_ptr<TStream> stream = blob->GetStream();
                Params->SetStream(i, stream.get());
                break;
            }
            default: throw EDsIBConvertError(SUnsupportedParameterType);
        }
    }
}

void DescribeResultColumns(const IDsInterbasePlainDriverPtr& PlainDriver, uint16_t Dialect,
                           const std::string& SQL, isc_stmt_handle* StmtHandle,
                           const IDsResultSQLDAPtr& Result) {
    TIscStatusVector status{};
    // Works in two steps like BindParameters: count the columns, grow if needed, describe again
    // for their types and names. It must run on a prepared statement and before rows are fetched,
    // as the rows are written into the buffers allocated at the end.
    PlainDriver->isc_dsql_describe(status.data(), StmtHandle, Dialect, Result->GetXSQLDA());
    CheckStatusVector(PlainDriver, status, lcExecute, SQL);
    if (Result->GetXSQLDA()->sqld > Result->GetXSQLDA()->sqln) {
        // On a result descriptor this also sizes the blob cache to the new number of columns.
        Result->GrowToDescribed();
        status = {};
        PlainDriver->isc_dsql_describe(status.data(), StmtHandle, Dialect, Result->GetXSQLDA());
        CheckStatusVector(PlainDriver, status, lcExecute, SQL);
    }
    // False keeps the nullability the server described: columns declared not null get no
    // indicator, and IsNull reports false for them.
    Result->AllocateVariableBuffers(false);
}
