/*
 * Keeps repository trees in nodes reached by path, so storage calls can be run and checked without
 * a real repository. Key calls turn a path into a node through Resolve, relative to fPath in the
 * tree chosen by fRoot; value calls work on the node Current finds. What one call does to fRoot
 * and fPath therefore decides where the next one reads or writes. Put, Get and Exists go straight
 * to a given root and leave that position and the log alone. TFakeStorageContext hands such
 * storages out as a provider or a class factory and logs each request.
 */
#include "backend/support/FakeStorage.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "runtime/iZOZBuffers.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace {
std::string B(bool b) { return b ? "1" : "0"; }
}  // namespace

// Key names match without regard to case here, while FindValue compares value names exactly.
TFakeStorage::TNode* TFakeStorage::TNode::Find(const String& name) const {
  for (auto& k : Keys)
    if (SameText(k.first, name)) return k.second.get();
  return nullptr;
}

// An existing key is returned as it is, so adding twice makes no duplicate. Nodes sit behind
// unique_ptr, so a TNode pointer stays valid when Keys grows; only erasing the key ends it.
TFakeStorage::TNode* TFakeStorage::TNode::Add(const String& name) {
  if (TNode* n = Find(name)) return n;
  Keys.emplace_back(name, std::make_unique<TNode>());
  return Keys.back().second.get();
}

// The pointer goes into the Values vector, so adding or erasing a value of this node can
// invalidate it.
TFakeStorage::TValue* TFakeStorage::TNode::FindValue(const String& name) {
  for (auto& v : Values)
    if (v.first == name) return &v.second;
  return nullptr;
}

// Empty parts are dropped, so leading, doubled and trailing backslashes do not count: "\A\\B\"
// gives A and B, and "\" gives no parts.
std::vector<String> TFakeStorage::Split(const String& path) {
  std::vector<String> parts;
  String cur;
  for (Char c : path) {
    if (c == u'\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// A leading backslash starts at the root, otherwise the parts are appended to fPath. With fPath at
// A, B the path "C\D" means A, B, C, D, "\C" means C alone, and an empty path means the current
// key. With create, missing keys are made along the whole way. The full list of names goes to
// components only on success, so callers can assign it to fPath.
TFakeStorage::TNode* TFakeStorage::Resolve(const String& path, bool create, std::vector<String>* components) {
  std::vector<String> full = (!path.empty() && path[0] == u'\\') ? std::vector<String>() : fPath;
  for (const String& p : Split(path)) full.push_back(p);
  TNode* n = &fRoots[fRoot];
  for (const String& p : full) {
    TNode* next = n->Find(p);
    if (!next) {
      if (!create) return nullptr;
      next = n->Add(p);
    }
    n = next;
  }
  if (components) *components = full;
  return n;
}

// Falls back to the root node when fPath no longer leads to a key, so callers never get null.
TFakeStorage::TNode* TFakeStorage::Current() {
  TNode* n = Resolve(u"", false, nullptr);
  return n ? n : &fRoots[fRoot];
}

// Storage types are coarser than Variant types: every listed integer width becomes pmInteger, and
// Single and Double both become pmFloat. A type not listed is stored as pmUnknown, with its data
// kept.
TPmStorageDataType TFakeStorage::TypeOf(const Variant& v) {
  switch (v.VarType()) {
    case varOleStr:
    case varUString:
      return pmString;
    case varString:
      return pmAnsiString;
    case varInteger:
    case varSmallint:
    case varShortInt:
    case varByte:
      return pmInteger;
    case varBoolean:
      return pmBoolean;
    case varCurrency:
      return pmCurrency;
    case varDouble:
    case varSingle:
      return pmFloat;
    case varDate:
      return pmDateTime;
    case varArray | varByte:
      return pmBinary;
    default:
      return pmUnknown;
  }
}

// Empty names between semicolons are kept, because a name's position is its index in the values
// array; only an empty last part is dropped. "a;;b;" gives "a", "" and "b".
std::vector<String> TFakeStorage::Names(const String& names) {
  std::vector<String> r;
  String cur;
  for (Char c : names) {
    if (c == u';') {
      r.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) r.push_back(cur);
  return r;
}

String TFakeStorage::Get_CurrentPath() {
  Log("Get_CurrentPath");
  String s;
  for (const String& p : fPath) s += u"\\" + p;
  return s.empty() ? u"\\" : s;
}

// The path belongs to the tree being left, so it is cleared. The key serves as an index into
// fRoots and must lie within its four entries.
void TFakeStorage::Set_RootKey(TPmRootKey rootKey) {
  Log("Set_RootKey " + std::to_string(rootKey));
  fRoot = rootKey;
  fPath.clear();
}

void TFakeStorage::Close() {
  Log("Close");
  if (ThrowOnClose) throw Exception(u"close failed");
}

void TFakeStorage::CloseKey() {
  Log("CloseKey");
  fPath.clear();
}

// Goes up one name, not one OpenKey call: after opening "A\B" from the root, two calls lead back
// to it. At the root it answers false.
bool TFakeStorage::CloseStorage() {
  Log("CloseStorage");
  if (fPath.empty()) return false;
  fPath.pop_back();
  return true;
}

// Answers true only when the key is new. Missing parents are made as well, and the current key
// does not change.
bool TFakeStorage::CreateKey(const String& key) {
  Log("CreateKey " + Narrow(key));
  if (Resolve(key, false, nullptr)) return false;
  return Resolve(key, true, nullptr) != nullptr;
}

bool TFakeStorage::DeleteKey(const String& key) {
  Log("DeleteKey " + Narrow(key));
  if (!RefuseDelete.empty() && key == RefuseDelete) return false;
  std::vector<String> comps;
  // An empty component list means the root itself, which has no parent to be erased from and is
  // refused.
  if (!Resolve(key, false, &comps) || comps.empty()) return false;
  TNode* parent = &fRoots[fRoot];
  // Stops one name short of the end: for A, B, C the parent is B, and erasing C there frees its
  // whole subtree.
  for (size_t i = 0; i + 1 < comps.size(); ++i) parent = parent->Find(comps[i]);
  for (auto it = parent->Keys.begin(); it != parent->Keys.end(); ++it)
    if (SameText(it->first, comps.back())) {
      parent->Keys.erase(it);
      break;
    }
  // The current key may have gone with it.
  if (!Resolve(u"", false, nullptr)) fPath.clear();
  return true;
}

bool TFakeStorage::DeleteValue(const String& name) {
  Log("DeleteValue " + Narrow(name));
  auto& vals = Current()->Values;
  for (auto it = vals.begin(); it != vals.end(); ++it)
    if (it->first == name) {
      vals.erase(it);
      return true;
    }
  return false;
}

bool TFakeStorage::GetDataInfo(const String& valueName, Variant& value) {
  Log("GetDataInfo " + Narrow(valueName));
  TValue* v = Current()->FindValue(valueName);
  if (!v) return false;
  // The answer is a pair of type and size. GetDataSize does not log, so the call leaves a single
  // line in the log.
  value = Variant::ArrayOf({Variant(static_cast<Integer>(v->Type)), Variant(GetDataSize(valueName))});
  return true;
}

// Counts bytes for binary data and characters for strings; other types report a fixed 8, and a
// missing value 0.
Integer TFakeStorage::GetDataSize(const String& valueName) {
  TValue* v = Current()->FindValue(valueName);
  if (!v) return 0;
  if (v->Type == pmBinary) return static_cast<Integer>(v->Data.AsBytes().size());
  if (v->Type == pmString || v->Type == pmAnsiString) return static_cast<Integer>(v->Data.AsString().size());
  return 8;
}

TPmStorageDataType TFakeStorage::GetDataType(const String& valueName) {
  Log("GetDataType " + Narrow(valueName));
  TValue* v = Current()->FindValue(valueName);
  return v ? v->Type : pmUnknown;
}

bool TFakeStorage::GetKeyInfo(Variant& value) {
  Log("GetKeyInfo");
  TNode* n = Current();
  // Only the key count and the value count come from the node; 10, 20 and 30 are constants that do
  // not depend on its content.
  value = Variant::ArrayOf({Variant(static_cast<Integer>(n->Keys.size())), Variant(10),
                            Variant(static_cast<Integer>(n->Values.size())), Variant(20), Variant(30)});
  return true;
}

void TFakeStorage::GetKeyNames(TStrings* strings) {
  Log("GetKeyNames");
  for (auto& k : Current()->Keys) strings->Add(k.first);
}

void TFakeStorage::GetValueNames(TStrings* strings) {
  Log("GetValueNames");
  for (auto& v : Current()->Values) strings->Add(v.first);
}

bool TFakeStorage::HasSubKeys() {
  Log("HasSubKeys");
  return !Current()->Keys.empty();
}

bool TFakeStorage::KeyExists(const String& key) {
  Log("KeyExists " + Narrow(key));
  return Resolve(key, false, nullptr) != nullptr;
}

// Loads into the current key and merges: keys are added to those present, and a value of the same
// name is replaced. The first line that cannot be split or has an unknown type ends the load with
// false, while the lines before it stay applied.
bool TFakeStorage::LoadKey(const String& fileName) {
  Log("LoadKey " + Narrow(fileName));
  if (FailLoad) return false;
  std::stringstream f;
  if (!LoadText.empty()) {
    f << LoadText;
  } else {
    std::ifstream file(StringToUTF8(fileName), std::ios::binary);
    if (!file) return false;
    f << file.rdbuf();
  }
  TNode* base = Current();
  TNode* node = base;
  std::string line;
  while (std::getline(f, line)) {
    // The file is read in binary mode, so a CRLF ending leaves its carriage return on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      // Each header starts again from the current key, not from the previous header: "[A\B]"
      // followed by "[C]" puts C beside A.
      node = base;
      for (const String& p : Split(UTF8ToString(line.substr(1, line.size() - 2)))) node = node->Add(p);
      continue;
    }
    // The colon is searched for after the first equals sign, so the text may hold both characters:
    // "Url=string:a=b:c" gives the name Url, the type string and the text "a=b:c".
    size_t eq = line.find('='), colon = line.find(':', eq);
    if (eq == std::string::npos || colon == std::string::npos) return false;
    String name = UTF8ToString(line.substr(0, eq));
    std::string type = line.substr(eq + 1, colon - eq - 1), text = line.substr(colon + 1);
    Variant v;
    if (type == "integer") v = Variant(static_cast<Integer>(std::stol(text)));
    else if (type == "string") v = Variant(UTF8ToString(text)).AsType(varOleStr);
    else if (type == "ansi") v = Variant::FromAnsi(AnsiString(text.begin(), text.end()));
    else if (type == "boolean") v = Variant(text == "1");
    else if (type == "float") v = Variant(std::stod(text));
    else if (type == "currency") v = Variant(Currency::FromScaled(std::stoll(text)));
    else if (type == "datetime") v = Variant(TDateTime(std::stod(text)));
    else if (type == "binary") {
      TBytes bytes;
      ZOZBuffer::HexToBin(UTF8ToString(text), bytes);
      v = Variant::FromBytes(bytes);
    } else return false;
    TValue* existing = node->FindValue(name);
    if (!existing) {
      node->Values.emplace_back(name, TValue{});
      existing = &node->Values.back().second;
    }
    // The type is derived from the converted value, as WriteData does, so loaded and written
    // values report the same types.
    existing->Type = TypeOf(v);
    existing->Data = v;
  }
  return true;
}

bool TFakeStorage::LockKey(bool& wasUnLocked) {
  Log("LockKey " + B(wasUnLocked));
  wasUnLocked = true;
  return true;
}

bool TFakeStorage::MoveKey(const String& oldName, const String& newName, bool deleteOld) {
  Log("MoveKey " + Narrow(oldName) + " " + Narrow(newName) + " " + B(deleteOld));
  return false;
}

void TFakeStorage::Open(const String& machineName, const String& userName) {
  Log("Open");
  OpenedWith = Narrow(machineName) + " " + Narrow(userName);
}

// On success the resolved names replace fPath, spelled as the caller gave them; on failure the
// current key stays. RefuseOpen is compared with the key text as passed, before any path is
// resolved.
bool TFakeStorage::OpenKey(const String& key, bool canCreate) {
  Log("OpenKey " + Narrow(key) + " " + B(canCreate));
  if (!RefuseOpen.empty() && key == RefuseOpen) return false;
  std::vector<String> comps;
  if (!Resolve(key, canCreate, &comps)) return false;
  fPath = comps;
  return true;
}

Variant TFakeStorage::ReadData(const String& name) {
  Log("ReadData " + Narrow(name));
  TValue* v = Current()->FindValue(name);
  return v ? v->Data : Variant();
}

void TFakeStorage::ReadValues(const String& names, Variant& values) {
  Log("ReadValues " + Narrow(names));
  std::vector<String> list = Names(names);
  values = Variant::CreateArray({{0, static_cast<Integer>(list.size())}}, varVariant);
  // A missing name leaves an empty Variant in its place, so the positions still match the names.
  for (size_t i = 0; i < list.size(); ++i) {
    TValue* v = Current()->FindValue(list[i]);
    values.PutElement({static_cast<Integer>(i)}, v ? v->Data : Variant());
  }
}

bool TFakeStorage::ReadValuesEx(const String& key, bool canCreate, bool stayIn, const String& names,
                                Variant& values) {
  Log("ReadValuesEx " + Narrow(key) + " " + B(canCreate) + " " + B(stayIn) + " " + Narrow(names));
  std::vector<String> comps, saved = fPath;
  if (!Resolve(key, canCreate, &comps)) return false;
  fPath = comps;
  // The log is detached during the inner call, so one ReadValuesEx leaves one line instead of two.
  TCallLog* log = fLog;
  fLog = nullptr;
  ReadValues(names, values);
  fLog = log;
  // Without stayIn the caller returns to its earlier key, though a key made through canCreate
  // remains.
  if (!stayIn) fPath = saved;
  return true;
}

bool TFakeStorage::RenameStorage(const String& oldName, const String& newName) {
  Log("RenameStorage " + Narrow(oldName) + " " + Narrow(newName));
  return true;
}

bool TFakeStorage::RenameValue(const String& oldName, const String& newName) {
  Log("RenameValue " + Narrow(oldName) + " " + Narrow(newName));
  TValue* v = Current()->FindValue(oldName);
  if (!v) return false;
  for (auto& p : Current()->Values)
    if (p.first == oldName) p.first = newName;
  return true;
}

bool TFakeStorage::SaveKey(const String& fileName) {
  Log("SaveKey " + Narrow(fileName));
  return true;
}

bool TFakeStorage::UnLockKey() {
  Log("UnLockKey");
  return true;
}

bool TFakeStorage::ValueExists(const String& name) {
  Log("ValueExists " + Narrow(name));
  return Current()->FindValue(name) != nullptr;
}

// Replaces type and data together, so a value may change its type when rewritten. The log line
// carries the Variant's type number, not the data.
void TFakeStorage::WriteData(const String& name, const Variant& buffer) {
  Log("WriteData " + Narrow(name) + " " + std::to_string(buffer.VarType()));
  TNode* n = Current();
  TValue* v = n->FindValue(name);
  if (!v) {
    n->Values.emplace_back(name, TValue{});
    v = &n->Values.back().second;
  }
  v->Type = TypeOf(buffer);
  v->Data = buffer;
}

void TFakeStorage::WriteValues(const String& names, const Variant& values) {
  Log("WriteValues " + Narrow(names));
  std::vector<String> list = Names(names);
  TCallLog* log = fLog;
  fLog = nullptr;
  // Name i takes element i, so values needs an element for each name. WriteData would log each
  // one, hence the detached log.
  for (size_t i = 0; i < list.size(); ++i) WriteData(list[i], values.GetElement({static_cast<Integer>(i)}));
  fLog = log;
}

bool TFakeStorage::WriteValuesEx(const String& key, bool canCreate, bool stayIn, const String& names,
                                 const Variant& values) {
  Log("WriteValuesEx " + Narrow(key) + " " + B(canCreate) + " " + B(stayIn) + " " + Narrow(names));
  // Kept before the refusal, so a test can see what a refused call tried to write.
  LastWritten = values;
  if (RefuseWrites) return false;
  std::vector<String> comps, saved = fPath;
  if (!Resolve(key, canCreate, &comps)) return false;
  fPath = comps;
  TCallLog* log = fLog;
  // WriteValues detaches the log as well; it then saves and restores null, and the real log comes
  // back only here.
  fLog = nullptr;
  WriteValues(names, values);
  fLog = log;
  if (!stayIn) fPath = saved;
  return true;
}

// Makes the missing keys of the path. It always counts from the given root, with or without a
// leading backslash.
void TFakeStorage::Put(TPmRootKey root, const String& path, const String& name, const Variant& value) {
  TNode* n = &fRoots[root];
  for (const String& p : Split(path)) n = n->Add(p);
  TValue* v = n->FindValue(name);
  if (!v) {
    n->Values.emplace_back(name, TValue{});
    v = &n->Values.back().second;
  }
  v->Type = TypeOf(value);
  v->Data = value;
}

// Answers null for a missing key as well as for a missing value, and creates nothing.
TFakeStorage::TValue* TFakeStorage::Get(TPmRootKey root, const String& path, const String& name) {
  TNode* n = &fRoots[root];
  for (const String& p : Split(path)) {
    n = n->Find(p);
    if (!n) return nullptr;
  }
  return n->FindValue(name);
}

bool TFakeStorage::Exists(TPmRootKey root, const String& path) {
  TNode* n = &fRoots[root];
  for (const String& p : Split(path)) {
    n = n->Find(p);
    if (!n) return false;
  }
  return true;
}

bool TFakeStorage::GetInterface(const TGUID& iid, void** obj) {
  // The object identifier is answered with the IPmComStorage interface, so the caller receives a
  // pointer of that type.
  if (iid == IID_PmComStorageObject) return inherited::GetInterface(IPmComStorage::IID, obj);
  return inherited::GetInterface(iid, obj);
}

TFakeStorageContext::TFakeStorageContext(TCallLog* log) : fLog(log) {}

// The extension calls all pass through here, so clearing HasLocalStorage hides the extension from
// each of them: GetExtension raises, SupportsExtension answers false and QueryExtension gives
// E_NOINTERFACE.
bool TFakeStorageContext::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IPmLocalStorageACe::IID && !HasLocalStorage) return false;
  return inherited::GetInterface(iid, obj);
}

void TFakeStorageContext::GetExtension(const TGUID& iid, void** obj) {
  if (!GetInterface(iid, obj)) RaiseIntfCastError();
}

IPtr<IPmLocalStorageProvider> TFakeStorageContext::GetProvider() {
  if (fLog) fLog->Add("Context.GetProvider");
  // The context is its own provider, so the returned reference points to this same object.
  return HasProvider ? IPtr<IPmLocalStorageProvider>(this) : nullptr;
}

// Lends the same Local object on each call, so what one borrower wrote is there for the next.
IPtr<IPmComStorage> TFakeStorageContext::GetStorage() {
  if (fLog) fLog->Add("Provider.GetStorage");
  return IPtr<IPmComStorage>(Local.get());
}

// Only logs whether the storage handed back is the lent one; Local is kept and can be lent again.
void TFakeStorageContext::ReleaseStorage(const IPtr<IPmComStorage>& storage) {
  if (fLog) fLog->Add(std::string("Provider.ReleaseStorage ") + (storage.get() == Local.get() ? "local" : "other"));
}

// The class identifier is logged but does not affect the choice: whatever is asked for, the answer
// is the one Factory storage or null.
IPtr<IInterface> TFakeStorageContext::CreateObject(const TGUID& classId) {
  if (fLog) fLog->Add("Factory.CreateObject " + Narrow(GUIDToString(classId)));
  if (FactoryGivesNone || !Factory) return nullptr;
  return IPtr<IInterface>(static_cast<IPmComStorage*>(Factory.get()));
}
