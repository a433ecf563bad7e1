/*
 * Maps names to factory functions in a vector kept sorted by name, so one binary search serves
 * both the lookup and the choice of the insertion place. Exchange sets an override beside the
 * registered factory, New prefers that override, and RestoreAll clears the overrides so that the
 * registered factories apply again.
 */
#include "appservices/uSimpleIOC.h"

#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(ESimpleIOC)
PM_CLASS_IMPL(ESimpleIOC_EmptyTypeName)
PM_CLASS_IMPL(ESimpleIOC_NilProc)
PM_CLASS_IMPL(ESimpleIOC_AlreadyRegistered)
PM_CLASS_IMPL(ESimpleIOC_HaveNotBeenRegistered)
PM_CLASS_IMPL(TPmDeprecatedIOC)
PM_CLASS_IMPL(TPmDeprecatedIOC::TItem)
PM_CLASS_IMPL(TPmSimpleIOC)

const Char* const rsIOCEmptyTypeName = u"Název musí být vyplněn!";
const Char* const rsIOCNilProc = u"Proc pro typ %s musí být předána!";
const Char* const rsIOCAlreadyRegistered = u"Druhá registrace třídy %s!";
const Char* const rsIOCHaveNotBeenRegistered = u"Třída %s nebyla registrována!";

namespace {
void CheckArguments(const String& name, const TIOCFunc& proc) {
  if (name.empty()) throw ESimpleIOC_EmptyTypeName(rsIOCEmptyTypeName);
  if (!proc) throw ESimpleIOC_NilProc(Format(rsIOCNilProc, {name}));
}
}  // namespace

TPmDeprecatedIOC::~TPmDeprecatedIOC() {
  for (auto& entry : fList) FreeObj(entry.second);
}

// On a miss, pos is where the name belongs. With "a", "c", "e" and the name "d", mid 1 gives lo =
// 2, mid 2 gives hi = 2, and pos 2 is the place before "e".
bool TPmDeprecatedIOC::Find(const String& name, size_t& pos) const {
  size_t lo = 0, hi = fList.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    Integer c = CompareText(fList[mid].first, name);
    if (c == 0) {
      pos = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  pos = lo;
  return false;
}

void TPmDeprecatedIOC::RegisterType(const String& name, const TIOCFunc& proc) {
  CheckArguments(name, proc);
  size_t pos;
  if (Find(name, pos)) throw ESimpleIOC_AlreadyRegistered(Format(rsIOCAlreadyRegistered, {name}));
  // The item stays owned here until the insert has succeeded; if the vector throws while growing,
  // the item is freed. After release the list owns it and the destructor frees it.
  TOwned<TItem> item(::New<TItem>(proc));
  // Inserting at pos keeps the order that Find depends on; appending would break later searches.
  fList.insert(fList.begin() + static_cast<std::ptrdiff_t>(pos), {name, item.get()});
  item.release();
}

IPtr<IInterface> TPmDeprecatedIOC::New(const String& name) {
  size_t pos;
  if (!Find(name, pos)) throw ESimpleIOC_HaveNotBeenRegistered(Format(rsIOCHaveNotBeenRegistered, {name}));
  TItem* item = fList[pos].second;
  // A reference of our own: the factory may exchange itself while it runs.
  TIOCFunc proc = item->OverrideProc ? item->OverrideProc : item->Proc;
  return proc();
}

void TPmDeprecatedIOC::Exchange(const String& name, const TIOCFunc& proc) {
  CheckArguments(name, proc);
  size_t pos;
  // A known name keeps its Proc and gains an override. An unknown name is registered with proc as
  // its Proc, so RestoreAll neither removes nor changes it.
  if (Find(name, pos))
    fList[pos].second->OverrideProc = proc;
  else
    RegisterType(name, proc);
}

void TPmDeprecatedIOC::RestoreAll() {
  for (auto& entry : fList) entry.second->OverrideProc = nullptr;
}

void TPmSimpleIOC::RegisterType(const String& name, const TIOCFunc& proc) { inherited::RegisterType(name, proc); }
IPtr<IInterface> TPmSimpleIOC::New(const String& name) { return inherited::New(name); }
void TPmSimpleIOC::Exchange(const String& name, const TIOCFunc& proc) { inherited::Exchange(name, proc); }
void TPmSimpleIOC::RestoreAll() { inherited::RestoreAll(); }
