/*
 * Stores text keys with data references in one sorted store and moves a cursor over it. A build
 * bracket turns sorting off while AddKey appends, then sorts once and checks uniqueness; SeekKey
 * and SeekKeyEx assert that this is done. Successful seeks and steps leave their position in the
 * cursor, which NextKey, PrevKey and SeekNextKey start from. Clear drops keys, cursor and built
 * state together.
 */
#include "businessobjects/uIndexes.h"

#include "runtime/iZOZSystem.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TIndexPosition)
PM_CLASS_IMPL(TPmIndex)

Integer TPmIndex::TPmStore::TPmStoreComparer::Compare(Integer AIndex1, Integer AIndex2) {
  // Compares the references instead of subtracting them, since a NativeInt difference may not fit
  // the Integer result.
  NativeInt a = fStore->GetDataValue(AIndex1), b = fStore->GetDataValue(AIndex2);
  return a == b ? 0 : (a < b ? -1 : 1);
}

IPtr<IPmKeyStringsDataComparer> TPmIndex::TPmStore::GetDataComparer() {
  return IPtr<IPmKeyStringsDataComparer>(::New<TPmStoreComparer>(this));
}

TPmIndex::TPmIndex(bool ACaseSensitive) : fStrIndex(TPmStore::New()) {
  fStrIndex->SetDuplicates(dupAccept);
  fStrIndex->SetCaseSensitive(ACaseSensitive);
}

TPmIndex::~TPmIndex() = default;

bool TPmIndex::GetAllowDuplicates() const { return fStrIndex->GetDuplicates() == dupAccept; }

void TPmIndex::SetAllowDuplicates(bool AValue) {
  PM_ASSERT(fBuilding == 0, u"AllowDuplicates set during a build (uIndexes)");
  fStrIndex->SetDuplicates(AValue ? dupAccept : dupError);
}

TPmKeyDataType TPmIndex::GetKeyDataType() const { return fStrIndex->GetKeyDataType(); }

void TPmIndex::SetKeyDataType(TPmKeyDataType AValue) {
  PM_ASSERT(fBuilding == 0 && !fBuilded, u"KeyDataType set on a building or built index (uIndexes)");
  fStrIndex->SetKeyDataType(AValue);
}

void TPmIndex::BeginBuild() {
  PM_ASSERT(!fBuilded, u"Build of a built index (uIndexes)");
  if (fBuilding == 0) DoBeginBuild();
  ++fBuilding;
}

void TPmIndex::EndBuild() {
  PM_ASSERT(!fBuilded && fBuilding > 0, u"End of a build that is not open (uIndexes)");
  // The count drops before DoEndBuild runs, so when CheckUnique raises, the bracket is already
  // closed and a new build can begin.
  if (--fBuilding > 0) return;
  DoEndBuild();
  fBuilded = true;
}

void TPmIndex::DoBeginBuild() {
  fStrIndex->SetSorted(false);
  fAllowDuplicates = GetAllowDuplicates();
  // Equal keys are let in during the build; the wish for unique keys waits in fAllowDuplicates
  // until DoEndBuild.
  if (!fAllowDuplicates) fStrIndex->SetDuplicates(dupAccept);
}

void TPmIndex::DoEndBuild() {
  // The duplicate mode is put back before sorting, and CheckUnique comes after the sort because it
  // compares neighbours only.
  if (GetAllowDuplicates() != fAllowDuplicates) fStrIndex->SetDuplicates(fAllowDuplicates ? dupAccept : dupError);
  fStrIndex->SetSorted(true);
  if (!fAllowDuplicates) CheckUnique();
}

// Equal keys stand side by side once sorted: one pass finds them.
void TPmIndex::CheckUnique() {
  for (Integer i = 1; i < Count(); ++i) {
    if (fStrIndex->KeyCompare(fStrIndex->KeyRef(i - 1), fStrIndex->KeyRef(i)) != 0) continue;
    // KeyRef refers to the store's own text, so the key is copied before Clear. With keys A, B, B
    // the pass stops at position 2 and names B.
    String key = fStrIndex->KeyRef(i);
    Clear();
    throw EStringListError(u"String list does not allow duplicates (" + key + u")");
  }
}

void TPmIndex::AddKey(const String& AKey, NativeInt ADataRef) { fStrIndex->AddData(AKey, ADataRef); }

bool TPmIndex::Report(Integer AIndex, String& AKey, NativeInt& ADataRef) {
  // The text goes to a local first, so a raise here leaves the caller's values and the cursor as
  // they were.
  String key = fStrIndex->GetString(AIndex);  // raises for a position beyond the end
  ADataRef = fStrIndex->GetDataValue(AIndex);
  AKey = std::move(key);
  fPosition.SetPosition(AIndex);
  return true;
}

// The cursor is not touched: after NextKey fails at the last key, PrevKey still steps back from
// that key.
bool TPmIndex::ReportNothing(String& AKey, NativeInt& ADataRef) {
  AKey.clear();
  ADataRef = -1;
  return false;
}

bool TPmIndex::SeekKey(const String& AKey, NativeInt& ADataRef) {
  PM_ASSERT(fBuilded, u"Seek in an index that is not built (uIndexes)");
  Integer i = 0;
  if (!fStrIndex->FindExact(AKey, i)) {
    ADataRef = -1;
    return false;
  }
  fPosition.SetPosition(i);
  ADataRef = fStrIndex->GetDataValue(i);
  return true;
}

bool TPmIndex::SeekKeyEx(const String& AKey, String& AFindedKey, NativeInt& ADataRef, TPmSeekFlags AFlags) {
  PM_ASSERT(fBuilded, u"Seek in an index that is not built (uIndexes)");
  Integer i = -1;
  if (!fStrIndex->FindEx(AKey, i, AFlags)) return ReportNothing(AFindedKey, ADataRef);
  return Report(i, AFindedKey, ADataRef);
}

bool TPmIndex::SeekNextKey(const String& AKey, String& AFindedKey, NativeInt& ADataRef, TPmSeekFlags AFlags) {
  PM_ASSERT(fPosition.IsValid(), u"No cursor (uIndexes)");
  if (AFlags & (1u << sfApprox)) return NextKey(AFindedKey, ADataRef);
  if (!NextKey(AFindedKey, ADataRef)) return false;
  const TPmKeyDataType type = GetKeyDataType();
  // A partial seek compares only as many characters as were sought: for AB the next key ABC is cut
  // to AB and accepted, while AC is refused. Number and date types compare whole keys.
  const bool partial =
      (AFlags & (1u << sfPartial)) && type != ktInteger && type != ktFloat && type != ktCurrency && type != ktDateTime;
  const String found = partial ? AFindedKey.substr(0, AKey.size()) : AFindedKey;
  if (fStrIndex->KeyCompare(AKey, found) != 0) return ReportNothing(AFindedKey, ADataRef);
  return true;
}

bool TPmIndex::FirstKey(String& AKey, NativeInt& ADataRef) {
  fPosition.Reset();
  if (Count() == 0) return ReportNothing(AKey, ADataRef);
  return Report(0, AKey, ADataRef);
}

bool TPmIndex::LastKey(String& AKey, NativeInt& ADataRef) {
  fPosition.Reset();
  if (Count() == 0) return ReportNothing(AKey, ADataRef);
  return Report(Count() - 1, AKey, ADataRef);
}

bool TPmIndex::NextKey(String& AKey, NativeInt& ADataRef) {
  PM_ASSERT(fPosition.IsValid(), u"No cursor (uIndexes)");
  if (fPosition.Position() >= Count() - 1) return ReportNothing(AKey, ADataRef);
  return Report(fPosition.Position() + 1, AKey, ADataRef);
}

bool TPmIndex::PrevKey(String& AKey, NativeInt& ADataRef) {
  PM_ASSERT(fPosition.IsValid(), u"No cursor (uIndexes)");
  if (fPosition.Position() <= 0) return ReportNothing(AKey, ADataRef);
  return Report(fPosition.Position() - 1, AKey, ADataRef);
}

bool TPmIndex::DeleteKey(const String& AKey, NativeInt ADataRef) {
  Integer i = 0;
  // The scan only goes forward from here, and tests the position against Count first because
  // KeyRef does not check it. Looking for reference 7 in a run with references 5, 7, 9, it passes
  // 5 and deletes 7.
  if (!fStrIndex->Find(AKey, i)) return false;
  // Without duplicates the run of equal keys is the one found.
  for (; i < Count() && fStrIndex->KeyCompare(fStrIndex->KeyRef(i), AKey) == 0; ++i) {
    if (fStrIndex->GetDataValue(i) == ADataRef) {
      fStrIndex->Delete(i);
      return true;
    }
    if (!GetAllowDuplicates()) break;
  }
  return false;
}

bool TPmIndex::ChangeKey(const String& AKey, NativeInt ADataRef, const String& ANewKey) {
  // The old pair goes first, so a unique index does not meet the entry's own old key when the new
  // one is equal to it.
  if (!DeleteKey(AKey, ADataRef)) return false;
  AddKey(ANewKey, ADataRef);
  return true;
}

void TPmIndex::Clear() {
  fStrIndex->Clear();
  fBuilded = false;
  fPosition.Reset();
}

void TPmIndex::Iterate(const TPmIndexIterateProc& AProc, bool ADescending, const void* AData) {
  const Integer count = Count();
  Integer n = 0, step = 1;
  bool waiting = true;  // progress positions not yet switched on
  const Cardinal start = CFxPerformance::GetTickCount();
  for (Integer k = 0; k < count; ++k) {
    const Integer i = ADescending ? count - 1 - k : k;
    ++n;
    // The clock is read only at every 5000th item, and the unsigned difference survives a wrap of
    // the counter. If more than 500 ticks are first seen at item 10000, step becomes 10000 and
    // progress is passed at 10000, 20000 and so on; other calls get -1.
    if (waiting && n % 5000 == 0 && static_cast<Cardinal>(CFxPerformance::GetTickCount() - start) > 500) {
      waiting = false;
      step = n;
    }
    String key = fStrIndex->GetString(i);
    NativeInt ref = fStrIndex->GetDataValue(i);
    AProc(key, ref, AData, !waiting && n % step == 0 ? n : -1);
  }
}

void TPmIndex::SetCapacity(Integer ACapacity) { fStrIndex->SetCapacity(ACapacity); }
