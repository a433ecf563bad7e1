/*
 * Carries out repository commands against the session's storage and packs the results into reply
 * messages. A command arrives through Deserialize, and its Run normally walks to a key with Reach
 * and then works on whatever key the storage has open. That open key is shared state, so each step
 * depends on where the previous one left the storage. Password commands bypass the path walk, use
 * a fixed key and hold a common lock. Serialize and Deserialize of a class must handle the same
 * fields in the same order.
 */
#include "backend/Backend.Repos.h"

#include <mutex>

#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZUVCrypt.h"
#include "sys/system/Format.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

using BackendEnv::New;

const char16_t* const SReposCannotOpenKey = u"Nepodařilo se otevřít klíč v repozitoři: %s";
// The first placeholder takes the parent path and the second the key name: path A, B and name C
// give "A\B/C".
const char16_t* const SReposCannotDeleteKey = u"Nepodařilo se smazat klíč v repozitoři: %s/%s";

namespace {

// Asked anew before every call: the command keeps no reference to the storage.
IPtr<IPmComStorage> Stg(const IPtr<IContext>& context) {
  IPtr<IPmComStorage> storage = AsIntf<IPmComStorage>(context->GetSession()->GetRepository());
  PM_ASSERT(storage, u"The session has no repository storage.");
  return storage;
}

const char16_t* const kSecurityKey = u"SECURITY";

// Case is ignored, so "Security" matches too. Under any root other than ROOT the name is an
// ordinary key.
bool IsSecurity(TPmRootKey root, const String& name) { return root == ROOT && SameText(name, kSecurityKey); }

// An element that would address anything but one key below the current one.
bool IsForeignElement(const String& element) { return element.empty() || element.find(u'\\') != String::npos; }

// Counts are checked, not trusted: the array grows as elements arrive.
Integer ReadCount(const IPtr<IPmTCPReader>& reader) {
  Integer count = reader->ReadInteger();
  // A negative count is rejected here, because the loops that use it would otherwise take it for
  // an empty list and read the following fields out of step.
  if (count < 0) throw ERangeError();
  return count;
}

void WriteStrings(const IPtr<IPmTCPWriter>& writer, const TStringArray& items) {
  writer->WriteInteger(static_cast<Integer>(items.size()));
  for (const String& s : items) writer->WriteString(s);
}

TStringArray ReadStrings(const IPtr<IPmTCPReader>& reader) {
  TStringArray out;
  // The count is read once, in the loop's initialiser, before the first element. A stream that
  // promises more than it holds fails in the reader, without a large allocation made up front.
  for (Integer i = 0, n = ReadCount(reader); i < n; ++i) out.push_back(reader->ReadString());
  return out;
}

void WriteValues(const IPtr<IPmTCPWriter>& writer, const std::vector<TReposValueItem>& items) {
  writer->WriteInteger(static_cast<Integer>(items.size()));
  for (const TReposValueItem& item : items) TReposValueItem::SerializeTo(writer, item);
}

// Same layout as the string list: a count, then that many items, each read in the order
// SerializeTo wrote it.
std::vector<TReposValueItem> ReadValues(const IPtr<IPmTCPReader>& reader) {
  std::vector<TReposValueItem> out;
  for (Integer i = 0, n = ReadCount(reader); i < n; ++i) out.push_back(TReposValueItem::DeserializeFrom(reader));
  return out;
}

TPmRootKey ReadRoot(const IPtr<IPmTCPReader>& reader) {
  Integer root = reader->ReadInteger();
  // The range is checked before the cast, so that no number outside ROOT to CLASSES_ROOT becomes a
  // TPmRootKey.
  if (root < ROOT || root > CLASSES_ROOT) throw ERangeError();
  return static_cast<TPmRootKey>(root);
}

// Adapts storage calls that fill a TStrings to a plain array, keeping their order. The list lives
// only for this call, so fill must not keep the pointer.
TStringArray Names(const std::function<void(TStrings*)>& fill) {
  TStringList list;
  fill(&list);
  TStringArray out;
  for (Integer i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

// The subkeys of the current key, without the password's key at the top of ROOT.
TStringArray KeyNames(const IPtr<IContext>& context, TPmRootKey root, bool atTop) {
  TStringArray names = Names([&](TStrings* s) { Stg(context)->GetKeyNames(s); });
  // Only the top level is filtered. A key called SECURITY deeper in the tree is listed like any
  // other.
  if (atTop) std::erase_if(names, [&](const String& n) { return IsSecurity(root, n); });
  return names;
}

TStringArray ValueNames(const IPtr<IContext>& context) {
  return Names([&](TStrings* s) { Stg(context)->GetValueNames(s); });
}

// The password commands run one at a time in this process, so that two changes cannot
// both succeed on one stored password.
std::mutex& PasswordLock() {
  // A local static is constructed on first use, and the language makes that safe when several
  // threads arrive together.
  static std::mutex m;
  return m;
}

// The leading backslash starts the path at the root, whatever key was open before.
const char16_t* const kSecurityPath = u"\\SECURITY";
const char16_t* const kPasswordValue = u"DATA";

}  // namespace

// --- Items ---

void TReposValueItem::SerializeTo(const IPtr<IPmTCPWriter>& writer, const TReposValueItem& item) {
  writer->WriteString(item.Name);
  writer->WriteOleVariant(item.Value);
}

TReposValueItem TReposValueItem::DeserializeFrom(const IPtr<IPmTCPReader>& reader) {
  TReposValueItem item;
  item.Name = reader->ReadString();
  // Name comes before value, as SerializeTo writes them. The two reads must stay separate
  // statements in this order.
  item.Value = reader->ReadOleVariant();
  return item;
}

void TReposKeyItem::Serialize(const IPtr<IPmTCPWriter>& writer) const {
  writer->WriteString(Key);
  WriteValues(writer, Values);
}

void TReposKeyItem::Deserialize(const IPtr<IPmTCPReader>& reader) {
  Key = reader->ReadString();
  // Replaces the earlier values as a whole, so an item can be deserialized again without mixing
  // old and new.
  Values = ReadValues(reader);
}

TReposKeyItem TReposKeyItem::DeserializeFrom(const IPtr<IPmTCPReader>& reader) {
  TReposKeyItem item;
  item.Deserialize(reader);
  return item;
}

// --- Path commands ---

PM_CLASS_IMPL(TReposPathCmd)

void TReposPathCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteInteger(fRoot);
  WriteStrings(writer, fPath);
}

void TReposPathCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fRoot = ReadRoot(reader);
  fPath = ReadStrings(reader);
}

// Opens the path one element at a time from the root's top key. On true the storage stands at the
// target key, which the callers rely on; on false it stays wherever the walk stopped. An empty
// path means the top key itself. canCreate is passed to every OpenKey, so a refused walk may
// already have created the elements before the refusal.
bool TReposPathCmd::Reach(const IPtr<IContext>& context, bool canCreate, String* pathText) {
  Stg(context)->Set_RootKey(fRoot);
  if (!Stg(context)->OpenKey(u"\\", canCreate)) return false;
  String text;
  for (size_t i = 0; i < fPath.size(); ++i) {
    const String& element = fPath[i];
    if (!text.empty()) text += u"\\";
    text += element;
    // Recorded before the checks, so on failure the text ends with the element that failed: for A,
    // B, C with B missing it is "A\B". An empty path, or a failure at the top key, leaves the
    // caller's text untouched.
    if (pathText) *pathText = text;
    // Each element must be a single key name. One containing a backslash could name several levels
    // at once, or slip past the comparison with SECURITY, which looks at the whole element. That
    // comparison matters only for the first element, because the password's key sits directly
    // under ROOT.
    if (IsForeignElement(element) || (i == 0 && IsSecurity(fRoot, element))) return false;
    if (!Stg(context)->OpenKey(element, canCreate)) return false;
  }
  return true;
}

PM_CLASS_IMPL(TReposNamedCmd)

void TReposNamedCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  inherited::Serialize(writer);
  writer->WriteString(fName);
}

void TReposNamedCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  // The base part, root and path, must be consumed first, since Serialize writes it before the
  // name.
  inherited::Deserialize(reader);
  fName = reader->ReadString();
}

namespace {
template <class C>
C* MakePath(TPmRootKey root, const TStringArray& path) {
  // Returns a bare pointer to an object that nobody holds a reference to yet. The caller must put
  // it into an IPtr at once, before doing anything that can raise.
  C* cmd = ::New<C>();
  cmd->InitPath(root, path);
  return cmd;
}
}  // namespace

// --- TGetReposKeysCmd ---

PM_CLASS_IMPL(TGetReposKeysCmd)

IPtr<IMsg> TGetReposKeysCmd::Run(const IPtr<IContext>& context) {
  // An unreachable path is not an error: the client gets an empty list, in the reply type that
  // matches fWithValues.
  if (!Reach(context, false)) {
    if (fWithValues) return AsMsg(TReposKeysWithValuesMsg::New({}));
    return AsMsg(TReposKeysMsg::New({}));
  }
  // The names are collected completely before any subkey is opened, because opening one moves the
  // storage away from the key being listed.
  TStringArray keys = KeyNames(context, fRoot, fPath.empty());
  if (!fWithValues) return AsMsg(TReposKeysMsg::New(keys));

  // Remembered so that the loop can return here after each subkey. Without that, the second key
  // would be looked up inside the first.
  String base = Stg(context)->Get_CurrentPath();
  String pathText;
  for (const String& e : fPath) pathText += (pathText.empty() ? u"" : u"\\") + e;
  std::vector<TReposKeyItem> items;
  for (const String& key : keys) {
    if (!Stg(context)->OpenKey(key, false))
      throw TError(Format(SReposCannotOpenKey, {pathText + u"\\" + key}));
    // An empty fNames asks for all values of the key. Otherwise exactly the given names are read
    // for every subkey, in the given order and with no check that they exist.
    TStringArray names = fNames.empty() ? ValueNames(context) : fNames;
    std::vector<TReposValueItem> values;
    for (const String& name : names) values.push_back(TReposValueItem::Create(name, Stg(context)->ReadData(name)));
    items.push_back(TReposKeyItem::Create(key, values));
    PM_ASSERT(Stg(context)->OpenKey(base, false));
  }
  return AsMsg(TReposKeysWithValuesMsg::New(items));
}

void TGetReposKeysCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  inherited::Serialize(writer);
  writer->WriteBoolean(fWithValues);
  WriteStrings(writer, fNames);
}

// A flag and a list follow the base fields. The list is on the wire even when fWithValues is
// false, so it must be read in both cases.
void TGetReposKeysCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  inherited::Deserialize(reader);
  fWithValues = reader->ReadBoolean();
  fNames = ReadStrings(reader);
}

IPtr<IGetReposKeysCmd> TGetReposKeysCmd::New(TPmRootKey root, const TStringArray& path, bool withValues,
                                             const TStringArray& names) {
  TGetReposKeysCmd* cmd = MakePath<TGetReposKeysCmd>(root, path);
  // Takes the reference before the fields are set, so the object is released if copying names
  // raises. The bare cmd stays valid as long as r does.
  IPtr<IGetReposKeysCmd> r(cmd);
  cmd->fWithValues = withValues;
  cmd->fNames = names;
  return r;
}

// --- The commands with one name ---

#define PM_REPOS_NAMED_NEW(Cls, Intf)                                                   \
  PM_CLASS_IMPL(Cls)                                                                    \
  IPtr<Intf> Cls::New(TPmRootKey root, const TStringArray& path, const String& name) { \
    Cls* cmd = MakePath<Cls>(root, path);                                               \
    IPtr<Intf> r(cmd);                                                                  \
    cmd->fName = name;                                                                  \
    return r;                                                                           \
  }

// Each line defines the class's metadata and a New that sets root, path and name. The Run methods
// differ and follow below.
PM_REPOS_NAMED_NEW(TDeleteReposKeyCmd, IDeleteReposKeyCmd)
PM_REPOS_NAMED_NEW(TReposValueExistsCmd, IReposValueExistsCmd)
PM_REPOS_NAMED_NEW(TReadReposValueCmd, IReadReposValueCmd)
PM_REPOS_NAMED_NEW(TDeleteReposValueCmd, IDeleteReposValueCmd)
#undef PM_REPOS_NAMED_NEW

IPtr<IMsg> TDeleteReposKeyCmd::Run(const IPtr<IContext>& context) {
  String pathText;
  // A parent that cannot be reached leaves nothing to delete, which counts as success.
  if (!Reach(context, false, &pathText)) return EmptyReply();
  // The password's key is not a subkey any client may remove.
  if (fPath.empty() && IsSecurity(fRoot, fName)) return EmptyReply();
  // Existence is tested first, so deleting a missing key succeeds quietly and only a refused
  // deletion raises. The client can therefore repeat the command.
  if (Stg(context)->KeyExists(fName) && !Stg(context)->DeleteKey(fName))
    throw TError(Format(SReposCannotDeleteKey, {pathText, fName}));
  return EmptyReply();
}

IPtr<IMsg> TReposValueExistsCmd::Run(const IPtr<IContext>& context) {
  // A missing path and a missing value give the same answer, false.
  if (!Reach(context, false)) return ValueReply(false);
  return ValueReply(Stg(context)->ValueExists(fName));
}

IPtr<IMsg> TReadReposValueCmd::Run(const IPtr<IContext>& context) {
  // An unreachable path yields the empty variant rather than an error, so the reply does not say
  // which part of the path was missing.
  if (!Reach(context, false)) return ValueReply(Variant());
  return ValueReply(Stg(context)->ReadData(fName));
}

IPtr<IMsg> TDeleteReposValueCmd::Run(const IPtr<IContext>& context) {
  // DeleteValue acts on the open key, so it may run only after a successful Reach. Otherwise it
  // would hit the key where the walk stopped.
  if (Reach(context, false)) Stg(context)->DeleteValue(fName);
  return EmptyReply();
}

// --- Values ---

PM_CLASS_IMPL(TGetReposValueNamesCmd)

IPtr<IMsg> TGetReposValueNamesCmd::Run(const IPtr<IContext>& context) {
  // Reuses the key list reply for value names, so in its environment they appear under "Keys".
  if (!Reach(context, false)) return AsMsg(TReposKeysMsg::New({}));
  return AsMsg(TReposKeysMsg::New(ValueNames(context)));
}

IPtr<IGetReposValueNamesCmd> TGetReposValueNamesCmd::New(TPmRootKey root, const TStringArray& path) {
  return IPtr<IGetReposValueNamesCmd>(MakePath<TGetReposValueNamesCmd>(root, path));
}

PM_CLASS_IMPL(TGetReposValuesCmd)

IPtr<IMsg> TGetReposValuesCmd::Run(const IPtr<IContext>& context) {
  if (!Reach(context, false)) return AsMsg(TReposValuesMsg::New({}));
  std::vector<TReposValueItem> items;
  // Reading a value does not leave the open key, so unlike the listing of subkeys this loop has no
  // need to return to a base path.
  for (const String& name : ValueNames(context))
    items.push_back(TReposValueItem::Create(name, Stg(context)->ReadData(name)));
  return AsMsg(TReposValuesMsg::New(items));
}

IPtr<IGetReposValuesCmd> TGetReposValuesCmd::New(TPmRootKey root, const TStringArray& path) {
  return IPtr<IGetReposValuesCmd>(MakePath<TGetReposValuesCmd>(root, path));
}

PM_CLASS_IMPL(TWriteReposValueCmd)

IPtr<IMsg> TWriteReposValueCmd::Run(const IPtr<IContext>& context) {
  // Starts as a backslash so that the error still names a place when the top key itself cannot be
  // opened, in which case Reach writes no text.
  String pathText = u"\\";
  // Writing is the one path command that lets Reach create missing keys, and the one that raises
  // when the path fails: a silent empty reply would hide a lost write.
  if (!Reach(context, true, &pathText)) throw TError(Format(SReposCannotOpenKey, {pathText}));
  Stg(context)->WriteData(fName, fValue);
  return EmptyReply();
}

void TWriteReposValueCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  inherited::Serialize(writer);
  writer->WriteOleVariant(fValue);
}

void TWriteReposValueCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  // The value comes last, after root, path and name.
  inherited::Deserialize(reader);
  fValue = reader->ReadOleVariant();
}

IPtr<IWriteReposValueCmd> TWriteReposValueCmd::New(TPmRootKey root, const TStringArray& path, const String& name,
                                                   const OleVariant& value) {
  TWriteReposValueCmd* cmd = MakePath<TWriteReposValueCmd>(root, path);
  IPtr<IWriteReposValueCmd> r(cmd);
  cmd->fName = name;
  cmd->fValue = value;
  return r;
}

PM_CLASS_IMPL(TUpdateReposTimestampCmd)

IPtr<IMsg> TUpdateReposTimestampCmd::Run(const IPtr<IContext>& context) {
  // The stamp is a fresh GUID, not a time. It can show that something changed, by comparison with
  // a remembered one, but not when or in what order.
  AsIntf<IPmComStorageTimestamp>(context->GetSession()->GetRepository())->SetTimestamp(ZOZGuid::CreateNew());
  return EmptyReply();
}

IPtr<IUpdateReposTimestampCmd> TUpdateReposTimestampCmd::New() {
  return IPtr<IUpdateReposTimestampCmd>(::New<TUpdateReposTimestampCmd>());
}

// --- Replies ---

PM_CLASS_IMPL(TReposKeysMsg)

void TReposKeysMsg::Serialize(const IPtr<IPmTCPWriter>& writer) { WriteStrings(writer, fKeys); }
void TReposKeysMsg::Deserialize(const IPtr<IPmTCPReader>& reader) { fKeys = ReadStrings(reader); }

// Offers the whole list as one variant array under "Keys", with the key at position i stored at
// index i.
IPtr<IEnv> TReposKeysMsg::NewEnv() {
  Integer n = static_cast<Integer>(fKeys.size());
  Variant keys = Variant::CreateArray({{0, n}}, varVariant);
  for (Integer i = 0; i < n; ++i) keys.PutElement({i}, Variant(fKeys[i]));
  return New::Value(u"Keys", keys);
}

IPtr<IReposKeysMsg> TReposKeysMsg::New(const TStringArray& keys) {
  TReposKeysMsg* msg = ::New<TReposKeysMsg>();
  IPtr<IReposKeysMsg> r(msg);
  msg->fKeys = keys;
  return r;
}

PM_CLASS_IMPL(TReposKeysWithValuesMsg)

void TReposKeysWithValuesMsg::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteInteger(static_cast<Integer>(fKeys.size()));
  for (const TReposKeyItem& item : fKeys) TReposKeyItem::SerializeTo(writer, item);
}

void TReposKeysWithValuesMsg::Deserialize(const IPtr<IPmTCPReader>& reader) {
  // Elements are appended below, so old ones must go first if the message is filled a second time.
  fKeys.clear();
  for (Integer i = 0, n = ReadCount(reader); i < n; ++i) fKeys.push_back(TReposKeyItem::DeserializeFrom(reader));
}

// Nested commands cannot refer to anything in this reply: every name is unknown.
IPtr<IEnv> TReposKeysWithValuesMsg::NewEnv() { return New::Empty(); }

IPtr<IReposKeysWithValuesMsg> TReposKeysWithValuesMsg::New(const std::vector<TReposKeyItem>& keys) {
  TReposKeysWithValuesMsg* msg = ::New<TReposKeysWithValuesMsg>();
  IPtr<IReposKeysWithValuesMsg> r(msg);
  msg->fKeys = keys;
  return r;
}

PM_CLASS_IMPL(TReposValuesMsg)

void TReposValuesMsg::Serialize(const IPtr<IPmTCPWriter>& writer) { WriteValues(writer, fValues); }
void TReposValuesMsg::Deserialize(const IPtr<IPmTCPReader>& reader) { fValues = ReadValues(reader); }

IPtr<IEnv> TReposValuesMsg::NewEnv() {
  IPtr<IEnv> env = New::Empty();
  // Each value is put in front of the chain built so far, so with a duplicate name the later item
  // wins. For a=1, b=2 a lookup of "a" asks b first, gets the empty variant and falls back to 1.
  // An item whose value is the empty variant looks the same as an unknown name.
  for (const TReposValueItem& item : fValues) env = New::Extend(New::Value(item.Name, item.Value), env);
  return env;
}

IPtr<IReposValuesMsg> TReposValuesMsg::New(const std::vector<TReposValueItem>& values) {
  TReposValuesMsg* msg = ::New<TReposValuesMsg>();
  IPtr<IReposValuesMsg> r(msg);
  msg->fValues = values;
  return r;
}

// --- The password ---

String ReadPassword(const IPtr<IContext>& context) {
  // Moves the storage to the password's key and leaves it there, so any key opened earlier is
  // lost. It takes no lock itself; both commands below hold PasswordLock around the call. A
  // missing key or value reads as an empty password.
  Stg(context)->Set_RootKey(ROOT);
  if (!Stg(context)->OpenKey(kSecurityPath, false)) return String();
  if (!Stg(context)->ValueExists(kPasswordValue)) return String();
  // Binary data is an older format. It is decoded, removed and written back in the scrambled text
  // form, so this conversion happens on the first read and later reads skip it.
  if (Stg(context)->GetDataType(kPasswordValue) == pmBinary) {
    TOwned<TPmStringParameter> older(::New<TPmStringParameter>());
    older->LoadFromVariant(Stg(context)->ReadData(kPasswordValue));
    Stg(context)->DeleteValue(kPasswordValue);
    WritePassword(context, older->GetAsString());
    // WritePassword ends by closing the key, so it must be opened again before the read below.
    PM_ASSERT(Stg(context)->OpenKey(kSecurityPath, false));
  }
  return VUZAvuruvod::Unscramble(Stg(context)->ReadData(kPasswordValue).AsString());
}

// Creates the key when needed. Scramble must stay the counterpart of the Unscramble in
// ReadPassword, or stored passwords stop matching. No key is open afterwards, so a caller that
// continues must open one.
void WritePassword(const IPtr<IContext>& context, const String& password) {
  Stg(context)->Set_RootKey(ROOT);
  PM_ASSERT(Stg(context)->OpenKey(kSecurityPath, true));
  Stg(context)->WriteData(kPasswordValue, Variant(VUZAvuruvod::Scramble(password)));
  Stg(context)->CloseKey();
}

PM_CLASS_IMPL(TVerifyPasswordCmd)

IPtr<IMsg> TVerifyPasswordCmd::Run(const IPtr<IContext>& context) {
  // Checking needs the lock as well, because ReadPassword may convert the stored value: another
  // thread could otherwise look between the deletion and the new write.
  std::lock_guard<std::mutex> lock(PasswordLock());
  return ValueReply(ReadPassword(context) == fPassword);
}

void TVerifyPasswordCmd::Serialize(const IPtr<IPmTCPWriter>& writer) { writer->WriteString(fPassword); }
void TVerifyPasswordCmd::Deserialize(const IPtr<IPmTCPReader>& reader) { fPassword = reader->ReadString(); }

IPtr<IVerifyPasswordCmd> TVerifyPasswordCmd::New(const String& password) {
  TVerifyPasswordCmd* cmd = ::New<TVerifyPasswordCmd>();
  IPtr<IVerifyPasswordCmd> r(cmd);
  cmd->fPassword = password;
  return r;
}

PM_CLASS_IMPL(TSetPasswordCmd)

IPtr<IMsg> TSetPasswordCmd::Run(const IPtr<IContext>& context) {
  // Held across both the comparison and the write. If two clients send the same old password with
  // different new ones, the second compares against the first one's result and gets false. The
  // mutex is not recursive, so nothing called from here may lock it again.
  std::lock_guard<std::mutex> lock(PasswordLock());
  // A wrong old password is an ordinary false reply, not an exception, and leaves the password
  // unchanged.
  if (ReadPassword(context) != fOldPassword) return ValueReply(false);
  WritePassword(context, fNewPassword);
  return ValueReply(true);
}

void TSetPasswordCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteString(fOldPassword);
  writer->WriteString(fNewPassword);
}

void TSetPasswordCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  // Both fields are strings, so a swapped order would not fail in the reader but would exchange
  // the old and new passwords.
  fOldPassword = reader->ReadString();
  fNewPassword = reader->ReadString();
}

IPtr<ISetPasswordCmd> TSetPasswordCmd::New(const String& oldPassword, const String& newPassword) {
  TSetPasswordCmd* cmd = ::New<TSetPasswordCmd>();
  IPtr<ISetPasswordCmd> r(cmd);
  cmd->fOldPassword = oldPassword;
  cmd->fNewPassword = newPassword;
  return r;
}

// --- Registration ---

void InitializeBackendRepos() {
  // Lists the concrete commands. The bases TReposPathCmd and TReposNamedCmd are left out, and a
  // new command class has to be added here.
  TCmd::Register({TGetReposKeysCmd::StaticClass(), TDeleteReposKeyCmd::StaticClass(),
                  TReposValueExistsCmd::StaticClass(), TGetReposValueNamesCmd::StaticClass(),
                  TGetReposValuesCmd::StaticClass(), TReadReposValueCmd::StaticClass(),
                  TWriteReposValueCmd::StaticClass(), TDeleteReposValueCmd::StaticClass(),
                  TUpdateReposTimestampCmd::StaticClass(), TVerifyPasswordCmd::StaticClass(),
                  TSetPasswordCmd::StaticClass()});
  // Only the reply types defined here are registered; those behind ValueReply and EmptyReply are
  // not among them.
  TMsg::Register({TReposKeysMsg::StaticClass(), TReposKeysWithValuesMsg::StaticClass(),
                  TReposValuesMsg::StaticClass()});
}

void FinalizeBackendRepos() {}
