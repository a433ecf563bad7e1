/*
 * Checks that the SQLite binding loads its library at the first call, reports a missing library or
 * entry point, and lets go of the library again. The binding is shared by the whole process, so
 * the fixture resets it around each test. SQLiteMapped asks the system loader, not the binding,
 * whether the library is present.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/TestSupport.h"
#include "persistence/libsqlite3Wrapper.h"

namespace {
using W = CFxSQLite3Wrapper;

// Each test starts and ends with the default library, not yet loaded.
class SQLiteWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSQLite3LibraryName(String()); }
  void TearDown() override { SetSQLite3LibraryName(String()); }
};

bool SQLiteMapped() {
  // RTLD_NOLOAD never loads anything, but a handle it returns counts as a reference; unless
  // closed, it would keep the library mapped.
  void* h = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

TEST_F(SQLiteWrapperTest, LoadsTheSystemLibraryAtTheFirstCallOnly) {
  EXPECT_FALSE(SQLiteMapped());
  EXPECT_EQ(sqlite3binding::gLibrary.load(), nullptr);
  EXPECT_EQ(W::sqlite3_libversion_number(), SQLITE_VERSION_NUMBER);
  EXPECT_TRUE(SQLiteMapped());
  EXPECT_STREQ(W::sqlite3_libversion(), SQLITE_VERSION);
  // The narrowed format function still formats its format text.
  char* s = W::sqlite3_mprintf("a%%b");
  EXPECT_STREQ(s, "a%b");
  // SQLite allocated the text, so its own free must release it, and before the library is
  // unloaded.
  W::sqlite3_free(s);
  FinalizeSQLite3Wrapper();
  EXPECT_FALSE(SQLiteMapped());
}

TEST_F(SQLiteWrapperTest, MissingLibraryRaisesWithItsNameOnEveryCallAndIsRetried) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pm_sqlite_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string lib = (dir / "libstub.so").string();
  SetSQLite3LibraryName(UTF8ToString(lib));
  // The second round shows that a failed load is tried and reported afresh.
  for (int i = 0; i < 2; ++i) {
    try {
      W::sqlite3_libversion_number();
      FAIL() << "no exception";
    } catch (const W::ESQLite3WrapperLoadLibrary& e) {
      EXPECT_EQ(U8(e.Message()), "Knihovnu " + lib + " se nepodařilo nahrát.");
    }
  }
  // The next call tries again and finds the library that appeared meanwhile.
  std::filesystem::copy_file(BinaryPath("libpm_sqlite_stub.so"), lib);
  EXPECT_EQ(W::sqlite3_libversion_number(), 42);
  SetSQLite3LibraryName(String());
  std::filesystem::remove_all(dir);
}

TEST_F(SQLiteWrapperTest, MissingEntryPointFailsAloneAndIsLookedUpAgain) {
  String lib = UTF8ToString(BinaryPath("libpm_sqlite_stub.so"));
  SetSQLite3LibraryName(lib);
  for (int i = 0; i < 2; ++i) {
    try {
      W::sqlite3_sourceid();
      FAIL() << "no exception";
    } catch (const W::ESQLite3WrapperLoadProcedure& e) {
      EXPECT_EQ(e.Message(), u"Proceduru sqlite3_sourceid se nepodařilo dohledat v knihovně " + lib + u".");
    }
    // The failed lookup does not drop the library: entry points it does have still work.
    EXPECT_STREQ(W::sqlite3_libversion(), "stub");
    EXPECT_EQ(W::sqlite3_libversion_number(), 42);
  }
  EXPECT_FALSE(SQLiteMapped());
}
}  // namespace
