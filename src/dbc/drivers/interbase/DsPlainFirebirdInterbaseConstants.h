// The Interbase/Firebird client library as the driver sees it: its C types and
// records with the layout the 64-bit client uses, the codes of its parameter
// blocks, information items and descriptor types, and the record of the entry
// points every binding fills. Declared here so that the library is only
// loaded at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

namespace InterbaseClient {

// A status-vector entry (pointer-sized on the 64-bit client) and the vector
// every call fills. The documented length is 20 entries, but the client was
// seen writing past them (statements freed around its shutdown smashed the
// caller's stack): the vector every call gets has ample room behind them.
using ISC_STATUS = intptr_t;
inline constexpr size_t ISC_STATUS_LENGTH = 20;
using TIscStatusVector = std::array<ISC_STATUS, 64>;

// Handles are 32-bit numbers on the 64-bit client.
using isc_handle = uint32_t;
using isc_db_handle = isc_handle;
using isc_tr_handle = isc_handle;
using isc_stmt_handle = isc_handle;
using isc_blob_handle = isc_handle;

// An 8-byte blob, array or quad identifier.
struct ISC_QUAD {
    int32_t gds_quad_high;
    uint32_t gds_quad_low;
};
static_assert(sizeof(ISC_QUAD) == 8);

using ISC_DATE = int32_t;
using ISC_TIME = uint32_t;
struct ISC_TIMESTAMP {
    ISC_DATE timestamp_date;
    ISC_TIME timestamp_time;
};

// The broken-down time the date conversions take (the C library's record):
// seconds, minutes, hours, day, month - 1, year - 1900, then weekday, day of
// year and daylight flag, which are left 0.
using TIscTm = std::tm;

// One variable of a descriptor block (160 bytes).
struct XSQLVAR {
    int16_t sqltype;
    int16_t sqlscale;
    int16_t sqlsubtype;
    int16_t sqllen;
    char* sqldata;
    int16_t* sqlind;
    int16_t sqlname_length;
    char sqlname[32];
    int16_t relname_length;
    char relname[32];
    int16_t ownname_length;
    char ownname[32];
    int16_t aliasname_length;
    char aliasname[32];
};
static_assert(sizeof(XSQLVAR) == 160);

// The header of a descriptor block; the variables follow it.
struct XSQLDA {
    int16_t version;
    char sqldaid[8];
    int32_t sqldabc;
    int16_t sqln;
    int16_t sqld;
    XSQLVAR sqlvar[1];
};
static_assert(offsetof(XSQLDA, sqlvar) == 24);

inline constexpr int16_t SQLDA_VERSION1 = 1;

// The transaction existence block of isc_start_multiple (one database).
struct TIscTeb {
    isc_db_handle* db_handle;
    int32_t tpb_length;
    char* tpb;
};

// Descriptor type codes (bit 0 set: nullable).
inline constexpr int16_t SQL_VARYING = 448;
inline constexpr int16_t SQL_TEXT = 452;
inline constexpr int16_t SQL_DOUBLE = 480;
inline constexpr int16_t SQL_FLOAT = 482;
inline constexpr int16_t SQL_LONG = 496;
inline constexpr int16_t SQL_SHORT = 500;
inline constexpr int16_t SQL_TIMESTAMP = 510;
inline constexpr int16_t SQL_BLOB = 520;
inline constexpr int16_t SQL_D_FLOAT = 530;
inline constexpr int16_t SQL_ARRAY = 540;
inline constexpr int16_t SQL_QUAD = 550;
inline constexpr int16_t SQL_TYPE_TIME = 560;
inline constexpr int16_t SQL_TYPE_DATE = 570;
inline constexpr int16_t SQL_INT64 = 580;
inline constexpr int16_t SQL_BOOLEAN = 590;
// The code a Firebird 3 server gives its BOOLEAN columns.
inline constexpr int16_t SQL_BOOLEAN_FB3 = 32764;

// Statement information items and types.
inline constexpr char isc_info_end = 1;
inline constexpr char isc_info_sql_stmt_type = 21;
inline constexpr char isc_info_sql_records = 23;
inline constexpr char isc_info_req_insert_count = 14;
inline constexpr char isc_info_req_update_count = 15;
inline constexpr char isc_info_req_delete_count = 16;
inline constexpr int isc_info_sql_stmt_select = 1;
inline constexpr int isc_info_sql_stmt_insert = 2;
inline constexpr int isc_info_sql_stmt_update = 3;
inline constexpr int isc_info_sql_stmt_delete = 4;
inline constexpr int isc_info_sql_stmt_ddl = 5;
inline constexpr int isc_info_sql_stmt_get_segment = 6;
inline constexpr int isc_info_sql_stmt_put_segment = 7;
inline constexpr int isc_info_sql_stmt_exec_procedure = 8;
inline constexpr int isc_info_sql_stmt_start_trans = 9;
inline constexpr int isc_info_sql_stmt_commit = 10;
inline constexpr int isc_info_sql_stmt_rollback = 11;
inline constexpr int isc_info_sql_stmt_select_for_upd = 12;

// Database and blob information items.
inline constexpr char isc_info_version = 12;
inline constexpr char isc_info_blob_num_segments = 4;
inline constexpr char isc_info_blob_max_segment = 5;
inline constexpr char isc_info_blob_total_length = 6;
inline constexpr char isc_info_blob_type = 7;

// Statement free options.
inline constexpr uint16_t DSQL_close = 1;
inline constexpr uint16_t DSQL_drop = 2;

// Parameter-block versions.
inline constexpr char isc_dpb_version1 = 1;
inline constexpr char isc_tpb_version3 = 3;

// The fetch result that ends a cursor.
inline constexpr ISC_STATUS FetchEndOfCursor = 100;

// Default port of the server.
inline constexpr int32_t DefaultServerPort = 3050;

// The callback of an event wait: its argument, the length and the updated
// event buffer.
using TIscEventCallback = void (*)(void*, uint16_t, const char*);

// Every entry point a binding uses; one the loaded library lacks (or that
// the binding does not bind) stays null.
struct TINTERBASE_API {
    ISC_STATUS (*isc_attach_database)(ISC_STATUS*, int16_t, const char*, isc_db_handle*,
                                      int16_t, const char*);
    ISC_STATUS (*isc_detach_database)(ISC_STATUS*, isc_db_handle*);
    ISC_STATUS (*isc_drop_database)(ISC_STATUS*, isc_db_handle*);
    ISC_STATUS (*isc_database_info)(ISC_STATUS*, isc_db_handle*, int16_t, const char*, int16_t,
                                    char*);
    ISC_STATUS (*isc_array_gen_sdl)(ISC_STATUS*, const void*, int16_t*, unsigned char*,
                                    int16_t*);
    ISC_STATUS (*isc_array_get_slice)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, ISC_QUAD*,
                                      const void*, void*, int32_t*);
    ISC_STATUS (*isc_array_lookup_bounds)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                          const char*, const char*, void*);
    ISC_STATUS (*isc_array_lookup_desc)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, const char*,
                                        const char*, void*);
    ISC_STATUS (*isc_array_set_desc)(ISC_STATUS*, const char*, const char*, const int16_t*,
                                     const int16_t*, const int16_t*, void*);
    ISC_STATUS (*isc_array_put_slice)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, ISC_QUAD*,
                                      const void*, void*, int32_t*);
    int32_t (*isc_free)(char*);
    int32_t (*isc_sqlcode)(const ISC_STATUS*);
    void (*isc_sql_interprete)(int16_t, char*, int16_t);
    int32_t (*isc_interprete)(char*, ISC_STATUS**);
    ISC_STATUS (*isc_start_transaction)(ISC_STATUS*, isc_tr_handle*, int16_t, ...);
    ISC_STATUS (*isc_start_multiple)(ISC_STATUS*, isc_tr_handle*, int16_t, void*);
    ISC_STATUS (*isc_rollback_transaction)(ISC_STATUS*, isc_tr_handle*);
    ISC_STATUS (*isc_rollback_retaining)(ISC_STATUS*, isc_tr_handle*);
    ISC_STATUS (*isc_commit_retaining)(ISC_STATUS*, isc_tr_handle*);
    ISC_STATUS (*isc_commit_transaction)(ISC_STATUS*, isc_tr_handle*);
    ISC_STATUS (*isc_dsql_allocate_statement)(ISC_STATUS*, isc_db_handle*, isc_stmt_handle*);
    ISC_STATUS (*isc_dsql_alloc_statement2)(ISC_STATUS*, isc_db_handle*, isc_stmt_handle*);
    ISC_STATUS (*isc_dsql_describe)(ISC_STATUS*, isc_stmt_handle*, uint16_t, XSQLDA*);
    ISC_STATUS (*isc_dsql_describe_bind)(ISC_STATUS*, isc_stmt_handle*, uint16_t, XSQLDA*);
    ISC_STATUS (*isc_dsql_execute)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, uint16_t,
                                   const XSQLDA*);
    ISC_STATUS (*isc_dsql_execute2)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, uint16_t,
                                    const XSQLDA*, const XSQLDA*);
    ISC_STATUS (*isc_dsql_execute_immediate)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*,
                                             uint16_t, const char*, uint16_t, const XSQLDA*);
    ISC_STATUS (*isc_dsql_fetch)(ISC_STATUS*, isc_stmt_handle*, uint16_t, const XSQLDA*);
    ISC_STATUS (*isc_dsql_free_statement)(ISC_STATUS*, isc_stmt_handle*, uint16_t);
    ISC_STATUS (*isc_dsql_prepare)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, uint16_t,
                                   const char*, uint16_t, XSQLDA*);
    ISC_STATUS (*isc_dsql_set_cursor_name)(ISC_STATUS*, isc_stmt_handle*, const char*, uint16_t);
    ISC_STATUS (*isc_dsql_sql_info)(ISC_STATUS*, isc_stmt_handle*, int16_t, const char*, int16_t,
                                    char*);
    ISC_STATUS (*isc_open_blob2)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*,
                                 ISC_QUAD*, uint16_t, const unsigned char*);
    ISC_STATUS (*isc_create_blob2)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*,
                                   ISC_QUAD*, int16_t, const char*);
    ISC_STATUS (*isc_blob_info)(ISC_STATUS*, isc_blob_handle*, int16_t, const char*, int16_t,
                                char*);
    ISC_STATUS (*isc_close_blob)(ISC_STATUS*, isc_blob_handle*);
    ISC_STATUS (*isc_cancel_blob)(ISC_STATUS*, isc_blob_handle*);
    ISC_STATUS (*isc_get_segment)(ISC_STATUS*, isc_blob_handle*, uint16_t*, uint16_t, char*);
    ISC_STATUS (*isc_put_segment)(ISC_STATUS*, isc_blob_handle*, uint16_t, const char*);
    int32_t (*isc_event_block)(char**, char**, uint16_t, ...);
    void (*isc_event_counts)(uint32_t*, int16_t, char*, const char*);
    ISC_STATUS (*isc_cancel_events)(ISC_STATUS*, isc_db_handle*, int32_t*);
    ISC_STATUS (*isc_que_events)(ISC_STATUS*, isc_db_handle*, int32_t*, int16_t, const char*,
                                 TIscEventCallback, void*);
    void (*isc_decode_date)(const ISC_QUAD*, TIscTm*);
    void (*isc_encode_date)(const TIscTm*, ISC_QUAD*);
    int32_t (*isc_vax_integer)(const char*, int16_t);
    void (*isc_decode_sql_date)(const ISC_DATE*, TIscTm*);
    void (*isc_decode_sql_time)(const ISC_TIME*, TIscTm*);
    void (*isc_decode_timestamp)(const ISC_TIMESTAMP*, TIscTm*);
    void (*isc_encode_sql_date)(const TIscTm*, ISC_DATE*);
    void (*isc_encode_sql_time)(const TIscTm*, ISC_TIME*);
    void (*isc_encode_timestamp)(const TIscTm*, ISC_TIMESTAMP*);
};

// One entry point: its name and where its address goes in the record.
struct TInterbaseEntryPoint {
    const char* Name;
    size_t Offset;
};
using TInterbaseEntryPoints = std::vector<TInterbaseEntryPoint>;

// The 52 entry points in binding order; the generation-5 loader binds only
// the first 45.
const TInterbaseEntryPoints& InterbaseEntryPoints();
inline constexpr size_t Interbase5EntryPointCount = 45;

}  // namespace InterbaseClient
