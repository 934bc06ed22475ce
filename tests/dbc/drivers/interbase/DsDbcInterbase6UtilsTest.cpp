// The Interbase/Firebird helpers that need no database: parameter-block
// bytes, the status-vector check, the type maps, the info-reply readers and
// the client binding.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "dbc/DsMessages.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Utils.h"
#include "dbc/drivers/interbase/DsPlainFirebirdDriver.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"
#include "support/ErrorText.h"

using namespace InterbaseClient;

namespace {

// Builds a binary string from plain numbers. Appending one char at a time keeps zero bytes, which
// a C string literal passed to std::string would end at, and the int parameter lets a case write
// bytes above 127, such as 156, without a cast.
std::string Bytes(std::initializer_list<int> Values) {
    std::string result;
    for (int v : Values) result += static_cast<char>(v);
    return result;
}

// One parameter line and what it must produce. An empty Block means that the line adds no bytes,
// so only the version byte remains.
struct DpbCase {
    const char* Line;
    std::string Block;  // after the version byte
    uint16_t Dialect;   // the dialect afterwards (3 before)
};

class DatabaseParameterBlock : public ::testing::TestWithParam<DpbCase> {};

// Checks both results of a call: the block it returns and the dialect it changes through the
// reference. Each case runs on its own list, so no line can influence another.
TEST_P(DatabaseParameterBlock, Bytes) {
    const DpbCase& c = GetParam();
    TStringList lines;
    lines.Add(c.Line);
    // Starts at 3 so that a case expecting 1 proves the line changed the dialect, while a case
    // expecting 3 proves it was left alone.
    uint16_t dialect = 3;
    const std::string block = BuildDatabaseParameterBlock(&lines, dialect);
    EXPECT_EQ(block, std::string(1, '\1') + c.Block) << c.Line;
    EXPECT_EQ(dialect, c.Dialect) << c.Line;
}

// An entry is a code byte, a length byte and the value. Names match in either letter case. The
// number 20000 takes four bytes, lowest first: 32 + 78 * 256 = 20000. The
// isc_dpb_set_db_sql_dialect line adds no entry and only changes the dialect; a name without a
// value, or an unknown name, changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, DatabaseParameterBlock,
    ::testing::Values(DpbCase{"isc_dpb_lc_ctype=WIN1252", Bytes({48, 7}) + "WIN1252", 3},
                      DpbCase{"ISC_DPB_LC_CTYPE=UTF8", Bytes({48, 4}) + "UTF8", 3},
                      DpbCase{"isc_dpb_num_buffers=300", Bytes({5, 1, 44}), 3},
                      DpbCase{"isc_dpb_sweep_interval=20000", Bytes({22, 4, 32, 78, 0, 0}), 3},
                      DpbCase{"isc_dpb_sweep=1", Bytes({10, 1, 2}), 3},
                      DpbCase{"isc_dpb_activate_shadow=x", Bytes({21, 1, 0}), 3},
                      DpbCase{"isc_dpb_set_db_sql_dialect=1", "", 1},
                      DpbCase{"isc_dpb_sql_dialect=1", "", 3}, DpbCase{"isc_dpb_lc_ctype", "", 3},
                      // A blank is the separator, so the value starts with "=".
                      DpbCase{"isc_dpb_lc_ctype =X", Bytes({48, 2}) + "=X", 3},
                      DpbCase{"isc_dpb_no_such_thing=1", "", 3},
                      DpbCase{"codepage=WIN1252", "", 3}));

// The length of a text has a single byte in the block, so 255 characters is the most an entry can
// hold: 1 version byte, 2 for code and length, and 255 of text. One character more must raise,
// because its length would wrap to 0 and the text would be read as further entries.
TEST(DatabaseParameterBlockLimits, LongTextRaisesInsteadOfACorruptBlock) {
    TStringList lines;
    lines.Add("isc_dpb_password=" + std::string(255, 'p'));
    uint16_t dialect = 3;
    EXPECT_EQ(BuildDatabaseParameterBlock(&lines, dialect).size(), 1u + 2u + 255u);
    lines.Clear();
    lines.Add("isc_dpb_password=" + std::string(256, 'p'));
    EXPECT_THROW(BuildDatabaseParameterBlock(&lines, dialect), EDsSQLException);
    lines.Clear();
    // A numeric parameter whose text is no number raises the conversion error, not the SQL
    // exception of a text that is too long.
    lines.Add("isc_dpb_num_buffers=many");
    EXPECT_THROW(BuildDatabaseParameterBlock(&lines, dialect), EConvertError);
}

TEST(TransactionBlock, IsolationListsMakeBlocksAndOthersNone) {
    isc_db_handle db = 0;
    struct Case {
        std::vector<std::string> Lines;
        std::string Tpb;
    };
    // Every recognised line becomes one byte, in the order of the list. The nowait line gives 7
    // within a full list but no block when it stands alone, and lines that belong to the
    // connection give none either.
    const Case cases[] = {
        {{"isc_tpb_version3", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"},
         Bytes({3, 15, 17, 7})},
        {{"isc_tpb_version3", "isc_tpb_concurrency", "isc_tpb_nowait"}, Bytes({3, 2, 7})},
        {{"isc_tpb_version3", "isc_tpb_consistency"}, Bytes({3, 1})},
        {{"isc_tpb_nowait"}, ""},
        {{"hard_commit=true", "isc_dpb_username=SYSDBA"}, ""},
    };
    for (const Case& c : cases) {
        TStringList lines;
        for (const auto& line : c.Lines) lines.Add(line);
        auto block = BuildTransactionBlock(&lines, &db);
        EXPECT_EQ(block->Tpb, c.Tpb);
        // The block keeps the address of the caller's handle, not its value, so the handle
        // variable has to outlive the block.
        EXPECT_EQ(block->Teb.db_handle, &db);
        EXPECT_EQ(block->Teb.tpb_length, static_cast<int32_t>(c.Tpb.size()));
        // With nothing to send, the pointer must be null and the length 0; the two have to agree
        // because the client reads the bytes by that length.
        EXPECT_EQ(block->Teb.tpb == nullptr, c.Tpb.empty());
    }
}

TEST(ScaledIntegerText, EveryDigitWithoutTrailingZerosOrASignedZero) {
    struct Case {
        int64_t Scaled;
        int Scale;
        const char* Text;
    };
    // The value is Scaled / 10^Scale: 12345000 with scale 4 is 1234.5000, written as 1234.5, and 5
    // is padded to 0.0005. INT64_MIN is included because its magnitude does not fit in an int64_t,
    // so simply negating it would overflow.
    const Case cases[] = {
        {0, 4, "0"},
        {12345000, 4, "1234.5"},
        {-12345000, 4, "-1234.5"},
        {50000, 4, "5"},
        {5, 4, "0.0005"},
        {-5, 4, "-0.0005"},
        {-5, 18, "-0.000000000000000005"},
        {1, 0, "1"},
        {-70, 1, "-7"},
        {INT64_MAX, 18, "9.223372036854775807"},
        {INT64_MIN, 18, "-9.223372036854775808"},
        {INT64_MIN, 0, "-9223372036854775808"},
        {100, 2, "1"},
        {123, 25, "0.000000000000000123"},  // scales beyond 18 read as 18
    };
    for (const Case& c : cases) {
        char text[ScaledIntegerRoom];
        // The call fills the buffer and returns the number of characters. The string is built from
        // exactly that count, after the call has run, so no closing zero is needed.
        EXPECT_EQ(std::string(text, ScaledIntegerChars(c.Scaled, c.Scale, text)), c.Text)
            << c.Scaled << " / 10^" << c.Scale;
    }
}

TEST(InterbaseTypeMaps, SystemTableTypesAndDescriptorNames) {
    struct Case {
        int Type, Sub;
        TDsSQLType Expected;
    };
    // The second number can decide the result: type 7 is a short with 0, a double with 1 or 2, and
    // unknown with 9. An unlisted pair must give stUnknown and not raise.
    const Case cases[] = {{7, 0, stShort},     {7, 9, stUnknown},       {8, 2, stBigDecimal},
                          {7, 1, stDouble},    {7, 2, stDouble},
                          {16, 0, stLong},     {16, 1, stBigDecimal},       {14, 1, stBytes},
                          {37, 0, stString},   {12, 0, stDate},         {35, 0, stTimestamp},
                          {23, 0, stBoolean},  {261, 1, stAsciiStream}, {261, 0, stBinaryStream},
                          {261, 4, stUnknown}, {99, 0, stUnknown}};
    for (const Case& c : cases)
        EXPECT_EQ(InterbaseFieldTypeToSQLType(c.Type, c.Sub), c.Expected) << c.Type << "/" << c.Sub;
    EXPECT_EQ(SqlTypeCodeName(496), "SQL_LONG");
    EXPECT_EQ(SqlTypeCodeName(32764), "SQL_BOOLEAN");
    EXPECT_EQ(SqlTypeCodeName(1), "Unknown");
    EXPECT_EQ(MakeRandomDigitString(0), "");
    // The digits differ from run to run, so only the length and the character set can be checked.
    const std::string digits = MakeRandomDigitString(12);
    EXPECT_EQ(digits.size(), 12u);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
}

TEST(InterbasePlainDrivers, NamesWithoutLoadingAndTheirOwnLoaders) {
    const std::pair<IDsInterbasePlainDriverPtr, const char*> drivers[] = {
        {std::make_shared<TDsInterbase6PlainDriver>(), "interbase-6"},
        {std::make_shared<TDsInterbase5PlainDriver>(), "interbase-5"},
        {std::make_shared<TDsFirebird10PlainDriver>(), "firebird-1.0"},
        {std::make_shared<TDsFirebird15PlainDriver>(), "firebird-1.5"},
        {std::make_shared<TDsFirebird20PlainDriver>(), "firebird-2.0"},
        {std::make_shared<TDsFirebirdD15PlainDriver>(), "firebirdd-1.5"},
        {std::make_shared<TDsFirebirdD20PlainDriver>(), "firebirdd-2.0"}};
    // None of these drivers has been initialised, so the protocol and the description must be
    // available without a client library.
    for (const auto& [driver, protocol] : drivers) EXPECT_EQ(driver->GetProtocol(), protocol);
    EXPECT_EQ(drivers[6].first->GetDescription(), "Native Plain Driver for Firebird Embedded 2.0");
    EXPECT_EQ(InterbaseEntryPoints().size(), 52u);
}

TEST(InterbasePlainDrivers, MissingLibraryAndMissingEntryPointsRaise) {
    DsPlainInterbase6::TDsInterbaseNativeLibraryLoader missing(
        TStringDynArray{"fbclient15.dll", "fbclient.dll"});
    EXPECT_EQ(ErrorOf([&] { missing.LoadIfNeeded(); }),
              "None of the dynamic libraries can be found: fbclient15.dll, fbclient.dll");

    PrepareFirebirdEnvironment();
    auto interbase5 = std::make_shared<TDsInterbase5PlainDriver>();
    interbase5->Initialize();
    // A second Initialize on the same driver must pass without raising.
    interbase5->Initialize();
    TIscTm tm{};
    ISC_TIMESTAMP stamp{};
    // Two kinds of refusal are told apart here: a call this client version does not support, and
    // further down a call whose entry point its loader did not bind. Each has its own message, and
    // both raise instead of calling through an empty pointer.
    EXPECT_EQ(ErrorOf([&] { interbase5->isc_encode_timestamp(&tm, &stamp); }),
              "This version does not support isc_encode_sql_timestamp");
    // Its loader binds 45 entry points: the retaining rollback is absent.
    isc_tr_handle tr = 0;
    TIscStatusVector status{};
    EXPECT_EQ(ErrorOf([&] { interbase5->isc_rollback_retaining(status.data(), &tr); }),
              "The client library has no entry point isc_rollback_retaining");
}

TEST(CheckStatusVector, AnErrorAlwaysRaisesWithTheClientsTextAndSqlCode) {
    PrepareFirebirdEnvironment();
    auto plain = std::make_shared<TDsFirebird20PlainDriver>();
    plain->Initialize();
    TIscStatusVector status{};
    EXPECT_NO_THROW(CheckStatusVector(plain, status, lcOther, ""));
    status[0] = 1;  // no error code: nothing to report
    EXPECT_NO_THROW(CheckStatusVector(plain, status, lcOther, ""));

    // isc_random with its text argument.
    static const char text[] = "something went wrong";
    // The vector is a list of tagged arguments: 1 announces an error code, 2 the address of a
    // text, and 0 ends it. Only the address is stored, which is why the text is static.
    status = {1, 335544382, 2, reinterpret_cast<ISC_STATUS>(text), 0};
    try {
        CheckStatusVector(plain, status, lcExecute, "SELECT 1");
        FAIL() << "no exception";
    } catch (const EDsSQLException& e) {
        EXPECT_NE(e.GetErrorCode(), 0);
        // Searching backwards from position 0 makes this a test of the start of the message. The
        // number is taken from the exception, so the text and GetErrorCode must agree.
        EXPECT_EQ(e.Message().rfind("SQL Error:  something went wrong. Error Code: " +
                                        std::to_string(e.GetErrorCode()) + ". ",
                                    0),
                  0u)
            << e.Message();
        EXPECT_NE(e.Message().find(" The SQL: SELECT 1; "), std::string::npos) << e.Message();
    }
    // A code the client has no text for still raises.
    status = {1, 999, 0};
    EXPECT_THROW(CheckStatusVector(plain, status, lcOther, ""), EDsSQLException);
}

// A client that has no text for any error.
class SilentDriver : public TDsFirebird20PlainDriver {
public:
    // Returning 0 says that there is no further message, so the loop over the client's texts ends
    // at once.
    int32_t isc_interprete(char*, ISC_STATUS**) override { return 0; }
    int32_t isc_sqlcode(const ISC_STATUS*) override { return -804; }
    void isc_sql_interprete(int16_t, char* Buffer, int16_t) override { Buffer[0] = '\0'; }
};

TEST(CheckStatusVector, AnErrorWithoutTextStillRaisesWithItsCode) {
    auto plain = std::make_shared<SilentDriver>();
    TIscStatusVector status{1, 335544569, 0};
    try {
        CheckStatusVector(plain, status, lcOther, "");
        FAIL() << "no exception";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), -804);
        // The whole message is compared: the missing text is replaced by "Unknown error", and an
        // empty SQL adds no "The SQL:" part.
        EXPECT_EQ(e.Message(), "SQL Error:  Unknown error. Error Code: -804. ");
    }
}

// A plain driver whose info calls answer a given reply; everything else is
// the real client's.
class ReplyDriver : public TDsInterbase6PlainDriver {
public:
    // The raw bytes of the next answer; a test sets them before it calls a reader.
    std::string Reply;

    ISC_STATUS isc_blob_info(ISC_STATUS*, isc_blob_handle*, int16_t, const char*, int16_t Length,
                             char* Buffer) override {
        // Clearing the buffer first means that a short reply is followed by zeros and not by
        // leftovers, and the copy below cuts a long one at Length, as a client with a full buffer
        // would.
        std::memset(Buffer, 0, static_cast<size_t>(Length));
        std::memcpy(Buffer, Reply.data(),
                    std::min<size_t>(Reply.size(), static_cast<size_t>(Length)));
        return 0;
    }
    ISC_STATUS isc_dsql_sql_info(ISC_STATUS* Status, isc_stmt_handle*, int16_t, const char* Items,
                                 int16_t Length, char* Buffer) override {
        return isc_blob_info(Status, nullptr, 0, Items, Length, Buffer);
    }
    ISC_STATUS isc_database_info(ISC_STATUS* Status, isc_db_handle*, int16_t, const char* Items,
                                 int16_t Length, char* Buffer) override {
        return isc_blob_info(Status, nullptr, 0, Items, Length, Buffer);
    }
    // Reads up to four bytes, lowest first: {64, 156, 0, 0} gives 64 + 156 * 256 = 40000. The cast
    // to unsigned char matters, since a signed 156 would be -100 and fill the upper bits with
    // ones.
    int32_t isc_vax_integer(const char* Buffer, int16_t Length) override {
        int32_t value = 0;
        for (int16_t i = 0; i < Length && i < 4; ++i)
            value |= static_cast<int32_t>(static_cast<unsigned char>(Buffer[i])) << (8 * i);
        return value;
    }
};

TEST(InfoReplies, AreReadWithinTheirBuffers) {
    auto driver = std::make_shared<ReplyDriver>();
    // Any value will do, as the info calls of this driver ignore their handles.
    isc_handle handle = 1;
    // Each item is a code, a two-byte length with the low byte first, and the value; a single 1
    // ends the reply. So {5, 2, 0, 0, 64} is item 5 with 64 * 256 = 16384.
    driver->Reply =
        Bytes({4, 2, 0, 3, 0, 5, 2, 0, 0, 64, 6, 4, 0, 64, 156, 0, 0, 7, 2, 0, 1, 0, 1});
    const TIbBlobInfo info = QueryBlobInfo(driver, handle);
    EXPECT_EQ(info.NumSegments, 3);
    EXPECT_EQ(info.MaxSegment, 16384);
    EXPECT_EQ(info.TotalLength, 40000);
    EXPECT_EQ(info.BlobType, 1);

    // Record counts: update 2, delete 0, select 0, insert 5.
    driver->Reply = Bytes({23, 29, 0, 15, 4, 0, 2, 0, 0,  0, 16, 4, 0, 0, 0, 0,
                           0,  13, 4, 0,  0, 0, 0, 0, 14, 4, 0,  5, 0, 0, 0, 1});
    EXPECT_EQ(QueryAffectedRows(driver, handle, isc_info_sql_stmt_update), 2);
    EXPECT_EQ(QueryAffectedRows(driver, handle, isc_info_sql_stmt_insert), 5);
    // A select answers -1 even though the reply carries a count of 0 for it.
    EXPECT_EQ(QueryAffectedRows(driver, handle, isc_info_sql_stmt_select), -1);

    // Random replies: a reader answers or raises a range error, never reads
    // past its buffer.
    std::mt19937 random(27);
    // The fixed seed gives the same replies on every run, so a failing round can be repeated.
    for (int round = 0; round < 2000; ++round) {
        std::string reply(static_cast<size_t>(random() % 120), '\0');
        for (char& c : reply) c = static_cast<char>(random() % 256);
        // Every third round starts with the code that opens the record counts. By chance only one
        // reply in 256 would, and the reader of the counts would hardly get past its first check.
        if (round % 3 == 0 && !reply.empty()) reply[0] = 23;
        driver->Reply = reply;
        try {
            QueryBlobInfo(driver, handle);
        } catch (const ERangeError&) {
        }
        // These three readers stand outside the try block: unlike QueryBlobInfo they may not raise
        // even a range error, whatever the bytes are. Their results are dropped, since random
        // replies have no right answer.
        QueryAffectedRows(driver, handle, isc_info_sql_stmt_delete);
        QueryStatementType(driver, handle);
        QueryServerVersion(driver, &handle);
    }
}

}  // namespace
