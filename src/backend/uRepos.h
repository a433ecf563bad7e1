// The repository facade: typed access to the host's hierarchical store of keys and values
// (the repository storage), with the root and the current key cached so that opening the
// key that is already current costs no call.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Variant.h"

class TStrings;

enum TPmRootKey : uint8_t { ROOT = 0, CURRENT_USER = 1, CURRENT_MACHINE = 2, CLASSES_ROOT = 3 };

enum TPmStorageDataType : uint8_t {
  pmUnknown = 0,
  pmCurrency = 1,
  pmBinary = 2,
  pmBoolean = 3,
  pmDateTime = 4,
  pmFloat = 5,
  pmInteger = 6,
  pmAnsiString = 7,
  pmString = 8,
};

struct TPmKeyInfo {
  Integer NumSubKeys = 0;
  Integer MaxSubKeyLen = 0;
  Integer NumValues = 0;
  Integer MaxValueLen = 0;
  Integer MaxDataLen = 0;
};

struct TPmDataInfo {
  TPmStorageDataType DataType = pmUnknown;
  Integer DataSize = 0;
};

// The host's repository storage. Values are OLE variants: strings as varOleStr, byte arrays
// with lower bound 0, groups of values as variant arrays with lower bound 0.
struct IPmComStorage : IInterface {
  static constexpr TGUID IID = "{6F6DC081-1FF4-11D1-8D57-B4B12E3D801B}"_guid;
  virtual String Get_CurrentMachine() = 0;
  virtual String Get_CurrentPath() = 0;
  virtual String Get_CurrentUser() = 0;
  virtual String Get_FileName() = 0;
  virtual String Get_Id() = 0;
  virtual TPmRootKey Get_RootKey() = 0;
  virtual void Set_RootKey(TPmRootKey rootKey) = 0;
  virtual String Get_RootPath() = 0;
  virtual void Close() = 0;
  virtual void CloseKey() = 0;
  virtual bool CloseStorage() = 0;
  virtual bool CreateKey(const String& key) = 0;
  virtual bool DeleteKey(const String& key) = 0;
  virtual bool DeleteValue(const String& name) = 0;
  virtual bool GetDataInfo(const String& valueName, Variant& value) = 0;
  virtual Integer GetDataSize(const String& valueName) = 0;
  virtual TPmStorageDataType GetDataType(const String& valueName) = 0;
  virtual bool GetKeyInfo(Variant& value) = 0;
  virtual void GetKeyNames(TStrings* strings) = 0;
  virtual String GetStringOfType(TPmStorageDataType value) = 0;
  virtual void GetValueNames(TStrings* strings) = 0;
  virtual bool HasSubKeys() = 0;
  virtual bool KeyExists(const String& key) = 0;
  virtual bool LoadKey(const String& fileName) = 0;
  virtual bool LockKey(bool& wasUnLocked) = 0;
  virtual bool MoveKey(const String& oldName, const String& newName, bool deleteOld) = 0;
  virtual void Open(const String& machineName, const String& userName) = 0;
  virtual bool OpenKey(const String& key, bool canCreate) = 0;
  virtual Variant ReadData(const String& name) = 0;
  virtual void ReadValues(const String& names, Variant& values) = 0;
  virtual bool ReadValuesEx(const String& key, bool canCreate, bool stayIn, const String& names, Variant& values) = 0;
  virtual bool RenameStorage(const String& oldName, const String& newName) = 0;
  virtual bool RenameValue(const String& oldName, const String& newName) = 0;
  virtual bool SaveKey(const String& fileName) = 0;
  virtual bool UnLockKey() = 0;
  virtual bool ValueExists(const String& name) = 0;
  virtual void WriteData(const String& name, const Variant& buffer) = 0;
  virtual void WriteValues(const String& names, const Variant& values) = 0;
  virtual bool WriteValuesEx(const String& key, bool canCreate, bool stayIn, const String& names,
                             const Variant& values) = 0;
  virtual TBytes GetStorageBytes() = 0;
  virtual TGUID GetTimestamp() = 0;
};

// The session's repository storage (ISession.GetRepository) answers IPmComStorage; giving
// it a new timestamp is the one operation it has beyond that.
struct IPmComStorageTimestamp : IInterface {
  static constexpr TGUID IID = "{3C0B9E52-7A41-4F6D-8E25-9B1A6D4C7F30}"_guid;
  virtual void SetTimestamp(const TGUID& value) = 0;
};

// The host's local storage: a provider that lends a storage and takes it back.
struct IPmLocalStorageProvider : IInterface {
  static constexpr TGUID IID = "{2B8F7A51-6C0D-4E39-9A47-5E1D3C7B9F20}"_guid;
  virtual IPtr<IPmComStorage> GetStorage() = 0;
  virtual void ReleaseStorage(const IPtr<IPmComStorage>& storage) = 0;
};

// The application context's local-storage extension.
struct IPmLocalStorageACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{398F240E-8809-4CE7-9175-983B96189526}"_guid;
  virtual IPtr<IPmLocalStorageProvider> GetProvider() = 0;
};

// Class identifiers of the storages the class factory makes: the local one, and the shared
// one, which answers the interface below first.
inline constexpr TGUID CLSID_PmComLocalStorage = "{6F6DC082-1FF4-11D1-8D57-B4B12E3D801B}"_guid;
inline constexpr TGUID CLSID_PmComStorage = "{7F6DC082-1FF4-11D1-8D57-B4B12E3D801B}"_guid;
inline constexpr TGUID IID_PmComStorageObject = "{60E7A003-6E7B-442C-BAE7-CFFE99341B3F}"_guid;

PM_DECLARE_EXCEPTION(ERepositoryAlreadyAssigned, Exception, u"RepositoryAlreadyAssigned")

class TPmRepository : public TObject {
  PM_CLASS(TPmRepository, TObject)
 public:
  TPmRepository(const IPtr<IPmApplicationContext>& appContext, bool useLocalStorage);
  ~TPmRepository() override;
  // Closes the storage (ignoring its error) and hands it back to the local storage.
  void BeforeDestruction() override;

  // Null when neither the local storage nor the class factory gave one.
  const IPtr<IPmComStorage>& Storage() const { return fStorage; }

  String FileName();
  String CurrentUser();
  String CurrentMachine();
  String CurrentPath();
  TPmRootKey RootKey() const { return fCachedRoot; }
  void SetRootKey(TPmRootKey value);

  bool OpenKey(const String& key, bool canCreate);
  void CloseKey();
  bool CloseStorage();
  bool CreateKey(const String& key);
  bool DeleteKey(const String& key);
  bool MoveKey(const String& oldName, const String& newName, bool deleteOld);
  bool RenameKey(const String& oldName, const String& newName);
  bool KeyExists(const String& key);
  bool HasSubKeys();
  void GetKeyNames(TStrings* strings);
  void GetValueNames(TStrings* strings);
  bool GetKeyInfo(TPmKeyInfo& value);
  bool LoadKey(const String& fileName);
  bool SaveKey(const String& fileName);
  bool LockKey(bool& wasUnLocked);
  bool UnLockKey();

  bool ValueExists(const String& name);
  bool DeleteValue(const String& name);
  bool RenameValue(const String& oldName, const String& newName);
  TPmStorageDataType GetDataType(const String& valueName);
  Integer GetDataSize(const String& valueName);
  bool GetDataInfo(const String& valueName, TPmDataInfo& value);

  String ReadString(const String& name);
  Integer ReadInteger(const String& name);
  bool ReadBool(const String& name);
  Currency ReadCurrency(const String& name);
  double ReadFloat(const String& name);
  TDateTime ReadDate(const String& name);
  TDateTime ReadDateTime(const String& name);
  TDateTime ReadTime(const String& name);
  void WriteString(const String& name, const String& value);
  void WriteInteger(const String& name, Integer value);
  void WriteBool(const String& name, bool value);
  void WriteCurrency(const String& name, Currency value);
  void WriteFloat(const String& name, double value);
  void WriteDate(const String& name, TDateTime value);
  void WriteDateTime(const String& name, TDateTime value);
  void WriteTime(const String& name, TDateTime value);

  // buffer must be null (PmError 1800 otherwise); receives a block from std::malloc that
  // the caller frees with std::free. Returns the size, 0 for a value that is no array.
  Integer ReadBinaryData(const String& name, void*& buffer);
  void WriteBinaryData(const String& name, const void* value, Integer size);

  void ReadValues(const String& names, Variant& values);
  void WriteValues(const String& names, const Variant& values);
  bool ReadValuesEx(const String& key, bool canCreate, bool stayIn, const String& names, Variant& values);
  bool WriteValuesEx(const String& key, bool canCreate, bool stayIn, const String& names, const Variant& values);

  // Dumps the current key with all its subkeys into a text file (code page 1250, CR LF).
  bool SaveKeyToText(const String& fileName);

 protected:
  virtual IPtr<IPmComStorage> CreateStorage();

 private:
  IPmComStorage* Stg();
  // The cache after a successful open of key.
  void CacheOpened(const String& key);
  void DumpKey(TStrings* lines, const String& key);

  IPtr<IPmComStorage> fStorage;
  TPmRootKey fCachedRoot = ROOT;
  String fCachedKey;
  IPtr<IPmApplicationContext> fAppContext;
  bool fUseLocalStorage = false;
};

// PmError 1800.
extern const char16_t* const SPointerMustBeNil;
