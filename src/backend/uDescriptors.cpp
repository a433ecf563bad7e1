/*
 * Implements objects that load their state from a repository key and write it back there. Opening
 * runs from a class's own Open through OpenParams and DoOpen to Refresh, which may switch to a
 * translated key, and on to the virtual DoRefresh, which reads the data. Changes are bracketed by
 * BeginUpdate and EndUpdate, and the outermost EndUpdate calls Flush. The repository object is
 * held by a use count, so nested operations share one instance. The streamed classes keep their
 * state in a single value, Data, with a version number that tells the reader which fields to
 * expect.
 */
#include "backend/uDescriptors.h"

#include "backend/uNonNativeClient.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

// The first argument is the key, the second the reason. Error 1805 uses it both for a failed open
// and for a refused write.
const char16_t* const SPmCannotOpenKey = u"Nejde otevřít klíč %s.\r\n%s";
const char16_t* const SPmWriteRefused = u"Úložiště zápis odmítlo.";
const char16_t* const SPmTypeOpenInBeginUpdate = u"TypeOpenInBeginUpdate";
const char16_t* const SPmTypeOpenInEndUpdate = u"TypeOpenInEndUpdate";

namespace {
// The repository bracket around f: EndRepository also when f raises.
template <class F>
auto WithRepository(TPmCustomDescriptor* d, F f) {
  d->BeginRepository();
  return WithCleanup(f, [d] { d->EndRepository(); });
}

Variant OleString(const String& s) { return Variant(s).AsType(varOleStr); }
}  // namespace

PM_CLASS_IMPL(EDescriptor)
PM_CLASS_IMPL(EDescriptorParamIsNil)
PM_CLASS_IMPL(EDescriptorUnsuportedDataType)
PM_CLASS_IMPL(EDescriptorUnsupportedObjectDataType)
PM_CLASS_IMPL(EDescriptorObjectDataTypeIsNil)

// ---------------------------------------------------------------- GUID bytes

void WriteGuidBytes(TPmWriter* writer, const TGUID& guid) {
  // D1, D2 and D3 go out low byte first whatever the machine's byte order, and D4 as it stands. A
  // D1 of 0x12345678 is written as 78 56 34 12. ReadGuidBytes must mirror this layout exactly.
  uint8_t b[16];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(guid.D1 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[4 + i] = static_cast<uint8_t>(guid.D2 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[6 + i] = static_cast<uint8_t>(guid.D3 >> (8 * i));
  for (int i = 0; i < 8; ++i) b[8 + i] = guid.D4[i];
  writer->Write(b, sizeof b);
}

TGUID ReadGuidBytes(TPmReader* reader) {
  uint8_t b[16];
  reader->Read(b, sizeof b);
  // Must start at zero because the bytes of D1 are merged in with OR.
  TGUID guid{};
  // The cast comes before the shift: a byte of 0x80 or more shifted by 24 would not fit a signed
  // int.
  for (int i = 0; i < 4; ++i) guid.D1 |= static_cast<uint32_t>(b[i]) << (8 * i);
  guid.D2 = static_cast<uint16_t>(b[4] | (b[5] << 8));
  guid.D3 = static_cast<uint16_t>(b[6] | (b[7] << 8));
  for (int i = 0; i < 8; ++i) guid.D4[i] = b[8 + i];
  return guid;
}

// ---------------------------------------------------------------- TPmCustomDescriptor

PM_CLASS_IMPL(TPmCustomDescriptor)

TPmCustomDescriptor::TPmCustomDescriptor(const IPtr<IPmApplicationContext>& appContext) : fAppContext(appContext) {
  PM_ASSERT(appContext, u"Application context is nil");
  fParams = New<TPmParameters>();
}

TPmCustomDescriptor::~TPmCustomDescriptor() { FreeObj(fParams); }

void TPmCustomDescriptor::BeforeDestruction() {
  FreeAndNil(fRepository);
  inherited::BeforeDestruction();
}

// Creates the repository on first use and counts that as one use. The root key is set again on
// every call, which undoes a different root chosen by an earlier operation such as Delete.
TPmRepository* TPmCustomDescriptor::GetRepository() {
  if (!fRepository) {
    fRepository = New<TPmRepository>(fAppContext, UseLocalStorage());
    ++fRepositoryCount;
  }
  fRepository->SetRootKey(fDefaultRoot);
  return fRepository;
}

bool TPmCustomDescriptor::BeginRepository() {
  // GetRepository already counts the first use, so the count is raised here only for an existing
  // object. Two nested brackets go 1, 2, 1, 0, and the object is freed at 0.
  if (fRepository)
    ++fRepositoryCount;
  else
    GetRepository();
  return true;
}

void TPmCustomDescriptor::EndRepository() {
  // A surplus call finds the count at zero and does nothing.
  if (fRepositoryCount > 0 && --fRepositoryCount == 0) FreeAndNil(fRepository);
}

bool TPmCustomDescriptor::DoOpen(TPmTypeOpen typeOpen) {
  // Kept for BeginUpdate and EndUpdate, which refuse to work on a descriptor opened read-only.
  fTypeOpen = typeOpen;
  if (typeOpen == toWriteOnly && SupportsNonNativeClient() && CFxNonNativeClient::IsNonNativeClient())
    throw EDescriptor(Format(u"Descriptor %s nepodporuje zápis v režimu cizojazyčného klienta", {ClassName()}));
  fIsOpen = false;
  if (!fDefaultKey.empty()) {
    // Set before Refresh on purpose: a DoRefresh that finds no data calls Close, which resets the
    // flag, and that is how the open comes to return false. Modes other than toReadOnly load
    // nothing here.
    fIsOpen = true;
    if (typeOpen == toReadOnly) Refresh();
  }
  return fIsOpen;
}

bool TPmCustomDescriptor::OpenParams(TPmTypeOpen typeOpen, TPmRootKey defaultRoot, const String& defaultKey) {
  // Root and key must be in place before DoOpen, which tests the key and reads through both.
  fDefaultRoot = defaultRoot;
  fDefaultKey = defaultKey;
  try {
    return DoOpen(typeOpen);
  } catch (const PmError& e) {
    // Any failure becomes "cannot open key"; 1711 already says what the caller must know.
    if (e.ErrorCode() == 1711) throw;
    throw PmError(1805, SPmCannotOpenKey, esFatal, {defaultKey, e.Message()});
  } catch (const Exception& e) {
    throw PmError::ConvertToFmt(e, 1805, SPmCannotOpenKey, esFatal, {defaultKey, e.Message()});
  }
}

void TPmCustomDescriptor::Refresh() {
  if (!SupportsNonNativeClient() || !CFxNonNativeClient::IsNonNativeClient()) {
    DoRefresh();
    return;
  }
  // The translated path below is absolute from ROOT, so another root would make it point
  // elsewhere.
  PM_ASSERT(fDefaultRoot == ROOT,
            u"Deskriptor, který podporuje cizojazyčné verze, musí mít nastaveno ROOT jako DefaultRootKey");
  if (!fDefaultKey.empty() && fDefaultKey[0] == u'\\') {
    // With the language EN, the key \A\1 becomes \LANG\EN\A\1. The switch happens only if that key
    // exists; otherwise the untranslated data is read. Once switched, fDefaultKey stays on the
    // translated key until the next open or Close.
    String key = u"\\LANG\\" + CFxNonNativeClient::ClientLanguage() + fDefaultKey;
    if (Repository()->KeyExists(key)) fDefaultKey = key;
  }
  DoRefresh();
}

// Calls may be nested; only the EndUpdate that brings the count back to zero writes.
void TPmCustomDescriptor::BeginUpdate() {
  if (fTypeOpen == toReadOnly) throw PmError(1801, SPmTypeOpenInBeginUpdate, esFatal);
  ++fUpdateCount;
}

void TPmCustomDescriptor::EndUpdate() {
  if (fTypeOpen == toReadOnly) throw PmError(1802, SPmTypeOpenInEndUpdate, esFatal);
  // The count is already zero when Flush runs, and an EndUpdate without a BeginUpdate writes
  // nothing. The bracket keeps one repository for the whole Flush, including overrides that open a
  // bracket of their own.
  if (fUpdateCount > 0 && --fUpdateCount == 0)
    WithRepository(this, [&] {
      Flush();
      return true;
    });
}

void TPmCustomDescriptor::Flush() {
  const Integer count = fParams->Count();
  // Without parameters the repository is not touched at all.
  if (count == 0) return;
  WithRepository(this, [&] {
    // Names and values are matched by position: parameters A and B give the text "A;B;" with their
    // values in elements 0 and 1. Both must therefore be filled in the same loop.
    String names;
    Variant values = Variant::CreateArray({{0, count + 1}}, varVariant);
    for (Integer i = 0; i < count; ++i) {
      TPmParameter* p = static_cast<TPmParameter*>(fParams->Member(i));
      names += p->Name() + u";";
      Variant v;
      // Each type is read through its own getter so that the variant carries the matching type; a
      // type not listed passes through as its own variant.
      switch (p->DataType()) {
        case dtString: v = OleString(p->GetAsString()); break;
        case dtInteger: v = Variant(p->GetAsInteger()); break;
        case dtBoolean: v = Variant(p->GetAsBoolean()); break;
        case dtFloat: v = Variant(p->GetAsFloat()); break;
        case dtCurrency: v = Variant(p->GetAsCurrency()); break;
        case dtDateTime: v = Variant(p->GetAsDateTime()); break;
        default: v = p->GetAsVariant(); break;
      }
      values.PutElement({i}, v);
    }
    // A refused write is reported, never taken for a written one.
    if (!Repository()->WriteValuesEx(fDefaultKey, true, true, names, values))
      throw PmError(1805, SPmCannotOpenKey, esFatal, {fDefaultKey, String(SPmWriteRefused)});
    return true;
  });
}

// Forgets the key and the parameters but leaves the repository and its use count alone, so it may
// be called inside a repository bracket. Code that still needs the key afterwards must copy it
// first.
void TPmCustomDescriptor::Close() {
  fDefaultRoot = ROOT;
  fDefaultKey.clear();
  fIsOpen = false;
  fParams->ClearMembers();
}

// Copies each published property into the crate as a parameter of the same name. An unsupported
// type or a null object raises, and the parameters added before that point stay in the crate.
void TPmCustomDescriptor::ExportProperties(TPmParameters* crate) {
  if (!crate) throw EDescriptorParamIsNil(u"Přepravka je nil!");
  for (const TPropInfo* prop : GetPropList(ClassType())) {
    const TTypeInfo* type = prop->PropType;
    // A property without type information is treated as tkUnknown and ends in the default branch,
    // which raises.
    switch (type ? type->Kind : tkUnknown) {
      case tkInteger:
        crate->NewFromDataType(dtInteger, prop->Name)->SetAsInteger(static_cast<Integer>(GetOrdProp(this, prop)));
        break;
      case tkChar:
      case tkWChar:
        crate->NewFromDataType(dtString, prop->Name)
            ->SetAsString(String(1, static_cast<Char>(GetOrdProp(this, prop))));
        break;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
        crate->NewFromDataType(dtString, prop->Name)->SetAsString(GetStrProp(this, prop));
        break;
      case tkEnumeration:
        // Boolean is an enumeration in the type information, so it is picked out first; other
        // enumerations are exported by the name of their value, not by its number.
        if (type == TypeInfoBoolean())
          crate->NewFromDataType(dtBoolean, prop->Name)->SetAsBoolean(GetOrdProp(this, prop) != 0);
        else
          crate->NewFromDataType(dtString, prop->Name)->SetAsString(GetEnumProp(this, prop));
        break;
      case tkFloat:
        crate->NewFromDataType(dtFloat, prop->Name)->SetAsFloat(GetFloatProp(this, prop));
        break;
      case tkClass: {
        // For a class property the ordinal value is the object pointer itself.
        TObject* obj = reinterpret_cast<TObject*>(static_cast<NativeInt>(GetOrdProp(this, prop)));
        if (!obj) throw EDescriptorObjectDataTypeIsNil(Format(u"Objektová vlastnost %s je nil!", {prop->Name}));
        // Only two kinds of object can be exported: string lists as their joined text, and
        // parameters as their saved bytes.
        if (auto* list = dynamic_cast<TStrings*>(obj)) {
          crate->NewFromDataType(dtString, prop->Name)->SetAsString(list->Text());
        } else if (auto* param = dynamic_cast<TPmParameter*>(obj)) {
          crate->NewFromDataType(dtVarBytes, prop->Name)->SetAsBytes(param->SaveToBytes());
        } else {
          throw EDescriptorUnsupportedObjectDataType(
              Format(u"Typ %0:s objektové vlastnosti %1:s není podporován!", {obj->ClassName(), prop->Name}));
        }
        break;
      }
      default:
        throw EDescriptorUnsuportedDataType(Format(u"Properta %s je nepodporovaného typu!", {prop->Name}));
    }
  }
}

// ---------------------------------------------------------------- TPmVersionStreamedDescriptor

PM_CLASS_IMPL(TPmVersionStreamedDescriptor)

void TPmVersionStreamedDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  // Subclasses must call the inherited method before reading their own fields: the version sits in
  // front of them and decides which ones follow.
  fReadVersion = reader->ReadInteger();
}

void TPmVersionStreamedDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteInteger(GetVersion());
}

// Tells two cases apart. If the value cannot be read, the descriptor closes and the open returns
// false. If it is read but holds no array, the fields are cleared and the open still succeeds.
void TPmVersionStreamedDescriptor::DoRefresh() {
  WithRepository(this, [&] {
    Variant values;
    if (!Repository()->ReadValuesEx(fDefaultKey, false, false, u"Data", values)) {
      Close();
      return true;
    }
    Variant data;
    // Element 0 may be fetched only from a one-dimensional array whose bounds include 0; otherwise
    // data stays empty and leads to ClearData.
    if (values.IsArray() && values.ArrayDimCount() == 1 && values.ArrayLowBound(1) <= 0 &&
        values.ArrayHighBound(1) >= 0)
      data = values.GetElement({0});
    if (data.IsArray())
      LoadFromVariant(data);
    else
      ClearData();
    return true;
  });
}

void TPmVersionStreamedDescriptor::Flush() {
  WithRepository(this, [&] {
    Variant values = Variant::ArrayOf({SaveToVariant()});
    // Close clears fDefaultKey, so the copy is what lets the error still name the key.
    const String key = fDefaultKey;
    if (!Repository()->WriteValuesEx(fDefaultKey, true, false, u"Data", values)) {
      Close();
      throw PmError(1805, SPmCannotOpenKey, esFatal, {key, String(SPmWriteRefused)});
    }
    return true;
  });
}

String TPmVersionStreamedDescriptor::KeyOf(const String& id) { return uCoreFunc::IncludeBackslash(DescriptorKey()) + id; }

bool TPmVersionStreamedDescriptor::Open(const String& id, TPmTypeOpen typeOpen) {
  // Set before opening because TPmPersistCustomDescriptor's DoRefresh reads the GUID from it
  // during the open. A false result clears it again.
  fID = id;
  bool result = OpenParams(typeOpen, GetDefaultRootKey(), KeyOf(id));
  if (!result) fID.clear();
  return result;
}

bool TPmVersionStreamedDescriptor::Delete(const String& id) {
  return WithRepository(this, [&] {
    TPmRepository* repo = Repository();
    // Overrides the root that Repository has just set from the last open, so deleting works on a
    // descriptor that was never opened and leaves its open state unchanged.
    repo->SetRootKey(GetDefaultRootKey());
    return repo->DeleteKey(KeyOf(id));
  });
}

// ---------------------------------------------------------------- TPmPersistCustomDescriptor

PM_CLASS_IMPL(TPmPersistCustomDescriptor)

TGUID TPmPersistCustomDescriptor::GuidID() const { return ZOZGuid::Unpack(fID); }
bool TPmPersistCustomDescriptor::Open(const TGUID& id, TPmTypeOpen typeOpen) {
  return Open(ZOZGuid::Pack(id), typeOpen);
}
bool TPmPersistCustomDescriptor::Delete(const TGUID& id) { return Delete(ZOZGuid::Pack(id)); }

// For the null GUID nothing is read and the fields keep their values, yet DoOpen still reports the
// descriptor as open.
void TPmPersistCustomDescriptor::DoRefresh() {
  if (!ZOZGuid::IsNull(GuidID())) inherited::DoRefresh();
}

// ---------------------------------------------------------------- TPmPersistSQLClassDescriptor

PM_CLASS_IMPL(TPmPersistSQLClassDescriptor)

namespace {
// Gives null both for a missing action and for one that is not itself a parameter collection, so
// callers need a single test. An action is stored under its number as text, 12 as "12".
TPmParameters* ActionOf(TPmParameters* actions, Integer id) {
  return dynamic_cast<TPmParameters*>(actions->ParamByName(IntToStr(id)));
}

String ActionName(TPmParameters* actions, Integer id) {
  TPmParameters* action = ActionOf(actions, id);
  TPmParameter* name = action ? action->ParamByName(u"Name") : nullptr;
  return name ? name->GetAsString() : String();
}

// An empty command deletes the whole action, including the name stored inside it. Freeing the
// parameter is the only step; the code relies on that to take it out of the collection.
void SetAction(TPmParameters* actions, Integer id, const String& value) {
  if (!value.empty()) {
    actions->GetOrCreateParam(dtString, IntToStr(id))->SetAsString(value);
  } else if (TPmParameter* action = actions->ParamByName(IntToStr(id))) {
    FreeObj(action);
  }
}

void SetActionName(TPmParameters* actions, Integer id, const String& name) {
  // The action is created if missing, even when the name is empty. Its command is its own value
  // and the name a member called Name, so setting one leaves the other alone.
  auto* action = static_cast<TPmParameters*>(actions->GetOrCreateParam(dtString, IntToStr(id)));
  if (!name.empty())
    action->GetOrCreateParam(dtString, u"Name")->SetAsString(name);
  else if (TPmParameter* member = action->ParamByName(u"Name"))
    FreeObj(member);
}
}  // namespace

TPmPersistSQLClassDescriptor::TPmPersistSQLClassDescriptor(const IPtr<IPmApplicationContext>& appContext)
    : TPmPersistCustomDescriptor(appContext) {
  fClassActions = New<TPmParameters>();
  fObjectActions = New<TPmParameters>();
}

TPmPersistSQLClassDescriptor::~TPmPersistSQLClassDescriptor() {
  FreeObj(fObjectActions);
  FreeObj(fClassActions);
}

void TPmPersistSQLClassDescriptor::ClearData() {
  fCmdUpdate.clear();
  fCmdSelect.clear();
  fCmdInsert.clear();
  fCmdDelete.clear();
  fCmdAllIDs.clear();
  fClassActions->Clear();
  fObjectActions->Clear();
  fName.clear();
  fTableName.clear();
  fTableConstraint.clear();
}

// Fields must be read in exactly the order WriteData writes them.
void TPmPersistSQLClassDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  fCmdUpdate = reader->ReadString();
  fCmdSelect = reader->ReadString();
  fCmdInsert = reader->ReadString();
  fCmdDelete = reader->ReadString();
  fCmdAllIDs = reader->ReadString();
  reader->ReadObject(fClassActions);
  reader->ReadObject(fObjectActions);
  // A version 1 stream ends after the two action collections, version 2 adds the name, and version
  // 3 the table and its constraint. A new field belongs at the end, behind a higher version, or
  // older data could no longer be read.
  if (fReadVersion >= 2) fName = reader->ReadString();
  if (fReadVersion >= 3) {
    fTableName = reader->ReadString();
    fTableConstraint = reader->ReadString();
  }
}

// Writes the full set of fields whatever version was read, so GetVersion must be at least 3 for
// the last two to be read back.
void TPmPersistSQLClassDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(fCmdUpdate);
  writer->WriteString(fCmdSelect);
  writer->WriteString(fCmdInsert);
  writer->WriteString(fCmdDelete);
  writer->WriteString(fCmdAllIDs);
  writer->WriteObject(fClassActions);
  writer->WriteObject(fObjectActions);
  writer->WriteString(fName);
  writer->WriteString(fTableName);
  writer->WriteString(fTableConstraint);
}

String TPmPersistSQLClassDescriptor::GetCmdClassAction(Integer id) {
  TPmParameter* action = fClassActions->ParamByName(IntToStr(id));
  // A missing action raises here, while the name getters return an empty text for it.
  if (!action) throw PmError(2801, u"Neexistující akce třídy %s (%d)", esFatal, {fID, id});
  return action->GetAsString();
}

String TPmPersistSQLClassDescriptor::GetCmdObjectAction(Integer id) {
  TPmParameter* action = fObjectActions->ParamByName(IntToStr(id));
  if (!action) throw PmError(2802, u"Neexistující akce objektu %s (%d)", esFatal, {fID, id});
  return action->GetAsString();
}

void TPmPersistSQLClassDescriptor::SetCmdClassAction(Integer id, const String& value) {
  SetAction(fClassActions, id, value);
}
void TPmPersistSQLClassDescriptor::SetCmdObjectAction(Integer id, const String& value) {
  SetAction(fObjectActions, id, value);
}
String TPmPersistSQLClassDescriptor::GetCmdClassActionName(Integer id) { return ActionName(fClassActions, id); }
String TPmPersistSQLClassDescriptor::GetCmdObjectActionName(Integer id) { return ActionName(fObjectActions, id); }
void TPmPersistSQLClassDescriptor::SetCmdClassActionName(Integer id, const String& name) {
  SetActionName(fClassActions, id, name);
}
void TPmPersistSQLClassDescriptor::SetCmdObjectActionName(Integer id, const String& name) {
  SetActionName(fObjectActions, id, name);
}

// ---------------------------------------------------------------- TPmBOExtraFieldsDescriptor

PM_CLASS_IMPL(TPmBOExtraFieldsDescriptor)

TPmBOExtraFieldsDescriptor::TPmBOExtraFieldsDescriptor(const IPtr<IPmApplicationContext>& appContext)
    : TPmVersionStreamedDescriptor(appContext) {
  fBOExtraFields = New<TPmParameters>();
}

TPmBOExtraFieldsDescriptor::~TPmBOExtraFieldsDescriptor() { FreeObj(fBOExtraFields); }

void TPmBOExtraFieldsDescriptor::ClearData() { fBOExtraFields->Clear(); }

void TPmBOExtraFieldsDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  reader->ReadObject(fBOExtraFields);
}

void TPmBOExtraFieldsDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteObject(fBOExtraFields);
}

void TPmBOExtraFieldsDescriptor::DoRefresh() {
  // Without a connection or a table name there is nothing to look up: the read is skipped and the
  // fields stay as they are, but the open still succeeds.
  if (!ZOZGuid::IsNull(fConnectionID) && !uCoreFunc::IsBlankStr(fTableName)) inherited::DoRefresh();
}

String TPmBOExtraFieldsDescriptor::ExtraFieldsKey(const TGUID& connectionID, const String& tableName) {
  // Upper-casing here makes the key independent of the caller's spelling; Delete relies on it, as
  // it passes the table name unchanged.
  return Format(KeyPattern, {ZOZGuid::Pack(connectionID), UpperCase(tableName)});
}

bool TPmBOExtraFieldsDescriptor::Open(const TGUID& connectionID, const String& tableName, TPmTypeOpen typeOpen) {
  // Both fields must be set before OpenParams because DoRefresh tests them during the open.
  fConnectionID = connectionID;
  fTableName = UpperCase(tableName);
  return OpenParams(typeOpen, ROOT, ExtraFieldsKey(fConnectionID, fTableName));
}

bool TPmBOExtraFieldsDescriptor::Delete(const TGUID& connectionID, const String& tableName) {
  return WithRepository(this, [&] {
    TPmRepository* repo = Repository();
    repo->SetRootKey(ROOT);
    return repo->DeleteKey(ExtraFieldsKey(connectionID, tableName));
  });
}

// The names are pasted into SQL text as they are, so one bad name raises before any text is built.
void TPmBOExtraFieldsDescriptor::CheckFieldNames() {
  for (Integer i = 0; i < fBOExtraFields->Count(); ++i) {
    const String& name = static_cast<TPmParameter*>(fBOExtraFields->Member(i))->Name();
    // Letters with diacritics are legal in the databases' identifiers; quotes, spaces and
    // punctuation are what could change the SQL text.
    auto letter = [](Char c) {
      // The range from 0xC0 to 0x24F covers accented Latin letters; 0xD7 and 0xF7 are the
      // multiplication and division signs inside it.
      return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
             (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
    };
    // A digit is accepted only after the first character: Číslo2 passes, while 2x, "a b" and an
    // empty name fail.
    bool ok = !name.empty() && letter(name[0]);
    for (Char c : name)
      ok = ok && (letter(c) || (c >= u'0' && c <= u'9'));
    if (!ok)
      throw EDescriptor(Format(u"Rozšiřující pole \"%s\" tabulky %s není platný identifikátor.", {name, fTableName}));
  }
}

String TPmBOExtraFieldsDescriptor::FieldsAssociatedBy(const String& delimiter) {
  CheckFieldNames();
  String result;
  for (Integer i = 0; i < fBOExtraFields->Count(); ++i)
    result += delimiter + static_cast<TPmParameter*>(fBOExtraFields->Member(i))->Name();
  return result;
}

String TPmBOExtraFieldsDescriptor::FieldsForUpdate() {
  CheckFieldNames();
  String result;
  for (Integer i = 0; i < fBOExtraFields->Count(); ++i) {
    const String& name = static_cast<TPmParameter*>(fBOExtraFields->Member(i))->Name();
    // Fields A and B give ",A=:A,B=:B". The leading comma means the text has to follow at least
    // one other assignment, and each SQL parameter is named after its field.
    result += u"," + name + u"=:" + name;
  }
  return result;
}

// ---------------------------------------------------------------- unit

void InitializeDescriptors() {
  RegisterPublishedProperties(TPmCustomDescriptor::StaticClass(), {});
  RegisterPublishedProperties(TPmVersionStreamedDescriptor::StaticClass(),
                              {PublishedProperty<TPmVersionStreamedDescriptor>(
                                  u"ID", &TPmVersionStreamedDescriptor::ID, &TPmVersionStreamedDescriptor::SetID)});
  RegisterPersistentClass(TPmPersistSQLClassDescriptor::PersistentClassId, TPmPersistSQLClassDescriptor::StaticClass());
  RegisterPersistentClass(TPmBOExtraFieldsDescriptor::PersistentClassId, TPmBOExtraFieldsDescriptor::StaticClass());
}

void FinalizeDescriptors() {
  // Undone in the reverse order of registration, the derived class before its base.
  UnregisterPublishedProperties(TPmVersionStreamedDescriptor::StaticClass());
  UnregisterPublishedProperties(TPmCustomDescriptor::StaticClass());
}
