// Runs a class action whose descriptor shows only the rows of one owner, with a macro value
// and a further parameter (name and value) taken from the input, on an in-memory database
// that also holds another owner's rows. The input is UTF-16LE; U+FFFF separates the {SQL}
// value, the parameter's name (after "@") and its value. Whatever runs, no other owner's
// row comes back, no row or table goes, and the descriptor's text is never cut short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "backend/support/FakeDb.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/UnitInit.h"
#include "sys/vcl/VclUnits.h"

namespace {
const TGUID kActionSqlItems = "{0C000000-0000-0000-0000-0000000000F1}"_guid;

bool ActionSqlInit() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits()});
  return true;
}

void Require(bool ok) {
  if (!ok) std::abort();
}

Integer Count(TDbSession& session, const String& sql) {
  TOwned<TSQLite3Statement> s(session.Db()->CreateStatement(sql));
  s->Step();
  return s->ColumnAsInteger(0);
}
}  // namespace

PM_FUZZ_TARGET(fuzz_backend_actions) {
  static bool ready = ActionSqlInit();
  (void)ready;
  String text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  std::vector<String> parts(1);
  for (Char c : text) {
    if (c == 0xFFFF)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  parts.resize(3);

  IPtr<TDbSession> session(::New<TDbSession>());
  session->Exec(u"CREATE TABLE ITEMS (ID INTEGER, OWNER VARCHAR(10), NAME VARCHAR(40))");
  session->Exec(u"INSERT INTO ITEMS VALUES (1, 'me', 'a'), (2, 'me', 'b'), (3, 'other', 'c')");
  session->Exec(u"CREATE TABLE CANARY (X)");
  session->Class(kActionSqlItems).SetCmdClassAction(
      1, u"SELECT ID FROM ITEMS WHERE OWNER = 'me' /* {SQL} */ AND NAME <> '{SQL}' AND ({SQL}) ORDER BY ID");
  try {
    TActionItem item = TActionItem::Create(kActionSqlItems, 1, false);
    item.WithParams([&](TPmInputRowBuffer* p) {
      p->NewStrData(u"@{SQL}", parts[0]);
      p->NewStrData(u"@" + parts[1], parts[2]);
    });
    TActionResult r = ExecuteActionSQL(NewDbContext(IPtr<ISession>(session.get())), item);
    r.Rows->Get()->Each([&](TPmCustomRowBuffer* row) { Require(row->GetIntData(0) <= 2); });
    const String& ran = session->PreparedTexts.back();
    Require(ran.find(Char(0)) == String::npos);
    Require(ran.size() >= 12 && ran.compare(ran.size() - 12, 12, u" ORDER BY ID") == 0);
  } catch (const Exception&) {
    // Refused by the value check or by the database.
  }
  Require(Count(*session, u"SELECT count(*) FROM ITEMS") == 3);
  Require(Count(*session, u"SELECT count(*) FROM sqlite_master WHERE name = 'CANARY'") == 1);
  return 0;
}
