// The marshaller: serialisable objects saved into data tree nodes under their class ID and
// created again from it by registered factories; the serialisable base class and a
// factory over registered classes.
#pragma once

#include <vector>

#include "persistence/uDataTree.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Lists.h"

struct IPmSerializable : IInterface {
  static constexpr TGUID IID = "{7660D463-02B1-45BE-8770-E1C5E3EC1232}"_guid;
  virtual String GetClassID() = 0;
  virtual String GetClassDisplayName() = 0;
  virtual String GetDisplayName() = 0;
  virtual void Load(const IPtr<IPmDataTreeNode>& data) = 0;
  virtual void Save(const IPtr<IPmDataTreeNode>& data) = 0;
  virtual void Clear() = 0;
  virtual bool SameAs(const IPtr<IPmSerializable>& object) = 0;
};

struct IPmSerializableFactory : IInterface {
  static constexpr TGUID IID = "{CDD5D36F-5F87-4691-9ADB-A760B411DC5A}"_guid;
  // Nil when the factory does not know the ID.
  virtual IPtr<IPmSerializable> CreateObject(const String& classID) = 0;
  // Empty when the factory does not know the ID.
  virtual String GetClassDisplayName(const String& classID) = 0;
};

class TSQLite3Database;
class TDataSet;

PM_DECLARE_EXCEPTION(EPmMarshal, Exception, u"")

extern const char16_t* const SPmMarshalCannotCreate;  // "Nepodařilo se vytvořit objekt třídy \"%s\"."

class TPmMarshal : public TObject {
  PM_CLASS(TPmMarshal, TObject)
 public:
  TPmMarshal();
  ~TPmMarshal() override;

  void RegisterFactory(const IPtr<IPmSerializableFactory>& factory);
  void UnregisterFactory(const IPtr<IPmSerializableFactory>& factory);
  // The first registered factory's object; EPmMarshal when none knows the ID.
  IPtr<IPmSerializable> CreateObject(const String& classID);
  String GetClassDisplayName(const String& classID);
  // Writes the attribute "ClassID" (removed for an empty ID), then the object's content.
  void Save(const IPtr<IPmDataTreeNode>& data, const IPtr<IPmSerializable>& object);
  // Into a new child named name; nothing for a nil object.
  void Save(const IPtr<IPmDataTreeNode>& data, const String& name, const IPtr<IPmSerializable>& object);
  IPtr<IPmSerializable> Load(const IPtr<IPmDataTreeNode>& data);
  IPtr<IPmSerializable> Load(const IPtr<IPmDataTreeNode>& data, const String& name);
  IPtr<IPmSerializable> CloneObject(const IPtr<IPmSerializable>& object);
  // A data set's definitions and records into a new child "name" and back: loading
  // empties the data set, rebuilds its definitions from the tree and appends the records
  // (defined beside the data sets).
  void SaveDataSet(const IPtr<IPmDataTreeNode>& AData, const String& AName, TDataSet* ADataSet);
  void LoadDataSet(const IPtr<IPmDataTreeNode>& AData, const String& AName, TDataSet* ADataSet);
  // A table's rows into a new child "name" (nothing for an empty table) and back into a new
  // table (defined beside the SQLite classes).
  void SaveSQLite3Table(const IPtr<IPmDataTreeNode>& AData, const String& AName, TSQLite3Database* ADatabase,
                        const String& ATableName);
  void LoadSQLite3Table(const IPtr<IPmDataTreeNode>& AData, const String& AName, TSQLite3Database* ADatabase,
                        const String& ATableName);

 private:
  TInterfaceList* fFactories;
};

class TPmSerializableObject : public TImplements<TInterfacedObject, IPmSerializable> {
  PM_CLASS(TPmSerializableObject, TImplements<TInterfacedObject, IPmSerializable>)
 public:
  TPmSerializableObject() = default;
  void AfterConstruction() override;

  String GetClassID() override { return DoGetClassID(); }
  String GetClassDisplayName() override { return DoGetClassDisplayName(); }
  String GetDisplayName() override { return GetClassDisplayName(); }
  // Clears, then reads the node (nothing more for nil); Loading() holds meanwhile.
  void Load(const IPtr<IPmDataTreeNode>& data) override;
  void Save(const IPtr<IPmDataTreeNode>& data) override;
  void Clear() override { DoClear(); }
  // False for nil and for another class ID; otherwise DoSameAs.
  bool SameAs(const IPtr<IPmSerializable>& object) override;

  // The class name without its first three characters ("TPmStringList": "StringList").
  virtual String DoGetClassID() { return ClassName().substr(std::min<size_t>(3, ClassName().size())); }
  virtual String DoGetClassDisplayName() { return DoGetClassID(); }
  bool Loading() const { return fLoading; }

 protected:
  virtual void DoLoad(const IPtr<IPmDataTreeNode>& data) = 0;
  virtual void DoSave(const IPtr<IPmDataTreeNode>& data) = 0;
  virtual void DoClear() = 0;
  virtual bool DoSameAs(const IPtr<IPmSerializable>& object) {
    (void)object;
    return false;
  }
  bool fLoading = false;
};

using TPmSerializableObjectClass = TClass;

// Creates registered classes by ID; IDs compare by the locale, ignoring letter case.
class TPmSerializableObjectFactory : public TImplements<TInterfacedObject, IPmSerializableFactory> {
  PM_CLASS(TPmSerializableObjectFactory, TImplements<TInterfacedObject, IPmSerializableFactory>)
 public:
  TPmSerializableObjectFactory() = default;
  // The class must descend from TPmSerializableObject and its ID be new here (assertions).
  void RegisterClass(TPmSerializableObjectClass cls);
  void UnregisterClass(TPmSerializableObjectClass cls);
  IPtr<IPmSerializable> CreateObject(const String& classID) override;
  String GetClassDisplayName(const String& classID) override;

 private:
  struct TEntry {
    String ID;
    String DisplayName;
    TPmSerializableObjectClass Class;
  };
  // The index of id, or where it belongs; found tells which.
  size_t Find(const String& id, bool& found) const;
  std::vector<TEntry> fClasses;  // sorted by ID
};

// The process-wide marshaller, from the unit's initialisation to its finalisation.
extern TPmMarshal* GlobalMarshal;

void InitializeMarshal();
void FinalizeMarshal();

// A serialisable class that serves Intf, an interface derived from IPmSerializable:
// forwards Intf's serialisable part to the base class.
template <class Base, class Intf>
class TPmSerializableImplements : public TImplements<Base, Intf> {
 public:
  using TImplements<Base, Intf>::TImplements;
  String GetClassID() override { return Base::GetClassID(); }
  String GetClassDisplayName() override { return Base::GetClassDisplayName(); }
  String GetDisplayName() override { return Base::GetDisplayName(); }
  void Load(const IPtr<IPmDataTreeNode>& data) override { Base::Load(data); }
  void Save(const IPtr<IPmDataTreeNode>& data) override { Base::Save(data); }
  void Clear() override { Base::Clear(); }
  bool SameAs(const IPtr<IPmSerializable>& object) override { return Base::SameAs(object); }
};
