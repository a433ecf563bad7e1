// Repository descriptors: objects whose content lives under one key of the repository,
// opened for reading or writing, written back when the outermost update bracket closes;
// the versioned descriptors keep their whole content as one persistent stream in the
// value "Data". Here also the persistent SQL classes and the extra fields of a table.
#pragma once

#include "backend/uRepos.h"
#include "persistence/uPersistent.h"

class TPmParameters;

enum TPmTypeOpen : uint8_t { toReadOnly = 0, toWriteOnly = 1 };

class TPmCustomDescriptor;

// A GUID stored as 16 raw bytes, untagged: the first three groups little-endian, then the
// last eight in order (the GUID's layout in memory).
void WriteGuidBytes(TPmWriter* writer, const TGUID& guid);
TGUID ReadGuidBytes(TPmReader* reader);

// The class reference of descriptors with their virtual constructor (the one that takes the
// application context).
struct TPmDescriptorClass {
  TClass Class = nullptr;
  TPmCustomDescriptor* (*Create)(const IPtr<IPmApplicationContext>& appContext) = nullptr;
  explicit operator bool() const { return Class != nullptr; }
};
template <class T>
TPmDescriptorClass DescriptorClassOf() {
  return {T::StaticClass(), [](const IPtr<IPmApplicationContext>& c) -> TPmCustomDescriptor* { return New<T>(c); }};
}

PM_DECLARE_EXCEPTION(EDescriptor, Exception, u"")
PM_DECLARE_EXCEPTION(EDescriptorParamIsNil, EDescriptor, u"")
PM_DECLARE_EXCEPTION(EDescriptorUnsuportedDataType, EDescriptor, u"")
PM_DECLARE_EXCEPTION(EDescriptorUnsupportedObjectDataType, EDescriptor, u"")
PM_DECLARE_EXCEPTION(EDescriptorObjectDataTypeIsNil, EDescriptor, u"")

class TPmCustomDescriptor : public TPmPersistent {
  PM_CLASS(TPmCustomDescriptor, TPmPersistent)
 public:
  explicit TPmCustomDescriptor(const IPtr<IPmApplicationContext>& appContext);
  ~TPmCustomDescriptor() override;
  void BeforeDestruction() override;

  bool IsOpen() const { return fIsOpen; }
  // Made on first use (its count then 1); every read sets its root key to the default root.
  TPmRepository* Repository() { return GetRepository(); }

  virtual TPmRepository* GetRepository();
  virtual bool DoOpen(TPmTypeOpen typeOpen);
  virtual bool UseLocalStorage() { return true; }
  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual bool BeginRepository();
  virtual void EndRepository();
  virtual void DoRefresh() {}
  // Writes the parameters to the key as values; raises PmError 1805 when the storage refuses.
  virtual void Flush();
  // Converts what the open raises into PmError 1805, letting 1711 pass.
  virtual bool OpenParams(TPmTypeOpen typeOpen, TPmRootKey defaultRoot, const String& defaultKey);
  virtual bool SupportsNonNativeClient() { return false; }
  virtual void Close();

  // Reads the key, or for a non-native client its "\LANG\" copy when there is one.
  void Refresh();
  // The published properties as new members of crate.
  void ExportProperties(TPmParameters* crate);

  TPmParameters* Params() const { return fParams; }
  TPmRootKey DefaultRoot() const { return fDefaultRoot; }
  const String& DefaultKey() const { return fDefaultKey; }
  TPmTypeOpen TypeOpen() const { return fTypeOpen; }
  Integer UpdateCount() const { return fUpdateCount; }
  Integer RepositoryCount() const { return fRepositoryCount; }
  bool HasRepository() const { return fRepository != nullptr; }
  const IPtr<IPmApplicationContext>& AppContext() const { return fAppContext; }

 protected:
  TPmRepository* fRepository = nullptr;
  Integer fUpdateCount = 0;
  Integer fRepositoryCount = 0;
  TPmRootKey fDefaultRoot = ROOT;
  String fDefaultKey;
  TPmParameters* fParams = nullptr;
  TPmTypeOpen fTypeOpen = toReadOnly;
  bool fIsOpen = false;
  IPtr<IPmApplicationContext> fAppContext;
};

class TPmVersionStreamedDescriptor : public TPmCustomDescriptor {
  PM_CLASS(TPmVersionStreamedDescriptor, TPmCustomDescriptor)
 public:
  using TPmCustomDescriptor::TPmCustomDescriptor;

  const String& ID() const { return fID; }
  void SetID(const String& value) { fID = value; }
  Integer Version() { return GetVersion(); }
  Integer ReadVersion() const { return fReadVersion; }
  String DescriptorKey() { return GetDescriptorKey(); }

  virtual Integer GetVersion() { return 1; }
  virtual TPmRootKey GetDefaultRootKey() { return ROOT; }
  virtual String GetDescriptorKey() = 0;
  virtual void ClearData() {}

  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;
  void DoRefresh() override;
  // Writes "Data"; a refused write closes the descriptor and raises PmError 1805.
  void Flush() override;

  bool Open(const String& id, TPmTypeOpen typeOpen);
  bool Delete(const String& id);

 protected:
  // DescriptorKey with one "\" and the id.
  String KeyOf(const String& id);

  Integer fReadVersion = 0;
  String fID;
};

class TPmPersistCustomDescriptor : public TPmVersionStreamedDescriptor {
  PM_CLASS(TPmPersistCustomDescriptor, TPmVersionStreamedDescriptor)
 public:
  using TPmVersionStreamedDescriptor::TPmVersionStreamedDescriptor;
  using TPmVersionStreamedDescriptor::Delete;
  using TPmVersionStreamedDescriptor::Open;

  // The ID as a GUID (the unpacked string ID).
  TGUID GuidID() const;
  bool Open(const TGUID& id, TPmTypeOpen typeOpen);
  bool Delete(const TGUID& id);
  bool SupportsNonNativeClient() override { return true; }
  // Reads only with an ID that is not the null GUID.
  void DoRefresh() override;
};

class TPmPersistSQLClassDescriptor : public TPmPersistCustomDescriptor {
  PM_CLASS(TPmPersistSQLClassDescriptor, TPmPersistCustomDescriptor)
 public:
  static constexpr Integer PersistentClassId = 77;
  static constexpr const char16_t* Key = u"\\PERSISTENCE\\CLASSES";

  explicit TPmPersistSQLClassDescriptor(const IPtr<IPmApplicationContext>& appContext);
  ~TPmPersistSQLClassDescriptor() override;

  Integer GetVersion() override { return 3; }
  String GetDescriptorKey() override { return Key; }
  void ClearData() override;
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

  const String& CmdUpdate() const { return fCmdUpdate; }
  void SetCmdUpdate(const String& v) { fCmdUpdate = v; }
  const String& CmdSelect() const { return fCmdSelect; }
  void SetCmdSelect(const String& v) { fCmdSelect = v; }
  const String& CmdInsert() const { return fCmdInsert; }
  void SetCmdInsert(const String& v) { fCmdInsert = v; }
  const String& CmdDelete() const { return fCmdDelete; }
  void SetCmdDelete(const String& v) { fCmdDelete = v; }
  const String& CmdAllIDs() const { return fCmdAllIDs; }
  void SetCmdAllIDs(const String& v) { fCmdAllIDs = v; }
  const String& Name() const { return fName; }
  void SetName(const String& v) { fName = v; }
  const String& TableName() const { return fTableName; }
  void SetTableName(const String& v) { fTableName = v; }
  const String& TableConstraint() const { return fTableConstraint; }
  void SetTableConstraint(const String& v) { fTableConstraint = v; }
  TPmParameters* ClassActions() const { return fClassActions; }
  TPmParameters* ObjectActions() const { return fObjectActions; }

  // PmError 2801 / 2802 for an action that does not exist.
  String GetCmdClassAction(Integer id);
  String GetCmdObjectAction(Integer id);
  // An empty text removes the action.
  void SetCmdClassAction(Integer id, const String& value);
  void SetCmdObjectAction(Integer id, const String& value);
  String GetCmdClassActionName(Integer id);
  String GetCmdObjectActionName(Integer id);
  void SetCmdClassActionName(Integer id, const String& name);
  void SetCmdObjectActionName(Integer id, const String& name);

 private:
  String fCmdUpdate, fCmdSelect, fCmdInsert, fCmdDelete, fCmdAllIDs;
  TPmParameters* fClassActions = nullptr;
  TPmParameters* fObjectActions = nullptr;
  String fName, fTableName, fTableConstraint;
};

class TPmBOExtraFieldsDescriptor : public TPmVersionStreamedDescriptor {
  PM_CLASS(TPmBOExtraFieldsDescriptor, TPmVersionStreamedDescriptor)
 public:
  static constexpr Integer PersistentClassId = 81;
  // Filled with the packed connection ID and the upper-cased table name.
  static constexpr const char16_t* KeyPattern = u"\\PERSISTENCE\\CONNECTIONS\\%s\\EXTRAFIELDS\\%s";

  explicit TPmBOExtraFieldsDescriptor(const IPtr<IPmApplicationContext>& appContext);
  ~TPmBOExtraFieldsDescriptor() override;

  bool UseLocalStorage() override { return false; }
  String GetDescriptorKey() override { return u"\\PERSISTENCE\\CONNECTIONS\\%s\\EXTRAFIELDS"; }
  void ClearData() override;
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;
  // Reads only with a connection ID and a table name.
  void DoRefresh() override;

  const TGUID& ConnectionID() const { return fConnectionID; }
  const String& TableName() const { return fTableName; }
  TPmParameters* BOExtraFields() const { return fBOExtraFields; }

  using TPmVersionStreamedDescriptor::Delete;
  using TPmVersionStreamedDescriptor::Open;
  bool Open(const TGUID& connectionID, const String& tableName, TPmTypeOpen typeOpen);
  bool Delete(const TGUID& connectionID, const String& tableName);
  static String ExtraFieldsKey(const TGUID& connectionID, const String& tableName);

  // The field names, each after the delimiter; EDescriptor for a name that is no plain
  // identifier, since the texts go into SQL.
  String FieldsAssociatedBy(const String& delimiter);
  // ",A=:A,B=:B".
  String FieldsForUpdate();

 private:
  void CheckFieldNames();

  TGUID fConnectionID{};
  String fTableName;
  TPmParameters* fBOExtraFields = nullptr;
};

// Resource texts.
extern const char16_t* const SPmCannotOpenKey;         // 1805 "Nejde otevřít klíč %s.\r\n%s"
extern const char16_t* const SPmWriteRefused;          // the reason of a refused write
extern const char16_t* const SPmTypeOpenInBeginUpdate;  // 1801
extern const char16_t* const SPmTypeOpenInEndUpdate;    // 1802

void InitializeDescriptors();
void FinalizeDescriptors();
