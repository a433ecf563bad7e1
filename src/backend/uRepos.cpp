/*
 * Gives typed access to a hierarchical store of keys and values by passing calls to a storage
 * object obtained and opened in the constructor. Calls reach the storage through Stg, which throws
 * when there is none. The path of the current key is cached beside it: opening a key updates the
 * cache, while deleting, moving or a failed open empties it, and CurrentPath then asks the storage
 * again. Reading and writing by plain name works on the current key, so OpenKey comes first. The
 * text dump is built on these same methods and returns to the key it started from.
 */
#include "backend/uRepos.h"

#include <cstdlib>
#include <cstring>

#include "backend/iClassFactory.h"
#include "runtime/iZOZBuffers.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uClasses.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/FloatText.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

const char16_t* const SPointerMustBeNil = u"PointerMustBeNil";

namespace {
// Indexed by TPmStorageDataType, so the order must follow that enumeration: pmCurrency is 1 and
// finds currency:, pmString is 8 and finds the empty prefix. A new type needs an entry at its own
// number.
constexpr const char16_t* kTypePrefix[] = {u"unknown:", u"currency:", u"binary:", u"boolean:", u"datetime:",
                                           u"float:",   u"integer:",  u"ansi:",   u""};

// The test for empty comes first because back() on an empty string is undefined.
bool EndsWithBackslash(const String& s) { return !s.empty() && s.back() == u'\\'; }

String TrimTrailingBackslashes(String s) {
  while (EndsWithBackslash(s)) s.pop_back();
  return s;
}
}  // namespace

PM_CLASS_IMPL(ERepositoryAlreadyAssigned)
PM_CLASS_IMPL(TPmRepository)

TPmRepository::TPmRepository(const IPtr<IPmApplicationContext>& appContext, bool useLocalStorage)
    : fAppContext(appContext), fUseLocalStorage(useLocalStorage) {
  PM_ASSERT(appContext, u"Application context is nil");
  fStorage = CreateStorage();
  // A missing storage is tolerated here. The object is still built, Storage() returns null, and
  // the first call that needs the storage throws from Stg.
  if (fStorage) fStorage->Open(ZOZSystem::GetMachineName(), ZOZSystem::GetUserName());
}

// Only the members are released here. Closing the storage and handing it back is done earlier, in
// BeforeDestruction.
TPmRepository::~TPmRepository() = default;

void TPmRepository::BeforeDestruction() {
  if (fStorage) {
    // An error while closing is swallowed so that the storage is still handed back and the rest of
    // the destruction runs.
    try {
      fStorage->Close();
    } catch (...) {
    }
    // Only a repository built for local storage has a provider to return to. The reference is
    // dropped after this step, because ReleaseStorage needs it as its argument.
    if (fUseLocalStorage) {
      IPtr<IPmLocalStorageACe> ext;
      if (QueryExtension(fAppContext.get(), ext)) {
        IPtr<IPmLocalStorageProvider> provider = ext->GetProvider();
        if (provider) provider->ReleaseStorage(fStorage);
      }
    }
    fStorage = nullptr;
  }
  inherited::BeforeDestruction();
}

// Chooses between two sources. In local mode the provider is asked first and the class factory is
// the fallback; otherwise the factory makes the shared storage. The result may be null if the
// source gives no object, but a missing interface raises EIntfCastError.
IPtr<IPmComStorage> TPmRepository::CreateStorage() {
  IPtr<IPmComStorage> result;
  if (fUseLocalStorage) {
    IPtr<IPmLocalStorageACe> ext;
    if (!QueryExtension(fAppContext.get(), ext)) throw EIntfCastError();
    IPtr<IPmLocalStorageProvider> provider = ext->GetProvider();
    if (provider) result = provider->GetStorage();
    // Reached with an empty result both when there is no provider and when the provider has no
    // storage to lend.
    if (!result) {
      IPtr<IPmClassFactory> factory = AsIntf<IPmClassFactory>(fAppContext);
      IPtr<IInterface> obj = factory->CreateObject(CLSID_PmComLocalStorage);
      if (obj) result = AsIntf<IPmComStorage>(obj);
    }
  } else {
    IPtr<IPmClassFactory> factory = AsIntf<IPmClassFactory>(fAppContext);
    IPtr<IInterface> obj = factory->CreateObject(CLSID_PmComStorage);
    if (obj) {
      IPtr<IInterface> shared;
      // The shared object must first be asked for IID_PmComStorageObject; IPmComStorage is then
      // taken from that answer, not from the object the factory returned.
      if (obj->QueryInterface(IID_PmComStorageObject, shared.out()) != S_OK) throw EIntfCastError();
      if (shared) result = AsIntf<IPmComStorage>(shared);
    }
  }
  return result;
}

// The pointer is borrowed: fStorage keeps the reference, so callers use it for the one call and do
// not release it.
IPmComStorage* TPmRepository::Stg() {
  // Without a storage there is nothing to call: a clear error instead of a null call.
  if (!fStorage) throw EInvalidOperation(u"Repository storage is not available");
  return fStorage.get();
}

String TPmRepository::FileName() { return Stg()->Get_FileName(); }
String TPmRepository::CurrentUser() { return Stg()->Get_CurrentUser(); }
String TPmRepository::CurrentMachine() { return Stg()->Get_CurrentMachine(); }

String TPmRepository::CurrentPath() {
  // An empty cache means the path is not known, as at the start or after DeleteKey. A known path
  // is at least one backslash, so the storage is asked only when needed.
  if (fCachedKey.empty()) fCachedKey = Stg()->Get_CurrentPath();
  return fCachedKey;
}

void TPmRepository::SetRootKey(TPmRootKey value) {
  // The storage is changed first. If it throws, the cached root and path still describe the old
  // state.
  Stg()->Set_RootKey(value);
  fCachedRoot = value;
  fCachedKey = u"\\";
}

// A key with a leading backslash is absolute and replaces the cached path; any other is appended
// to it. From \A, opening B gives \A\B, and opening \C gives \C.
void TPmRepository::CacheOpened(const String& key) {
  if (!key.empty() && key[0] == u'\\') {
    fCachedKey = key;
  } else {
    if (!EndsWithBackslash(fCachedKey)) fCachedKey += u'\\';
    fCachedKey += key;
  }
}

bool TPmRepository::OpenKey(const String& key, bool canCreate) {
  if (key == fCachedKey) return true;
  bool ok = Stg()->OpenKey(key, canCreate);
  if (ok)
    CacheOpened(key);
  else
    fCachedKey.clear();
  return ok;
}

void TPmRepository::CloseKey() {
  // At the root there is nothing to close, so the storage is not called. An empty cache is not the
  // root and does lead to a call.
  if (fCachedKey != u"\\") {
    Stg()->CloseKey();
    fCachedKey = u"\\";
  }
}

bool TPmRepository::CloseStorage() {
  if (fCachedKey == u"\\") return true;
  bool result = Stg()->CloseStorage();
  // The cached path moves up one level: \A\B is cut at its last backslash and becomes \A\, while
  // \A becomes \. The trailing backslash is kept, and CacheOpened takes it into account when it
  // appends a relative key.
  String path = TrimTrailingBackslashes(fCachedKey);
  size_t cut = path.rfind(u'\\');
  if (cut != String::npos) {
    String rest = TrimTrailingBackslashes(path.substr(0, cut));
    fCachedKey = rest + u"\\";
  } else {
    fCachedKey = u"\\";
  }
  return result;
}

bool TPmRepository::CreateKey(const String& key) { return Stg()->CreateKey(key); }

bool TPmRepository::DeleteKey(const String& key) {
  // Cleared before the call, because the current key may be the deleted one or lie below it. The
  // next CurrentPath then asks the storage, even if the deletion fails or throws.
  fCachedKey.clear();
  return Stg()->DeleteKey(key);
}

bool TPmRepository::MoveKey(const String& oldName, const String& newName, bool deleteOld) {
  fCachedKey.clear();
  return Stg()->MoveKey(oldName, newName, deleteOld);
}

bool TPmRepository::RenameKey(const String& oldName, const String& newName) {
  return Stg()->RenameStorage(oldName, newName);
}
bool TPmRepository::KeyExists(const String& key) { return Stg()->KeyExists(key); }
bool TPmRepository::HasSubKeys() { return Stg()->HasSubKeys(); }
void TPmRepository::GetKeyNames(TStrings* strings) { Stg()->GetKeyNames(strings); }
void TPmRepository::GetValueNames(TStrings* strings) { Stg()->GetValueNames(strings); }

bool TPmRepository::GetKeyInfo(TPmKeyInfo& value) {
  Variant v;
  bool ok = Stg()->GetKeyInfo(v);
  if (ok) {
    // The storage returns the five numbers as an array in this fixed order, starting at index 0.
    // When it reports failure, the caller's structure keeps its previous content.
    value.NumSubKeys = v.GetElement({0}).AsInteger();
    value.MaxSubKeyLen = v.GetElement({1}).AsInteger();
    value.NumValues = v.GetElement({2}).AsInteger();
    value.MaxValueLen = v.GetElement({3}).AsInteger();
    value.MaxDataLen = v.GetElement({4}).AsInteger();
  }
  return ok;
}

bool TPmRepository::LoadKey(const String& fileName) { return Stg()->LoadKey(fileName); }
bool TPmRepository::SaveKey(const String& fileName) { return Stg()->SaveKey(fileName); }
bool TPmRepository::LockKey(bool& wasUnLocked) { return Stg()->LockKey(wasUnLocked); }
bool TPmRepository::UnLockKey() { return Stg()->UnLockKey(); }

bool TPmRepository::ValueExists(const String& name) { return Stg()->ValueExists(name); }
bool TPmRepository::DeleteValue(const String& name) { return Stg()->DeleteValue(name); }
bool TPmRepository::RenameValue(const String& oldName, const String& newName) {
  return Stg()->RenameValue(oldName, newName);
}
TPmStorageDataType TPmRepository::GetDataType(const String& valueName) { return Stg()->GetDataType(valueName); }
Integer TPmRepository::GetDataSize(const String& valueName) { return Stg()->GetDataSize(valueName); }

bool TPmRepository::GetDataInfo(const String& valueName, TPmDataInfo& value) {
  Variant v;
  bool ok = Stg()->GetDataInfo(valueName, v);
  if (ok) {
    // Element 0 is the type as a number and element 1 the size. The cast does not check the range,
    // so DumpKey guards its own table lookup against higher numbers.
    value.DataType = static_cast<TPmStorageDataType>(v.GetElement({0}).AsInteger());
    value.DataSize = v.GetElement({1}).AsInteger();
  }
  return ok;
}

// These readers fetch a variant and convert it to the requested type without looking at
// GetDataType first, so a value that cannot be converted fails in the conversion.
String TPmRepository::ReadString(const String& name) { return Stg()->ReadData(name).AsString(); }
Integer TPmRepository::ReadInteger(const String& name) { return Stg()->ReadData(name).AsInteger(); }
bool TPmRepository::ReadBool(const String& name) { return Stg()->ReadData(name).AsBoolean(); }
Currency TPmRepository::ReadCurrency(const String& name) { return Stg()->ReadData(name).AsCurrency(); }
double TPmRepository::ReadFloat(const String& name) { return Stg()->ReadData(name).AsDouble(); }
// A TDateTime is a count of days with the time as fraction, so all three readers can use
// ReadFloat. None of them cuts off the date or time part.
TDateTime TPmRepository::ReadDate(const String& name) { return TDateTime(ReadFloat(name)); }
TDateTime TPmRepository::ReadDateTime(const String& name) { return TDateTime(ReadFloat(name)); }
TDateTime TPmRepository::ReadTime(const String& name) { return TDateTime(ReadFloat(name)); }

void TPmRepository::WriteString(const String& name, const String& value) {
  // Converted explicitly because the storage expects strings as varOleStr.
  Stg()->WriteData(name, Variant(value).AsType(varOleStr));
}
void TPmRepository::WriteInteger(const String& name, Integer value) { Stg()->WriteData(name, Variant(value)); }
void TPmRepository::WriteBool(const String& name, bool value) { Stg()->WriteData(name, Variant(value)); }
void TPmRepository::WriteCurrency(const String& name, Currency value) { Stg()->WriteData(name, Variant(value)); }
void TPmRepository::WriteFloat(const String& name, double value) { Stg()->WriteData(name, Variant(value)); }
void TPmRepository::WriteDate(const String& name, TDateTime value) { Stg()->WriteData(name, Variant(value)); }
void TPmRepository::WriteDateTime(const String& name, TDateTime value) { WriteDate(name, value); }
void TPmRepository::WriteTime(const String& name, TDateTime value) { WriteDate(name, value); }

Integer TPmRepository::ReadBinaryData(const String& name, void*& buffer) {
  // A pointer that is already set would be overwritten and its block lost, so it is refused before
  // the storage is read.
  if (buffer) throw PmError(1800, SPointerMustBeNil, esFatal);
  Variant v = Stg()->ReadData(name);
  if (!v.IsArray()) return 0;
  TBytes bytes = v.AsBytes();
  // With lower bound 0 the size is the high bound plus one: 15 means 16 bytes, and -1 means an
  // empty array, which returns 0 and leaves the buffer null.
  Integer size = v.ArrayHighBound(1) + 1;
  if (size <= 0) return 0;
  // Never more than the array really holds.
  if (static_cast<size_t>(size) > bytes.size()) size = static_cast<Integer>(bytes.size());
  void* block = std::malloc(static_cast<size_t>(size));
  if (!block) throw EOutOfMemory();
  std::memcpy(block, bytes.data(), static_cast<size_t>(size));
  // The block is handed over only after it is filled, so when an exception is thrown before this
  // point the caller's pointer is still null.
  buffer = block;
  return size;
}

void TPmRepository::WriteBinaryData(const String& name, const void* value, Integer size) {
  // A negative size is treated as 0. With size 0 the pointer is not read, so it may be null.
  if (size < 0) size = 0;
  const uint8_t* p = static_cast<const uint8_t*>(value);
  Variant v = Variant::FromBytes(size > 0 ? TBytes(p, p + size) : TBytes());
  if (v.IsArray()) Stg()->WriteData(name, v);
}

void TPmRepository::ReadValues(const String& names, Variant& values) { Stg()->ReadValues(names, values); }
void TPmRepository::WriteValues(const String& names, const Variant& values) { Stg()->WriteValues(names, values); }

bool TPmRepository::ReadValuesEx(const String& key, bool canCreate, bool stayIn, const String& names,
                                 Variant& values) {
  bool ok = Stg()->ReadValuesEx(key, canCreate, stayIn, names, values);
  // Only with stayIn does the storage remain in the opened key, so only then does the cache
  // follow. Otherwise the cached path stays as it was.
  if (ok && stayIn) CacheOpened(key);
  return ok;
}

bool TPmRepository::WriteValuesEx(const String& key, bool canCreate, bool stayIn, const String& names,
                                  const Variant& values) {
  bool ok = Stg()->WriteValuesEx(key, canCreate, stayIn, names, values);
  if (ok && stayIn) CacheOpened(key);
  return ok;
}

// Writes a header line, the values and then each subkey by recursion. It leaves the key that was
// current on entry current again, so the caller's loop over subkeys is not disturbed.
void TPmRepository::DumpKey(TStrings* lines, const String& key) {
  String previous = CurrentPath();
  // For the top key this costs no storage call, since SaveKeyToText passes the path that is
  // already current.
  bool opened = OpenKey(key, false);
  lines->Add(Format(u"[%s]", {key}));
  // A key that does not open gives its header alone, never the values of another key.
  if (opened) {
    TOwned<TNRLStringList> names(uClasses::NewStringList());
    GetValueNames(names.get());
    for (Integer i = 0; i < names->Count(); ++i) {
      const String name = names->Strings(i);
      TPmStorageDataType type = GetDataType(name);
      String text;
      switch (type) {
        case pmCurrency:
          text = CurrToText(ReadCurrency(name), ffGeneral, 0, FormatSettings());
          break;
        case pmBinary: {
          // Must start as null for ReadBinaryData. It stays null for an empty value, which
          // std::free accepts.
          void* data = nullptr;
          Integer size = ReadBinaryData(name, data);
          text = ZOZBuffer::BinToHex(data, size);
          std::free(data);
          break;
        }
        case pmBoolean:
          text = ReadBool(name) ? u"True" : u"False";
          break;
        case pmDateTime:
          text = CFxDate::DateToStr(ReadDateTime(name), u"", u"");
          break;
        case pmFloat:
          text = FloatToStr(ReadFloat(name), FormatSettings());
          break;
        case pmInteger:
          text = IntToStr(ReadInteger(name));
          break;
        case pmAnsiString:
        case pmString:
          text = u"\"" + ReadString(name) + u"\"";
          break;
        default:
          break;
      }
      // A type number above pmString would read past the table, so it is written with the unknown:
      // prefix. Such a value gets no text after the prefix.
      const char16_t* prefix = type <= pmString ? kTypePrefix[type] : kTypePrefix[pmUnknown];
      lines->Add(Format(u"%s=%s%s", {name, String(prefix), text}));
    }
    lines->Add(u"\r\n");
    TOwned<TNRLStringList> keys(uClasses::NewStringList());
    GetKeyNames(keys.get());
    for (Integer i = 0; i < keys->Count(); ++i) {
      String sub = keys->Strings(i);
      DumpKey(lines, EndsWithBackslash(key) ? key + sub : key + u"\\" + sub);
    }
  }
  // Also runs when the key did not open. That failure emptied the cache, so this call really goes
  // to the storage.
  OpenKey(previous, false);
}

bool TPmRepository::SaveKeyToText(const String& fileName) {
  String previous = CurrentPath();
  TOwned<TNRLStringList> lines(uClasses::NewStringList());
  {
    // Runs only if the dump throws. It saves the lines collected so far and reopens the previous
    // key. Both steps swallow their errors, because an exception leaving a cleanup during
    // unwinding would end the program and hide the first error.
    TScopeExit undo([&] {
      lines->SetWriteBOM(false);
      try {
      lines->SaveToFile(fileName, ZOZEncoding::NationalEncoding());
      } catch (...) {
      }
      try {
      OpenKey(previous, false);
      } catch (...) {
      }
    });
    DumpKey(lines.get(), CurrentPath());
    // After a complete dump the cleanup is cancelled and the file is written below, outside it, so
    // that a write error reaches the caller. The result is therefore true or an exception, not
    // false.
    undo.Dismiss();
  }
  lines->SetWriteBOM(false);
  lines->SaveToFile(fileName, ZOZEncoding::NationalEncoding());
  OpenKey(previous, false);
  return true;
}
