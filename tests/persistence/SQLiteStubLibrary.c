/* Stands in for SQLite with two entry points; sqlite3_sourceid and the rest are missing. */
__attribute__((visibility("default"))) const char* sqlite3_libversion(void) { return "stub"; }
__attribute__((visibility("default"))) int sqlite3_libversion_number(void) { return 42; }
