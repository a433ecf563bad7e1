// The types of SQLite's C API as the binding passes them: the dependency's own header,
// for declarations only (nothing of SQLite is linked).
#pragma once

#include <sqlite3.h>

using PSQLite3 = sqlite3*;
using PSQLite3Stmt = sqlite3_stmt*;
using PSQLite3Value = sqlite3_value*;
using PSQLite3Context = sqlite3_context*;
using PSQLite3Blob = sqlite3_blob*;
using PSQLite3Mutex = sqlite3_mutex*;
using PSQLite3VFS = sqlite3_vfs*;
using PPAnsiCharArray = char**;

using TSQLite3Callback = int (*)(void*, int, char**, char**);
using TSQLite3BusyCallback = int (*)(void*, int);
using TSQLite3AuthorizerCallback = int (*)(void*, int, const char*, const char*, const char*, const char*);
using TSQLite3ProgressCallback = int (*)(void*);
using TSQLite3DestructorType = void (*)(void*);
using TSQLite3RegularFunction = void (*)(sqlite3_context*, int, sqlite3_value**);
using TSQLite3AggregateStep = TSQLite3RegularFunction;
using TSQLite3AggregateFinalize = void (*)(sqlite3_context*);
using TSQLite3AuxDataDestructor = void (*)(void*);
using TSQLite3CollationCompare = int (*)(void*, int, const void*, int, const void*);
using TSQLite3CollationDestructor = void (*)(void*);
using TSQLite3CollationNeededCallback = void (*)(void*, sqlite3*, int, const char*);
using TSQLite3CollationNeededCallback16 = void (*)(void*, sqlite3*, int, const void*);
using TSQLite3CommitCallback = int (*)(void*);
using TSQLite3RollbackCallback = void (*)(void*);
using TSQLite3UpdateCallback = void (*)(void*, int, const char*, const char*, sqlite3_int64);
using TSQLiteAutoExtensionEntryPoint = void (*)(void);

// Every C function the binding offers, in its order (the index is the entry point's slot).
#define PM_SQLITE3_OPERATIONS(X) \
  X(sqlite3_libversion) \
  X(sqlite3_sourceid) \
  X(sqlite3_libversion_number) \
  X(sqlite3_threadsafe) \
  X(sqlite3_close) \
  X(sqlite3_exec) \
  X(sqlite3_initialize) \
  X(sqlite3_shutdown) \
  X(sqlite3_os_init) \
  X(sqlite3_os_end) \
  X(sqlite3_extended_result_codes) \
  X(sqlite3_last_insert_rowid) \
  X(sqlite3_changes) \
  X(sqlite3_total_changes) \
  X(sqlite3_interrupt) \
  X(sqlite3_complete) \
  X(sqlite3_complete16) \
  X(sqlite3_busy_handler) \
  X(sqlite3_busy_timeout) \
  X(sqlite3_get_table) \
  X(sqlite3_free_table) \
  X(sqlite3_mprintf) \
  X(sqlite3_vmprintf) \
  X(sqlite3_snprintf) \
  X(sqlite3_malloc) \
  X(sqlite3_realloc) \
  X(sqlite3_free) \
  X(sqlite3_memory_used) \
  X(sqlite3_memory_highwater) \
  X(sqlite3_randomness) \
  X(sqlite3_set_authorizer) \
  X(sqlite3_progress_handler) \
  X(sqlite3_open) \
  X(sqlite3_open16) \
  X(sqlite3_open_v2) \
  X(sqlite3_errcode) \
  X(sqlite3_extended_errcode) \
  X(sqlite3_errmsg) \
  X(sqlite3_errmsg16) \
  X(sqlite3_limit) \
  X(sqlite3_prepare) \
  X(sqlite3_prepare_v2) \
  X(sqlite3_prepare16) \
  X(sqlite3_prepare16_v2) \
  X(sqlite3_sql) \
  X(sqlite3_bind_blob) \
  X(sqlite3_bind_double) \
  X(sqlite3_bind_int) \
  X(sqlite3_bind_int64) \
  X(sqlite3_bind_null) \
  X(sqlite3_bind_text) \
  X(sqlite3_bind_text16) \
  X(sqlite3_bind_value) \
  X(sqlite3_bind_zeroblob) \
  X(sqlite3_bind_parameter_count) \
  X(sqlite3_bind_parameter_name) \
  X(sqlite3_bind_parameter_index) \
  X(sqlite3_clear_bindings) \
  X(sqlite3_column_count) \
  X(sqlite3_column_name) \
  X(sqlite3_column_name16) \
  X(sqlite3_column_database_name) \
  X(sqlite3_column_database_name16) \
  X(sqlite3_column_table_name) \
  X(sqlite3_column_table_name16) \
  X(sqlite3_column_origin_name) \
  X(sqlite3_column_origin_name16) \
  X(sqlite3_column_decltype) \
  X(sqlite3_column_decltype16) \
  X(sqlite3_step) \
  X(sqlite3_data_count) \
  X(sqlite3_column_blob) \
  X(sqlite3_column_bytes) \
  X(sqlite3_column_bytes16) \
  X(sqlite3_column_double) \
  X(sqlite3_column_int) \
  X(sqlite3_column_int64) \
  X(sqlite3_column_text) \
  X(sqlite3_column_text16) \
  X(sqlite3_column_type) \
  X(sqlite3_column_value) \
  X(sqlite3_finalize) \
  X(sqlite3_reset) \
  X(sqlite3_create_function) \
  X(sqlite3_create_function16) \
  X(sqlite3_value_blob) \
  X(sqlite3_value_bytes) \
  X(sqlite3_value_bytes16) \
  X(sqlite3_value_double) \
  X(sqlite3_value_int) \
  X(sqlite3_value_int64) \
  X(sqlite3_value_text) \
  X(sqlite3_value_text16) \
  X(sqlite3_value_text16le) \
  X(sqlite3_value_text16be) \
  X(sqlite3_value_type) \
  X(sqlite3_value_numeric_type) \
  X(sqlite3_aggregate_context) \
  X(sqlite3_user_data) \
  X(sqlite3_context_db_handle) \
  X(sqlite3_get_auxdata) \
  X(sqlite3_set_auxdata) \
  X(sqlite3_result_blob) \
  X(sqlite3_result_double) \
  X(sqlite3_result_error) \
  X(sqlite3_result_error16) \
  X(sqlite3_result_error_toobig) \
  X(sqlite3_result_error_nomem) \
  X(sqlite3_result_error_code) \
  X(sqlite3_result_int) \
  X(sqlite3_result_int64) \
  X(sqlite3_result_null) \
  X(sqlite3_result_text) \
  X(sqlite3_result_text16) \
  X(sqlite3_result_text16le) \
  X(sqlite3_result_text16be) \
  X(sqlite3_result_value) \
  X(sqlite3_result_zeroblob) \
  X(sqlite3_create_collation) \
  X(sqlite3_create_collation_v2) \
  X(sqlite3_create_collation16) \
  X(sqlite3_collation_needed) \
  X(sqlite3_collation_needed16) \
  X(sqlite3_sleep) \
  X(sqlite3_get_autocommit) \
  X(sqlite3_db_handle) \
  X(sqlite3_next_stmt) \
  X(sqlite3_commit_hook) \
  X(sqlite3_rollback_hook) \
  X(sqlite3_update_hook) \
  X(sqlite3_enable_shared_cache) \
  X(sqlite3_release_memory) \
  X(sqlite3_soft_heap_limit) \
  X(sqlite3_table_column_metadata) \
  X(sqlite3_load_extension) \
  X(sqlite3_enable_load_extension) \
  X(sqlite3_auto_extension) \
  X(sqlite3_reset_auto_extension) \
  X(sqlite3_blob_open) \
  X(sqlite3_blob_close) \
  X(sqlite3_blob_bytes) \
  X(sqlite3_blob_read) \
  X(sqlite3_blob_write) \
  X(sqlite3_vfs_find) \
  X(sqlite3_vfs_register) \
  X(sqlite3_vfs_unregister) \
  X(sqlite3_mutex_alloc) \
  X(sqlite3_mutex_free) \
  X(sqlite3_mutex_enter) \
  X(sqlite3_mutex_try) \
  X(sqlite3_mutex_leave) \
  X(sqlite3_db_mutex) \
  X(sqlite3_file_control) \
  X(sqlite3_test_control)
