// A prepared statement freed while its library's finalise cannot be loaded: the load error
// reaches whoever frees it, and the statement goes all the same.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "persistence/SQLite3DB.h"
#include "persistence/libsqlite3Wrapper.h"

namespace {

TEST(SQLite3StatementLifeCycle, AFinaliseThatCannotBeLoadedReachesTheCaller) {
  SetSQLite3LibraryName(String());
  // Our own hold on the library keeps it, and the connection's state, while the binding
  // switches to a library without the finalise entry point and back.
  void* sqlite = ::dlopen("libsqlite3.so.0", RTLD_NOW);
  ASSERT_NE(sqlite, nullptr);
  auto finalize = reinterpret_cast<int (*)(PSQLite3Stmt)>(::dlsym(sqlite, "sqlite3_finalize"));
  auto nextStmt = reinterpret_cast<PSQLite3Stmt (*)(PSQLite3, PSQLite3Stmt)>(::dlsym(sqlite, "sqlite3_next_stmt"));
  ASSERT_TRUE(finalize && nextStmt);

  TOwned<TSQLite3Database> db(New<TSQLite3Database>(nullptr));
  db->SetFileName(u":memory:");
  db->Open();
  TSQLite3Statement* statement = New<TSQLite3Statement>(db.get());
  statement->SetDatabase(db.get());
  statement->SQL()->Add(u"select 1");
  statement->Prepare();

  SetSQLite3LibraryName(UTF8ToString(BinaryPath("libpm_sqlite_stub.so")));
  EXPECT_THROW(FreeObj(statement), CFxSQLite3Wrapper::ESQLite3WrapperLoadProcedure);
  EXPECT_EQ(db->ComponentCount(), 0) << "the statement left its owner";

  const PSQLite3Stmt stmt = nextStmt(db->Handle(), nullptr);
  ASSERT_NE(stmt, nullptr);
  EXPECT_EQ(finalize(stmt), SQLITE_OK);  // what it could not
  SetSQLite3LibraryName(String());
  db.reset();
  ::dlclose(sqlite);
  SetSQLite3LibraryName(String());
}

}  // namespace
