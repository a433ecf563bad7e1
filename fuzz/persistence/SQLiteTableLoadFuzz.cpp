// A data tree from arbitrary bytes loaded into a table of an in-memory database: the tree's
// names and values may fail the load with the system's own errors, but never change what a
// statement does (no other table touched, no table but the named one made).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/SQLite3DB.h"
#include "persistence/libsqlite3Wrapper.h"
#include "persistence/uMarshal.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Streams.h"
#include "sys/system/ZLib.h"

namespace {
void SQLiteTableLoadInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

void SQLiteTableLoadCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "sqlite table check failed: %s\n", what);
  std::abort();
}

String Tables(TSQLite3Database* db) {
  TOwned<TStringList> names = NewOwned<TStringList>();
  db->GetTables(names.get(), true);
  return names->CommaText();
}
}  // namespace

PM_FUZZ_TARGET(fuzz_sqlite_table) {
  static const bool once = (SQLiteTableLoadInitUnitsOnce(), true);
  (void)once;
  IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
  try {
    TOwned<TBytesStream> in = NewOwned<TBytesStream>(TBytes(data, data + size));
    tree->LoadFromStream(in.get());
  } catch (const EReadError&) {
    return 0;
  } catch (const EAssertionFailed&) {
    return 0;
  }
  IPtr<IPmDataTreeNode> first = tree->GetFirstChild();
  if (!first) return 0;
  auto db = NewOwned<TSQLite3Database>(nullptr);
  db->SetFileName(u":memory:");
  db->Open();
  // Keeps a blob bomb small; the loader must stop at this limit.
  CFxSQLite3Wrapper::sqlite3_limit(db->Handle(), SQLITE_LIMIT_LENGTH, 1 << 20);
  db->ExecSQL(u"CREATE TABLE keep (k INTEGER)");
  db->ExecSQL(u"INSERT INTO keep VALUES (42)");
  try {
    GlobalMarshal->LoadSQLite3Table(tree, first->GetName(), db.get(), u"t");
  } catch (const ESQLite3Error&) {
  } catch (const EAssertionFailed&) {  // a field type without a column type
  } catch (const EZDecompressionError&) {
  }
  String tables = Tables(db.get());
  SQLiteTableLoadCheck(tables == u"keep" || tables == u"keep,t", "only the named table is made");
  TOwned<TSQLite3Statement> keep(db->CreateStatement(u"SELECT count(*), sum(k) FROM keep"));
  SQLiteTableLoadCheck(keep->Step() && keep->ColumnAsInteger(0) == 1 && keep->ColumnAsInteger(1) == 42, "other tables untouched");
  return 0;
}
