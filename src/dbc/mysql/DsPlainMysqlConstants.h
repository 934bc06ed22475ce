// The MySQL client library as the driver sees it: the option and connect-flag
// enumerations, the C types and entry points of the client's interface (the
// layout of /usr/include/mariadb/mysql.h, declared here so that the client is
// only loaded at run time), and the record of entry-point addresses with the
// one name table that fills it.
//
// The C declarations live in namespace MySqlClient so that a unit may also
// include <mysql.h> (after this header) without clashes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Options and connect flags

// The client options the driver sets by name; the ordinal is the option code
// passed to mysql_options.
enum class TDsMySQLOption : uint8_t {
    MYSQL_OPT_CONNECT_TIMEOUT,
    MYSQL_OPT_COMPRESS,
    MYSQL_OPT_NAMED_PIPE,
    MYSQL_INIT_COMMAND,
    MYSQL_READ_DEFAULT_FILE,
    MYSQL_READ_DEFAULT_GROUP,
    MYSQL_SET_CHARSET_DIR,
    MYSQL_SET_CHARSET_NAME,
};
inline constexpr int MySQLOptionCount = 8;
// The property names of the options, by ordinal ("MYSQL_OPT_CONNECT_TIMEOUT" ...).
extern const std::array<const char*, MySQLOptionCount> TDsMySQLOptionNames;

// The connect flags: the value with ordinal k stands for the bit 2^k.
enum class TMYSQL_CLIENT_OPTIONS : uint8_t {
    CLIENT_LONG_PASSWORD, CLIENT_FOUND_ROWS, CLIENT_LONG_FLAG, CLIENT_CONNECT_WITH_DB,
    CLIENT_NO_SCHEMA, CLIENT_COMPRESS, CLIENT_ODBC, CLIENT_LOCAL_FILES,
    CLIENT_IGNORE_SPACE, CLIENT_CHANGE_USER, CLIENT_INTERACTIVE, CLIENT_SSL,
    CLIENT_IGNORE_SIGPIPE, CLIENT_TRANSACTIONS, CLIENT_RESERVED, CLIENT_SECURE_CONNECTION,
    CLIENT_MULTI_STATEMENTS, CLIENT_MULTI_RESULTS, CLIENT_OPT_18, CLIENT_OPT_19,
    CLIENT_OPT_20, CLIENT_OPT_21, CLIENT_OPT_22, CLIENT_OPT_23,
    CLIENT_OPT_24, CLIENT_OPT_25, CLIENT_OPT_26, CLIENT_OPT_27,
    CLIENT_OPT_28, CLIENT_OPT_29, CLIENT_OPT_30, CLIENT_REMEMBER_OPTIONS,
};
inline constexpr int MySQLClientOptionCount = 32;
// The property names of the flags, by ordinal ("CLIENT_LONG_PASSWORD" ...).
extern const std::array<const char*, MySQLClientOptionCount> TMYSQL_CLIENT_OPTIONSNames;

// ---------------------------------------------------------------------------
// The client's C interface

namespace MySqlClient {

using my_bool = char;
using my_ulonglong = unsigned long long;

struct MYSQL;          // a connection handle
struct MYSQL_RES;      // a result
struct MYSQL_STMT;     // a server-side prepared statement
struct MYSQL_BIND;     // a parameter or result binding of a statement
struct MYSQL_ROWS;     // a row of a stored result (row offsets point at it)
struct MYSQL_MANAGER;  // the manager connection of old clients
struct MY_CHARSET_INFO;

using MYSQL_ROW = char**;
using MYSQL_ROW_OFFSET = MYSQL_ROWS*;
using MYSQL_FIELD_OFFSET = unsigned int;

// A column description, with the client's layout.
struct MYSQL_FIELD {
    char* name;
    char* org_name;
    char* table;
    char* org_table;
    char* db;
    char* catalog;
    char* def;
    unsigned long length;
    unsigned long max_length;
    unsigned int name_length;
    unsigned int org_name_length;
    unsigned int table_length;
    unsigned int org_table_length;
    unsigned int db_length;
    unsigned int catalog_length;
    unsigned int def_length;
    unsigned int flags;
    unsigned int decimals;
    unsigned int charsetnr;
    int type;  // enum enum_field_types
    void* extension;
};

// Field flags read by the driver.
inline constexpr unsigned int FIELD_FLAG_UNSIGNED = 32;
inline constexpr unsigned int FIELD_FLAG_BINARY = 128;

// The record of entry points, in binding order. The 4.1 interface binds the
// first 119 names, the 5.x interface all 120; an entry point the library lacks
// stays null.
struct TMYSQL_API {
    my_ulonglong (*mysql_affected_rows)(MYSQL*);
    const char* (*mysql_character_set_name)(MYSQL*);
    void (*mysql_close)(MYSQL*);
    MYSQL* (*mysql_connect)(MYSQL*, const char* host, const char* user, const char* passwd);
    int (*mysql_create_db)(MYSQL*, const char* db);
    void (*mysql_data_seek)(MYSQL_RES*, unsigned long long offset);
    void (*mysql_debug)(const char* debug);
    int (*mysql_drop_db)(MYSQL*, const char* db);
    int (*mysql_dump_debug_info)(MYSQL*);
    my_bool (*mysql_eof)(MYSQL_RES*);
    unsigned int (*mysql_errno)(MYSQL*);
    const char* (*mysql_error)(MYSQL*);
    unsigned long (*mysql_escape_string)(char* to, const char* from, unsigned long length);
    MYSQL_FIELD* (*mysql_fetch_field)(MYSQL_RES*);
    MYSQL_FIELD* (*mysql_fetch_field_direct)(MYSQL_RES*, unsigned int fieldnr);
    MYSQL_FIELD* (*mysql_fetch_fields)(MYSQL_RES*);
    unsigned long* (*mysql_fetch_lengths)(MYSQL_RES*);
    MYSQL_ROW (*mysql_fetch_row)(MYSQL_RES*);
    MYSQL_FIELD_OFFSET (*mysql_field_seek)(MYSQL_RES*, MYSQL_FIELD_OFFSET offset);
    MYSQL_FIELD_OFFSET (*mysql_field_tell)(MYSQL_RES*);
    void (*mysql_free_result)(MYSQL_RES*);
    const char* (*mysql_get_client_info)();
    char* (*mysql_get_host_info)(MYSQL*);
    unsigned int (*mysql_get_proto_info)(MYSQL*);
    char* (*mysql_get_server_info)(MYSQL*);
    const char* (*mysql_info)(MYSQL*);
    MYSQL* (*mysql_init)(MYSQL*);
    my_ulonglong (*mysql_insert_id)(MYSQL*);
    int (*mysql_kill)(MYSQL*, unsigned long pid);
    MYSQL_RES* (*mysql_list_dbs)(MYSQL*, const char* wild);
    MYSQL_RES* (*mysql_list_fields)(MYSQL*, const char* table, const char* wild);
    MYSQL_RES* (*mysql_list_processes)(MYSQL*);
    MYSQL_RES* (*mysql_list_tables)(MYSQL*, const char* wild);
    unsigned int (*mysql_num_fields)(MYSQL_RES*);
    my_ulonglong (*mysql_num_rows)(MYSQL_RES*);
    int (*mysql_options)(MYSQL*, int option, const void* arg);
    int (*mysql_ping)(MYSQL*);
    int (*mysql_query)(MYSQL*, const char* q);
    MYSQL* (*mysql_real_connect)(MYSQL*, const char* host, const char* user,
                                 const char* passwd, const char* db, unsigned int port,
                                 const char* unix_socket, unsigned long clientflag);
    unsigned long (*mysql_real_escape_string)(MYSQL*, char* to, const char* from,
                                              unsigned long length);
    int (*mysql_real_query)(MYSQL*, const char* q, unsigned long length);
    int (*mysql_refresh)(MYSQL*, unsigned int refresh_options);
    MYSQL_ROW_OFFSET (*mysql_row_seek)(MYSQL_RES*, MYSQL_ROW_OFFSET);
    MYSQL_ROW_OFFSET (*mysql_row_tell)(MYSQL_RES*);
    int (*mysql_select_db)(MYSQL*, const char* db);
    int (*mysql_shutdown)(MYSQL*, int shutdown_level);
    int (*mysql_ssl_set)(MYSQL*, const char* key, const char* cert, const char* ca,
                         const char* capath, const char* cipher);
    char* (*mysql_stat)(MYSQL*);
    MYSQL_RES* (*mysql_store_result)(MYSQL*);
    unsigned long (*mysql_thread_id)(MYSQL*);
    MYSQL_RES* (*mysql_use_result)(MYSQL*);
    my_bool (*my_init)();
    my_bool (*mysql_thread_init)();
    void (*mysql_thread_end)();
    unsigned int (*mysql_thread_safe)();
    int (*mysql_server_init)(int argc, char** argv, char** groups);
    void (*mysql_server_end)();
    my_bool (*mysql_change_user)(MYSQL*, const char* user, const char* passwd, const char* db);
    unsigned int (*mysql_field_count)(MYSQL*);
    unsigned long (*mysql_get_client_version)();
    int (*mysql_send_query)(MYSQL*, const char* q, unsigned long length);
    my_bool (*mysql_read_query_result)(MYSQL*);
    my_bool (*mysql_master_query)(MYSQL*, const char* q, unsigned long length);
    my_bool (*mysql_master_send_query)(MYSQL*, const char* q, unsigned long length);
    my_bool (*mysql_slave_query)(MYSQL*, const char* q, unsigned long length);
    my_bool (*mysql_slave_send_query)(MYSQL*, const char* q, unsigned long length);
    void (*mysql_enable_rpl_parse)(MYSQL*);
    void (*mysql_disable_rpl_parse)(MYSQL*);
    int (*mysql_rpl_parse_enabled)(MYSQL*);
    void (*mysql_enable_reads_from_master)(MYSQL*);
    void (*mysql_disable_reads_from_master)(MYSQL*);
    my_bool (*mysql_reads_from_master_enabled)(MYSQL*);
    int (*mysql_rpl_query_type)(const char* q, int len);
    my_bool (*mysql_rpl_probe)(MYSQL*);
    my_bool (*mysql_set_master)(MYSQL*, const char* host, unsigned int port,
                                const char* user, const char* passwd);
    my_bool (*mysql_add_slave)(MYSQL*, const char* host, unsigned int port,
                               const char* user, const char* passwd);
    MYSQL_MANAGER* (*mysql_manager_init)(MYSQL_MANAGER*);
    MYSQL_MANAGER* (*mysql_manager_connect)(MYSQL_MANAGER*, const char* host,
                                            const char* user, const char* passwd,
                                            unsigned int port);
    void (*mysql_manager_close)(MYSQL_MANAGER*);
    int (*mysql_manager_command)(MYSQL_MANAGER*, const char* cmd, int cmd_len);
    int (*mysql_manager_fetch_line)(MYSQL_MANAGER*, char* res_buf, int res_buf_size);
    my_bool (*mysql_autocommit)(MYSQL*, my_bool mode);
    my_bool (*mysql_commit)(MYSQL*);
    unsigned long (*mysql_get_server_version)(MYSQL*);
    unsigned long (*mysql_hex_string)(char* to, const char* from, unsigned long len);
    my_bool (*mysql_more_results)(MYSQL*);
    int (*mysql_next_result)(MYSQL*);
    my_bool (*mysql_rollback)(MYSQL*);
    int (*mysql_set_character_set)(MYSQL*, const char* csname);
    int (*mysql_set_server_option)(MYSQL*, int option);
    const char* (*mysql_sqlstate)(MYSQL*);
    unsigned int (*mysql_warning_count)(MYSQL*);
    unsigned long long (*mysql_stmt_affected_rows)(MYSQL_STMT*);
    my_bool (*mysql_stmt_attr_get)(MYSQL_STMT*, int attr_type, void* attr);
    my_bool (*mysql_stmt_attr_set)(MYSQL_STMT*, int attr_type, const void* attr);
    my_bool (*mysql_stmt_bind_param)(MYSQL_STMT*, MYSQL_BIND* bnd);
    my_bool (*mysql_stmt_bind_result)(MYSQL_STMT*, MYSQL_BIND* bnd);
    my_bool (*mysql_stmt_close)(MYSQL_STMT*);
    void (*mysql_stmt_data_seek)(MYSQL_STMT*, unsigned long long offset);
    unsigned int (*mysql_stmt_errno)(MYSQL_STMT*);
    const char* (*mysql_stmt_error)(MYSQL_STMT*);
    int (*mysql_stmt_execute)(MYSQL_STMT*);
    int (*mysql_stmt_fetch)(MYSQL_STMT*);
    int (*mysql_stmt_fetch_column)(MYSQL_STMT*, MYSQL_BIND* bind_arg, unsigned int column,
                                   unsigned long offset);
    unsigned int (*mysql_stmt_field_count)(MYSQL_STMT*);
    my_bool (*mysql_stmt_free_result)(MYSQL_STMT*);
    MYSQL_STMT* (*mysql_stmt_init)(MYSQL*);
    unsigned long long (*mysql_stmt_insert_id)(MYSQL_STMT*);
    unsigned long long (*mysql_stmt_num_rows)(MYSQL_STMT*);
    unsigned long (*mysql_stmt_param_count)(MYSQL_STMT*);
    MYSQL_RES* (*mysql_stmt_param_metadata)(MYSQL_STMT*);
    int (*mysql_stmt_prepare)(MYSQL_STMT*, const char* query, unsigned long length);
    my_bool (*mysql_stmt_reset)(MYSQL_STMT*);
    MYSQL_RES* (*mysql_stmt_result_metadata)(MYSQL_STMT*);
    MYSQL_ROW_OFFSET (*mysql_stmt_row_seek)(MYSQL_STMT*, MYSQL_ROW_OFFSET offset);
    MYSQL_ROW_OFFSET (*mysql_stmt_row_tell)(MYSQL_STMT*);
    my_bool (*mysql_stmt_send_long_data)(MYSQL_STMT*, unsigned int param_number,
                                         const char* data, unsigned long length);
    const char* (*mysql_stmt_sqlstate)(MYSQL_STMT*);
    int (*mysql_stmt_store_result)(MYSQL_STMT*);
    // 5.x interface only
    void (*mysql_get_character_set_info)(MYSQL*, MY_CHARSET_INFO* cs);
};

// One entry of the name table: the exported name and its slot in TMYSQL_API.
struct TMySqlEntryPoint {
    const char* Name;
    std::size_t Offset;
};

inline constexpr int MySQL41EntryPointCount = 119;
inline constexpr int MySQL5EntryPointCount = 120;

// The names of every slot of TMYSQL_API, in record order.
extern const std::array<TMySqlEntryPoint, MySQL5EntryPointCount> MySqlEntryPoints;

// Reads and writes the address in the slot of an entry.
void* GetEntryPoint(const TMYSQL_API& api, const TMySqlEntryPoint& entry);
void SetEntryPoint(TMYSQL_API& api, const TMySqlEntryPoint& entry, void* address);

}  // namespace MySqlClient

// The handle types under the names the driver's units use.
using PMYSQL = MySqlClient::MYSQL*;
using PMYSQL_RES = MySqlClient::MYSQL_RES*;
using PMYSQL_STMT = MySqlClient::MYSQL_STMT*;
using PMYSQL_BIND = MySqlClient::MYSQL_BIND*;
using PMYSQL_FIELD = MySqlClient::MYSQL_FIELD*;
using PMYSQL_ROW = MySqlClient::MYSQL_ROW;
using PMYSQL_ROWS = MySqlClient::MYSQL_ROWS*;
using PMYSQL_LENGTHS = unsigned long*;
