// The host's repository storage in memory: four trees of keys (names without regard to ASCII case) with typed values, the
// current root and key (a stack of opened names for CloseStorage), and a call log.
// LoadKey and SaveKey use a text format of its own (UTF-8):
//   [Sub\Key]          a key below the current one ("[]" is the current key itself)
//   Name=type:value    type integer, string, ansi, boolean (0/1), float, currency (scaled
//                      by 10,000), datetime (day count), binary (hex)
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/support/CallLog.h"
#include "backend/iClassFactory.h"
#include "backend/uRepos.h"

class TFakeStorage : public TImplements<TInterfacedObject, IPmComStorage, IPmComStorageTimestamp> {
  PM_CLASS_INLINE(TFakeStorage, u"TFakeStorage", TImplements<TInterfacedObject, IPmComStorage, IPmComStorageTimestamp>)
 public:
  struct TValue {
    TPmStorageDataType Type = pmUnknown;
    Variant Data;
  };
  struct TNode {
    std::vector<std::pair<String, std::unique_ptr<TNode>>> Keys;
    std::vector<std::pair<String, TValue>> Values;
    TNode* Find(const String& name) const;
    TNode* Add(const String& name);
    TValue* FindValue(const String& name);
  };

  TFakeStorage() = default;
  explicit TFakeStorage(TCallLog* log) : fLog(log) {}
  // Also answers the shared storage's object interface, as the class factory's object does.
  bool GetInterface(const TGUID& iid, void** obj) override;

  String Get_CurrentMachine() override { return Log("Get_CurrentMachine"), u"machine"; }
  String Get_CurrentPath() override;
  String Get_CurrentUser() override { return Log("Get_CurrentUser"), u"user"; }
  String Get_FileName() override { return Log("Get_FileName"), u"repository.stg"; }
  String Get_Id() override { return u"fake"; }
  TPmRootKey Get_RootKey() override { return fRoot; }
  void Set_RootKey(TPmRootKey rootKey) override;
  String Get_RootPath() override { return u"\\"; }
  void Close() override;
  void CloseKey() override;
  bool CloseStorage() override;
  bool CreateKey(const String& key) override;
  bool DeleteKey(const String& key) override;
  bool DeleteValue(const String& name) override;
  bool GetDataInfo(const String& valueName, Variant& value) override;
  Integer GetDataSize(const String& valueName) override;
  TPmStorageDataType GetDataType(const String& valueName) override;
  bool GetKeyInfo(Variant& value) override;
  void GetKeyNames(TStrings* strings) override;
  String GetStringOfType(TPmStorageDataType) override { return u""; }
  void GetValueNames(TStrings* strings) override;
  bool HasSubKeys() override;
  bool KeyExists(const String& key) override;
  bool LoadKey(const String& fileName) override;
  bool LockKey(bool& wasUnLocked) override;
  bool MoveKey(const String& oldName, const String& newName, bool deleteOld) override;
  void Open(const String& machineName, const String& userName) override;
  bool OpenKey(const String& key, bool canCreate) override;
  Variant ReadData(const String& name) override;
  void ReadValues(const String& names, Variant& values) override;
  bool ReadValuesEx(const String& key, bool canCreate, bool stayIn, const String& names, Variant& values) override;
  bool RenameStorage(const String& oldName, const String& newName) override;
  bool RenameValue(const String& oldName, const String& newName) override;
  bool SaveKey(const String& fileName) override;
  bool UnLockKey() override;
  bool ValueExists(const String& name) override;
  void WriteData(const String& name, const Variant& buffer) override;
  void WriteValues(const String& names, const Variant& values) override;
  bool WriteValuesEx(const String& key, bool canCreate, bool stayIn, const String& names,
                     const Variant& values) override;
  TBytes GetStorageBytes() override { return {}; }
  TGUID GetTimestamp() override { return Timestamp; }
  void SetTimestamp(const TGUID& value) override {
    Log("SetTimestamp");
    Timestamp = value;
  }

  // Test access, not logged: a value written under an absolute path of the root.
  void Put(TPmRootKey root, const String& path, const String& name, const Variant& value);
  TValue* Get(TPmRootKey root, const String& path, const String& name);
  bool Exists(TPmRootKey root, const String& path);
  TNode* Root(TPmRootKey root) { return &fRoots[root]; }

  bool RefuseWrites = false;  // WriteValuesEx answers false, writing nothing
  bool FailLoad = false;      // LoadKey answers false
  String RefuseOpen;          // OpenKey of exactly this key answers false
  String RefuseDelete;        // DeleteKey of exactly this key answers false
  std::string LoadText;       // when set, LoadKey reads this instead of the file
  Variant LastWritten;        // the values of the last WriteValuesEx
  int ThrowOnClose = 0;       // Close raises
  std::string OpenedWith;
  TGUID Timestamp{};

 private:
  void Log(const std::string& line) {
    if (fLog) fLog->Add(line);
  }
  // The node of a path from the current key (relative) or the root (absolute), made when create.
  TNode* Resolve(const String& path, bool create, std::vector<String>* components);
  TNode* Current();
  static std::vector<String> Split(const String& path);
  static TPmStorageDataType TypeOf(const Variant& v);
  static std::vector<String> Names(const String& names);

  TCallLog* fLog = nullptr;
  TNode fRoots[4];
  TPmRootKey fRoot = ROOT;
  std::vector<String> fPath;
};

// An application context that hands out storages: through its local-storage extension
// (while HasLocalStorage; a provider while HasProvider, lending Local) and through its class
// factory (Factory for either class identifier, or nothing while FactoryGivesNone).
class TFakeStorageContext
    : public TImplements<TInterfacedObject, IPmApplicationContext, IPmLocalStorageACe, IPmLocalStorageProvider,
                         IPmClassFactory> {
  PM_CLASS_INLINE(TFakeStorageContext, u"TFakeStorageContext",
                  TImplements<TInterfacedObject, IPmApplicationContext, IPmLocalStorageACe, IPmLocalStorageProvider,
                              IPmClassFactory>)
 public:
  TFakeStorageContext() = default;
  explicit TFakeStorageContext(TCallLog* log);
  void GetExtension(const TGUID& iid, void** obj) override;
  bool SupportsExtension(const TGUID& iid, void** obj) override { return GetInterface(iid, obj); }
  HRESULT QueryExtension(const TGUID& iid, void** obj) override { return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE; }
  bool GetInterface(const TGUID& iid, void** obj) override;
  void Lock() override {}
  void Unlock() override {}
  IPtr<IPmLocalStorageProvider> GetProvider() override;
  IPtr<IPmComStorage> GetStorage() override;
  void ReleaseStorage(const IPtr<IPmComStorage>& storage) override;
  IPtr<IInterface> CreateObject(const TGUID& classId) override;

  bool HasLocalStorage = true;
  bool HasProvider = true;
  bool FactoryGivesNone = false;
  IPtr<TFakeStorage> Local;    // lent by the provider; none when null
  IPtr<TFakeStorage> Factory;  // made by the class factory

 private:
  TCallLog* fLog = nullptr;
};
