// Descriptor iterators: the list of the descriptors of one kind, which are the direct
// subkeys of one parent key, with the descriptor of one item at a time; and the iterator of
// the persistent SQL classes with its table lookups.
#pragma once

#include "backend/uDescriptors.h"

class TStringList;
class TStrings;
template <class T>
struct IPmStrings;

class TPmCustomDescriptorIterator : public TPmPersistent {
  PM_CLASS(TPmCustomDescriptorIterator, TPmPersistent)
 public:
  // The names are loaded by AfterConstruction, when the object's own LoadNames is reached.
  TPmCustomDescriptorIterator(const IPtr<IPmApplicationContext>& appContext, TPmDescriptorClass classOf,
                              TPmCustomDescriptor* owner, const String& key);
  TPmCustomDescriptorIterator(const IPtr<IPmApplicationContext>& appContext, TPmDescriptorClass classOf,
                              const String& key)
      : TPmCustomDescriptorIterator(appContext, classOf, nullptr, key) {}
  ~TPmCustomDescriptorIterator() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  Integer Count() const;
  TStrings* Names() const;
  // Owned by the iterator: valid until the descriptor of another name is made, its item is
  // deleted, Refresh or the end of the iterator.
  TPmCustomDescriptor* Items(Integer index);
  TPmCustomDescriptor* ItemByName(const String& ident) { return DoItemByName(ident); }
  TPmCustomDescriptor* NewItem(const String& ident);
  bool DeleteItem(const String& ident);
  bool DeleteAllKey();
  // Opened from the root on the iterator's key (made when missing) on every read.
  TPmRepository* Repository();
  const String& Key() const { return fKey; }
  TPmCustomDescriptor* Owner() const { return fOwner; }
  const IPtr<IPmApplicationContext>& AppContext() const { return fAppContext; }

  virtual TPmCustomDescriptor* DoCreateDescriptor() { return nullptr; }
  virtual TPmCustomDescriptor* DoItemByName(const String& ident);
  // Uncached; owned by the caller.
  virtual TPmCustomDescriptor* CreateItemByName(const String& ident);
  virtual void LoadNames() = 0;
  virtual TPmRepository* CreateRepository(TPmRepository*& repository);
  virtual void Refresh();

 protected:
  // Opens the iterator's key without creating it and lists its subkeys into Names.
  void LoadSubKeyNames();

 private:
  void ClearItems();
  TPmCustomDescriptor* CreateDescriptor();

  String fKey;
  IPtr<IPmStrings<TPmCustomDescriptor*>> fDescriptors;
  TStringList* fNames = nullptr;
  TPmCustomDescriptor* fOwner = nullptr;
  TPmDescriptorClass fClassOf;
  TPmRepository* fRepository = nullptr;
  IPtr<IPmApplicationContext> fAppContext;
};

class TPmPersistSQLClassIterator : public TPmCustomDescriptorIterator {
  PM_CLASS(TPmPersistSQLClassIterator, TPmCustomDescriptorIterator)
 public:
  explicit TPmPersistSQLClassIterator(const IPtr<IPmApplicationContext>& appContext);
  void LoadNames() override;

  static bool GetPersistTableAndConstraint(const IPtr<IPmApplicationContext>& appContext, const TGUID& clsid,
                                           String& table, String& constraint);
  // Any text that is not a packed GUID counts as the null GUID.
  static bool GetPersistTableAndConstraint(const IPtr<IPmApplicationContext>& appContext, const String& clsid,
                                           String& table, String& constraint);
  static bool GetPersistTable(const IPtr<IPmApplicationContext>& appContext, const TGUID& clsid, String& table);
  static bool GetPersistTable(const IPtr<IPmApplicationContext>& appContext, const String& clsid, String& table);
  static String GetTableNameForPersistCLSID(const IPtr<IPmApplicationContext>& appContext, const TGUID& clsid);
};
