// The records and entry points of the ASA client library as this system uses
// them, written once for the driver's binding and for the client library of
// our own that the tests load in its place: the communication area (SQLCA),
// the descriptor area (SQLDA) with its variables, the DT_ type codes, and the
// calling shapes of the 43 entry points. Pointers have their natural width,
// so the records hold on 64-bit systems.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DsASAClient {

// The communication area: the outcome of the last call.
struct SQLCA {
    char sqlcaid[8];
    int32_t sqlcabc;
    // Negative: an error; 0: success; 100: no (more) row; 105: the
    // procedure has no further result; other positive values are warnings.
    int32_t sqlcode;
    int16_t sqlerrml;
    char sqlerrmc[70];
    char sqlerrp[8];
    // sqlerrd[2]: rows affected, rows past the end after a fetch that found
    // nothing, and after a prepare 0 when the result columns are known only
    // from the opened cursor.
    int32_t sqlerrd[6];
    char sqlwarn[8];
    char sqlstate[6];
};

// One variable of a descriptor area.
struct SQLVAR {
    // DT_ code; bit 0 set: nullable.
    int16_t sqltype;
    // The length in the client's sense (for DT_DECIMAL precision and scale).
    uint16_t sqllen;
    void* sqldata;
    // Negative: NULL; 0: a value; positive: the value was cut.
    int16_t* sqlind;
    struct {
        int16_t length;  // the name's length plus one
        char data[30];
    } sqlname;
};

// The descriptor area: sqln variables allocated, sqld in use.
struct SQLDA {
    char sqldaid[8];
    int32_t sqldabc;
    int16_t sqln;
    int16_t sqld;
    SQLVAR sqlvar[1];
};

// The bytes a descriptor of N variables takes.
constexpr size_t SQLDASize(size_t N) {
    return offsetof(SQLDA, sqlvar) + (N == 0 ? 1 : N) * sizeof(SQLVAR);
}

// Value layouts of the long and variable types.
struct VARCHAR_VALUE {
    uint16_t len;
    char array[1];
};
struct LONGVARCHAR_VALUE {
    uint32_t array_len;        // room for data
    uint32_t stored_len;       // bytes stored
    uint32_t untrunc_len;      // the value's full size
    char array[1];
};
inline constexpr size_t LongHeaderSize = 12;

#pragma pack(push, 1)
struct TIMESTAMP_STRUCT {
    int16_t year;
    uint8_t month;        // 0-11
    uint8_t day_of_week;
    int16_t day_of_year;
    uint8_t day;          // 1-31
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint32_t microsecond;
};
#pragma pack(pop)
static_assert(sizeof(TIMESTAMP_STRUCT) == 14, "the timestamp structure takes 14 bytes");

// Client type codes (even: the type; odd: the same type nullable).
inline constexpr int16_t DT_NOTYPE = 0;
inline constexpr int16_t DT_DATE = 384;
inline constexpr int16_t DT_TIME = 388;
inline constexpr int16_t DT_TIMESTAMP_STRUCT = 390;
inline constexpr int16_t DT_TIMESTAMP = 392;
inline constexpr int16_t DT_VARCHAR = 448;
inline constexpr int16_t DT_FIXCHAR = 452;
inline constexpr int16_t DT_LONGVARCHAR = 456;
inline constexpr int16_t DT_STRING = 460;
inline constexpr int16_t DT_DOUBLE = 480;
inline constexpr int16_t DT_FLOAT = 482;
inline constexpr int16_t DT_DECIMAL = 484;
inline constexpr int16_t DT_INT = 496;
inline constexpr int16_t DT_SMALLINT = 500;
inline constexpr int16_t DT_BINARY = 524;
inline constexpr int16_t DT_LONGBINARY = 528;
inline constexpr int16_t DT_VARIABLE = 600;
inline constexpr int16_t DT_TINYINT = 604;
inline constexpr int16_t DT_BIGINT = 608;
inline constexpr int16_t DT_UNSINT = 612;
inline constexpr int16_t DT_UNSSMALLINT = 616;
inline constexpr int16_t DT_UNSBIGINT = 620;
inline constexpr int16_t DT_BIT = 624;
inline constexpr int16_t DT_NULLABLE = 1;

// sqlcode values the driver tests.
inline constexpr int32_t SQLE_NOERROR = 0;
inline constexpr int32_t SQLE_NOTFOUND = 100;
inline constexpr int32_t SQLE_PROCEDURE_COMPLETE = 105;
inline constexpr int32_t SQLE_NO_SQLDA_RESULT = -185;

// Cursor fetch offsets.
inline constexpr uint16_t CUR_ABSOLUTE = 1;
inline constexpr uint16_t CUR_RELATIVE = 2;

using a_sql_statement_number = int16_t;

}  // namespace DsASAClient

// The 43 entry points in the order the loader binds them:
// X(result type, name, (parameters)).
#define QV_ASA_ENTRIES(X)                                                                         \
    X(char*, sqlerror_message, (SQLCA * sqlca, char* buffer, int max_size))                        \
    X(unsigned short, db_init, (SQLCA * sqlca))                                                    \
    X(int, db_fini, (SQLCA * sqlca))                                                               \
    X(unsigned, db_string_connect, (SQLCA * sqlca, char* parms))                                   \
    X(unsigned, db_string_disconnect, (SQLCA * sqlca, char* parms))                                \
    X(unsigned short, db_find_engine, (SQLCA * sqlca, char* name))                                 \
    X(unsigned, db_start_engine, (SQLCA * sqlca, char* parms))                                     \
    X(unsigned, db_stop_engine, (SQLCA * sqlca, char* parms))                                      \
    X(unsigned, db_start_database, (SQLCA * sqlca, char* parms))                                   \
    X(unsigned, db_stop_database, (SQLCA * sqlca, char* parms))                                    \
    X(SQLDA*, alloc_sqlda, (unsigned numvar))                                                      \
    X(SQLDA*, fill_sqlda, (SQLDA * sqlda))                                                         \
    X(SQLDA*, fill_s_sqlda, (SQLDA * sqlda, unsigned maxlen))                                      \
    X(void, free_filled_sqlda, (SQLDA * sqlda))                                                    \
    X(void, free_sqlda, (SQLDA * sqlda))                                                           \
    X(void, free_sqlda_noind, (SQLDA * sqlda))                                                     \
    X(void, dbpp_setconnect, (SQLCA * sqlca, char* name))                                          \
    X(void, dbpp_disconnect, (SQLCA * sqlca, char* name))                                          \
    X(void, dbpp_prepare_into, (SQLCA * sqlca, char* unused, char* prog, a_sql_statement_number* stmt, \
                                char* sql, SQLDA* descriptor1, SQLDA* descriptor2, unsigned what)) \
    X(void, dbpp_describe_cursor, (SQLCA * sqlca, char* cursor, SQLDA* descriptor, unsigned what)) \
    X(void, dbpp_prepare_describe, (SQLCA * sqlca, char* unused1, char* prog,                     \
                                    a_sql_statement_number* stmt, char* sql, SQLDA* unused2,        \
                                    SQLDA* descriptor, unsigned what, unsigned short long_names))   \
    X(void, dbpp_select, (SQLCA * sqlca, char* unused, char* prog, a_sql_statement_number* stmt,   \
                          SQLDA* descriptor1, SQLDA* descriptor2))                                  \
    X(void, dbpp_open, (SQLCA * sqlca, char* cursor, char* unused, char* prog,                     \
                        a_sql_statement_number* stmt, SQLDA* descriptor, short block_size,          \
                        short isolation, unsigned short options))                                   \
    X(void, dbpp_close, (SQLCA * sqlca, char* cursor))                                             \
    X(void, dbpp_fetch, (SQLCA * sqlca, char* cursor, unsigned short offset_kind, int offset,     \
                         SQLDA* descriptor, short block_size, unsigned short options))              \
    X(void, dbpp_declare, (SQLCA * sqlca, char* cursor, char* statement, char* prog,              \
                           a_sql_statement_number* stmt, unsigned short options))                   \
    X(void, dbpp_dropstmt, (SQLCA * sqlca, char* statement, char* prog,                            \
                            a_sql_statement_number* stmt))                                          \
    X(void, dbpp_describe, (SQLCA * sqlca, char* unused, char* prog, a_sql_statement_number* stmt, \
                            SQLDA* descriptor, unsigned short what))                                \
    X(void, dbpp_delete, (SQLCA * sqlca, char* cursor, char* unused1, char* unused2))              \
    X(void, dbpp_update, (SQLCA * sqlca, char* cursor, SQLDA* descriptor))                         \
    X(void, dbpp_put_into, (SQLCA * sqlca, char* cursor, SQLDA* descriptor, SQLDA* result))        \
    X(void, dbpp_put_array, (SQLCA * sqlca, char* cursor, SQLDA* descriptor, SQLDA* result,       \
                             unsigned short rows))                                                  \
    X(void, dbpp_execute_imm, (SQLCA * sqlca, char* sql, unsigned short type))                     \
    X(void, dbpp_commit, (SQLCA * sqlca, int trans_level))                                         \
    X(void, dbpp_rollback, (SQLCA * sqlca, int trans_level))                                       \
    X(void, dbpp_execute_into, (SQLCA * sqlca, char* sql, char* prog,                              \
                                a_sql_statement_number* stmt, SQLDA* in, SQLDA* out))               \
    X(void, dbpp_get_data, (SQLCA * sqlca, char* cursor, unsigned short column, int offset,       \
                            SQLDA* descriptor, unsigned short unused))                              \
    X(void, dbpp_explain, (SQLCA * sqlca, char* cursor, unsigned short unused, SQLDA* descriptor)) \
    X(void, dbpp_setoption, (SQLCA * sqlca, int temporary, char* user, char* option,              \
                             SQLDA* descriptor))                                                    \
    X(void, dbpp_fetch_array, (SQLCA * sqlca, char* cursor, unsigned short offset_kind,           \
                               int offset, SQLDA* descriptor, short block_size,                     \
                               unsigned short options, unsigned short array_width))                 \
    X(void, db_register_a_callback, (SQLCA * sqlca, int index, void* callback))                    \
    X(void, dbpp_resume, (SQLCA * sqlca, char* cursor))                                            \
    X(int, db_cancel_request, (SQLCA * sqlca))
