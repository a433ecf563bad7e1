/*
 * Lists the subkeys of one repository key by name and hands out a descriptor object for one of
 * them at a time. AfterConstruction and Refresh fill the name list through the virtual LoadNames.
 * A lookup goes by name to DoItemByName, which tries a one-entry cache, then the repository, and
 * constructs a descriptor if the key exists. The name list, the cache and the repository are
 * shared state, so a method that adds or deletes a key must keep the others in step. The SQL class
 * iterator adds static lookups that open a descriptor directly and need no iterator.
 */
#include "backend/uDescriptorIterators.h"

#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmCustomDescriptorIterator)

TPmCustomDescriptorIterator::TPmCustomDescriptorIterator(const IPtr<IPmApplicationContext>& appContext,
                                                         TPmDescriptorClass classOf, TPmCustomDescriptor* owner,
                                                         const String& key)
    : fKey(key), fOwner(owner), fClassOf(classOf), fAppContext(appContext) {
  fDescriptors = CFxCollectionsFactory<TPmCustomDescriptor*>::NewStrings();
  fNames = New<TStringList>();
}

// The names outlive BeforeDestruction because ClearItems, called from there, still clears them.
TPmCustomDescriptorIterator::~TPmCustomDescriptorIterator() { FreeObj(fNames); }

void TPmCustomDescriptorIterator::AfterConstruction() {
  inherited::AfterConstruction();
  LoadNames();
}

void TPmCustomDescriptorIterator::BeforeDestruction() {
  ClearItems();
  fDescriptors = nullptr;
  FreeAndNil(fRepository);
  inherited::BeforeDestruction();
}

Integer TPmCustomDescriptorIterator::Count() const { return fNames->Count(); }
TStrings* TPmCustomDescriptorIterator::Names() const { return fNames; }

TPmRepository* TPmCustomDescriptorIterator::Repository() {
  if (!fRepository) CreateRepository(fRepository);
  // An earlier caller may have left the shared repository on another key; going back to the root
  // and reopening fKey lets a bare item name resolve below it.
  fRepository->SetRootKey(ROOT);
  fRepository->OpenKey(fKey, true);
  return fRepository;
}

// Refuses a pointer that is already set, since overwriting it would lose the old object. An
// override must assign the reference as well as return it, because Repository ignores the return
// value.
TPmRepository* TPmCustomDescriptorIterator::CreateRepository(TPmRepository*& repository) {
  if (repository) throw ERepositoryAlreadyAssigned();
  repository = New<TPmRepository>(fAppContext, true);
  return repository;
}

TPmCustomDescriptor* TPmCustomDescriptorIterator::CreateDescriptor() {
  // Without a class reference the subclass has to override DoCreateDescriptor, whose base version
  // gives null.
  if (fClassOf) return fClassOf.Create(fAppContext);
  return DoCreateDescriptor();
}

// The cache holds at most one entry, so asking for B after A frees A's descriptor. The new object
// is only constructed, not opened: it gets the application context but not the name.
TPmCustomDescriptor* TPmCustomDescriptorIterator::DoItemByName(const String& ident) {
  for (Integer i = 0; i < fDescriptors->GetCount(); ++i)
    if (fDescriptors->GetString(i) == ident) return fDescriptors->GetDataValue(i);
  TPmCustomDescriptor* result = nullptr;
  if (Repository()->KeyExists(ident)) {
    // Made before the old entry is touched, so an exception here leaves the cache as it was.
    result = CreateDescriptor();
    if (fDescriptors->GetCount() == 0) {
      fDescriptors->AddData(ident, result);
    } else {
      TPmCustomDescriptor* old = fDescriptors->GetDataValue(0);
      fDescriptors->SetString(0, ident);
      fDescriptors->SetDataValue(0, result);
      FreeObj(old);
    }
  }
  return result;
}

TPmCustomDescriptor* TPmCustomDescriptorIterator::CreateItemByName(const String& ident) {
  return Repository()->KeyExists(ident) ? CreateDescriptor() : nullptr;
}

TPmCustomDescriptor* TPmCustomDescriptorIterator::Items(Integer index) { return DoItemByName(fNames->Strings(index)); }

TPmCustomDescriptor* TPmCustomDescriptorIterator::NewItem(const String& ident) {
  // The name is listed only if the key was really created; the lookup below still finds a key that
  // already existed.
  if (Repository()->CreateKey(ident)) fNames->Add(ident);
  return DoItemByName(ident);
}

bool TPmCustomDescriptorIterator::DeleteItem(const String& ident) {
  Integer index = fNames->IndexOf(ident);
  if (index < 0) return false;
  fNames->Delete(index);
  // A deleted item must not be served again from the cache.
  if (fDescriptors->GetCount() > 0 && SameText(fDescriptors->GetString(0), ident)) {
    TPmCustomDescriptor* cached = fDescriptors->GetDataValue(0);
    fDescriptors->Delete(0);
    FreeObj(cached);
  }
  // Repository then reopens the parent key, and DeleteKey takes the name relative to it.
  if (fRepository) fRepository->CloseKey();
  return Repository()->DeleteKey(ident);
}

bool TPmCustomDescriptorIterator::DeleteAllKey() {
  fNames->Clear();
  if (!fRepository) CreateRepository(fRepository);
  fRepository->CloseKey();
  return fRepository->DeleteKey(fKey);
}

void TPmCustomDescriptorIterator::Refresh() {
  ClearItems();
  LoadNames();
}

void TPmCustomDescriptorIterator::ClearItems() {
  fNames->Clear();
  if (!fDescriptors) return;
  while (fDescriptors->GetCount() > 0) {
    // The entry leaves the list before its object is freed, so the list never holds a dead
    // pointer.
    TPmCustomDescriptor* d = fDescriptors->GetDataValue(0);
    fDescriptors->Delete(0);
    FreeObj(d);
  }
}

void TPmCustomDescriptorIterator::LoadSubKeyNames() {
  TPmRepository* repo = Repository();
  if (repo->OpenKey(fKey, false)) repo->GetKeyNames(fNames);
}

// ---------------------------------------------------------------- TPmPersistSQLClassIterator

PM_CLASS_IMPL(TPmPersistSQLClassIterator)

TPmPersistSQLClassIterator::TPmPersistSQLClassIterator(const IPtr<IPmApplicationContext>& appContext)
    : TPmCustomDescriptorIterator(appContext, DescriptorClassOf<TPmPersistSQLClassDescriptor>(),
                                  TPmPersistSQLClassDescriptor::Key) {}

void TPmPersistSQLClassIterator::LoadNames() { LoadSubKeyNames(); }

bool TPmPersistSQLClassIterator::GetPersistTableAndConstraint(const IPtr<IPmApplicationContext>& appContext,
                                                              const TGUID& clsid, String& table, String& constraint) {
  table.clear();
  constraint.clear();
  TOwned<TPmPersistSQLClassDescriptor> d(New<TPmPersistSQLClassDescriptor>(appContext));
  // Open is false when the class has no stored data, and both outputs stay empty. For the null
  // GUID it succeeds without reading, so the result is true with both texts empty.
  if (!d->Open(clsid, toReadOnly)) return false;
  table = d->TableName();
  constraint = d->TableConstraint();
  return true;
}

bool TPmPersistSQLClassIterator::GetPersistTableAndConstraint(const IPtr<IPmApplicationContext>& appContext,
                                                              const String& clsid, String& table, String& constraint) {
  return GetPersistTableAndConstraint(appContext, ZOZGuid::Unpack(clsid), table, constraint);
}

bool TPmPersistSQLClassIterator::GetPersistTable(const IPtr<IPmApplicationContext>& appContext, const TGUID& clsid,
                                                 String& table) {
  String constraint;
  return GetPersistTableAndConstraint(appContext, clsid, table, constraint);
}

bool TPmPersistSQLClassIterator::GetPersistTable(const IPtr<IPmApplicationContext>& appContext, const String& clsid,
                                                 String& table) {
  return GetPersistTable(appContext, ZOZGuid::Unpack(clsid), table);
}

String TPmPersistSQLClassIterator::GetTableNameForPersistCLSID(const IPtr<IPmApplicationContext>& appContext,
                                                              const TGUID& clsid) {
  String table;
  GetPersistTable(appContext, clsid, table);
  return table;
}
