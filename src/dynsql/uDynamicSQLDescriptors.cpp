/*
 * Keeps dynamic SQL definitions, templates, field infos and program points as persistent
 * descriptors, and answers program-point queries from cached lists. A descriptor owns its parts,
 * and its ReadData must take values from the stream in the order WriteData put them, with
 * fReadVersion telling which ones an older stream lacks. The iterators name subkeys by packed GUID
 * and open the items they hand out, for reading when listed and for writing when new. CFxDynSql
 * fills its two lists through these iterators on the first query and keeps them under one lock
 * until FreeProgPoints.
 */
#include "dynsql/uDynamicSQLDescriptors.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "appservices/iAppContextGlobal.h"
#include "backend/uNonNativeClient.h"
#include "dynsql/uSql.h"
#include "persistence/uPersistent.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uClasses.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uZOZStringList.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmCustomDynamicDescriptor)
PM_CLASS_IMPL(TPmDynamicSQLFieldDesc)
PM_CLASS_IMPL(TPmDynamicSQLAliasDesc)
PM_CLASS_IMPL(TPmDynamicSQLDatasetDesc)
PM_CLASS_IMPL(TPmDynamicSQLConditionKindParamDesc)
PM_CLASS_IMPL(TPmDynamicSQLConditionDesc)
PM_CLASS_IMPL(TPmDynamicSQLKeyDesc)
PM_CLASS_IMPL(TPmDynamicSQLDescriptor)
PM_CLASS_IMPL(TPmDynamicSQLIterator)
PM_CLASS_IMPL(TPmTemplateDescriptor)
PM_CLASS_IMPL(TPmBOFieldInfoDesc)
PM_CLASS_IMPL(TPmBOFieldInfoDescriptor)
PM_CLASS_IMPL(TPmCustomProgPointDescriptor)
PM_CLASS_IMPL(TPmProgPointDescriptor)
PM_CLASS_IMPL(TPmRepGroupDescriptor)
PM_CLASS_IMPL(TPmCustomProgPointRelationDescriptor)
PM_CLASS_IMPL(TPmProgPointRelationDescriptor)
PM_CLASS_IMPL(TPmRepGroupRelationDescriptor)
PM_CLASS_IMPL(TPmProgPointIterator)
PM_CLASS_IMPL(TPmCustomProgPointRelationsIterator)
PM_CLASS_IMPL(TPmProgPointRelationsIterator)

namespace {
constexpr Integer kIdLength = 8;

// Frees the items of a list that does not own them, each time the first one.
template <class T>
void FreeItems(IPmList<T*>* list) {
  // The item leaves the list before it is freed, so the list never holds a dangling pointer.
  while (list->GetCount() > 0) {
    T* item = list->GetItem(0);
    list->Delete(0);
    FreeObj(item);
  }
}

// Appends a new part; id, when given, is set to a random identifier (which may repeat one).
template <class T>
T* AddNew(IPmList<T*>* list, String T::*id) {
  T* item = New<T>();
  // A null id skips this step, as for aliases. ReadData overwrites the random value with the
  // stored one right after creating the part.
  if (id) item->*id = ZOZString::Random(kIdLength);
  list->Add(item);
  return item;
}

// The first item for which match holds; nil when none.
template <class T, class F>
T* FindItem(IPmList<T*>* list, F match) {
  // The search runs in list order, so of two items with the same name only the earlier is found by
  // it.
  for (Integer i = 0; i < list->GetCount(); ++i)
    if (T* item = list->GetItem(i); match(item)) return item;
  return nullptr;
}

// Removes a part of this owner from its list and frees it; another owner's part stays.
template <class T>
Integer RemoveAndFree(IPmList<T*>* list, T* item) {
  // Remove gives the place the item had, which DeleteDataSet needs to shift the references. After
  // this function the caller's pointer is dead.
  const Integer index = list->Remove(item);
  PM_ASSERT(index >= 0, u"Not a part of this owner");
  FreeObj(item);
  return index;
}
}  // namespace

// ---------------------------------------------------------------- legislatives

const char16_t* const LegislativeCodes[3] = {u"CZ", u"SK", u"CH"};

// Bit n stands for LegislativeCodes[n]: "CZ,CH" sets bits 0 and 2, which is 0b101. The empty text
// means all three, the counterpart of LegislativesToStr.
CFxLocalization::TKindSet StrToLegislatives(const String& text) {
  constexpr CFxLocalization::TKindSet kAll = 0b111;
  if (text.empty()) return kAll;
  CFxLocalization::TKindSet kinds = 0;
  Integer pos = 1;
  // NextPart moves pos on with each call, and the first empty piece ends the loop.
  for (String piece = uCoreFunc::NextPart(text, u",", pos); !piece.empty(); piece = uCoreFunc::NextPart(text, u",", pos)) {
    const Integer kind = ZOZSystem::AnsiIndexText(piece, {LegislativeCodes[0], LegislativeCodes[1], LegislativeCodes[2]});
    // The check comes before the shift, because shifting by a negative count is undefined.
    PM_ASSERT(kind >= 0, u"Unknown legislative code");
    kinds |= 1u << kind;
  }
  return kinds;
}

// The full set becomes the empty text, which StrToLegislatives reads back as all. Other sets list
// their codes in kind order: 0b110 gives "SK,CH".
String LegislativesToStr(CFxLocalization::TKindSet kinds) {
  String text;
  if ((kinds & 0b111) == 0b111) return text;
  // A kind is both a bit position and an index into LegislativeCodes, so the enum and the array
  // must keep the same order.
  for (int kind = CFxLocalization::lkCzech; kind <= CFxLocalization::lkSwitzer; ++kind)
    if (kinds & (1u << kind)) text = uCoreFunc::AppendWithComma(text, LegislativeCodes[kind]);
  return text;
}

// ---------------------------------------------------------------- TPmCustomDynamicDescriptor

void TPmCustomDynamicDescriptor::ClearData() {
  inherited::ClearData();
  fSystem = false;
  fNationalLocalization.clear();
}

void TPmCustomDynamicDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  fSystem = reader->ReadBoolean();
  // Streams below version 2 carry no such string; reading one here would swallow the next value.
  // The field is then left as it was.
  if (fReadVersion >= 2) fNationalLocalization = reader->ReadString();
}

void TPmCustomDynamicDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  // The current layout is written without a version test, so any new value here needs a matching
  // version gate in ReadData.
  writer->WriteBoolean(fSystem);
  writer->WriteString(fNationalLocalization);
}

// ---------------------------------------------------------------- stream helpers

void WriteLines(TPmWriter* writer, TStrings* lines) {
  // Every line gets its own line end, the last one too: an empty list gives the empty text, while
  // a list of one empty line gives a single CR LF. A line that itself contains a break comes back
  // as several lines.
  String text;
  for (Integer i = 0; i < lines->Count(); ++i) text += lines->Strings(i) + u"\r\n";
  writer->WriteString(text);
}

void ReadLines(TPmReader* reader, TStrings* lines) {
  const String text = reader->ReadString();
  // The text is split in a temporary list, and Assign then replaces what the target held, so old
  // lines do not mix with the read ones.
  TOwned<TStringList> read(New<TStringList>());
  read->SetText(text);
  lines->Assign(read.get());
}

// ---------------------------------------------------------------- aliases

TPmSQLJoinBindingResult TPmDynamicSQLAliasDesc::SQLJoinBinding() {
  // The fragment is parsed on the first request only; later calls return the stored binding.
  TryMakeSQLJoinBinding();
  return fSQLJoinBinding;
}

void TPmDynamicSQLAliasDesc::TryMakeSQLJoinBinding() {
  // Once the flag is set, JoinSQL is not looked at again here, so it must be in place before the
  // first request for the binding.
  if (fTryMakeMater) return;
  if (ZOZString::IsBlank(JoinSQL)) {
    // A blank fragment counts as done: there is nothing to scan, and the binding stays as it is.
    fTryMakeMater = true;
    return;
  }
  IPtr<IPmSQLJoin> join = New<TPmSQLJoin>();
  // The flag takes the scan's result, so a scan that raised inside FindParentBinding is tried
  // again on the next request, while one that merely found no parent is not.
  fTryMakeMater = join->FindParentBinding(JoinSQL, fSQLJoinBinding);
}

// ---------------------------------------------------------------- data sets

TPmDynamicSQLDatasetDesc::TPmDynamicSQLDatasetDesc()
    : fFields(CFxCollectionsFactory<TPmDynamicSQLFieldDesc*>::NewList()),
      fAliases(CFxCollectionsFactory<TPmDynamicSQLAliasDesc*>::NewList()) {}

// Both lists were made without ownership, so the data set has to free the fields and aliases
// itself.
TPmDynamicSQLDatasetDesc::~TPmDynamicSQLDatasetDesc() {
  FreeItems(fFields.get());
  FreeItems(fAliases.get());
}

TPmDynamicSQLFieldDesc* TPmDynamicSQLDatasetDesc::NewField() {
  // A new field gets its random identifier in Expression, not in FieldName, so FieldByName does
  // not find it until a name is set.
  return AddNew<TPmDynamicSQLFieldDesc>(fFields.get(), &TPmDynamicSQLFieldDesc::Expression);
}

void TPmDynamicSQLDatasetDesc::DeleteField(TPmDynamicSQLFieldDesc* field) { RemoveAndFree(fFields.get(), field); }

TPmDynamicSQLAliasDesc* TPmDynamicSQLDatasetDesc::NewAlias() {
  return AddNew<TPmDynamicSQLAliasDesc>(fAliases.get(), nullptr);
}

void TPmDynamicSQLDatasetDesc::DeleteAlias(TPmDynamicSQLAliasDesc* alias) { RemoveAndFree(fAliases.get(), alias); }

TPmDynamicSQLFieldDesc* TPmDynamicSQLDatasetDesc::FieldByName(const String& name) {
  return FindItem(fFields.get(), [&](TPmDynamicSQLFieldDesc* f) { return CFxString::AnsiSame(f->FieldName, name); });
}

// True when each FROM outside brackets is followed, before the next such FROM, by both a {JOIN}
// and a {WHERE} or {ANDWHERE}. Two SELECTs joined by UNION need both marks each; SQL without a
// FROM passes.
bool TPmDynamicSQLDatasetDesc::MatchingJoinWhereMarks() {
  constexpr Byte kWhere = 1, kJoin = 2;
  IPtr<IPmSqlTokenizer> tokenizer = TPmSqlTokenizer::New(SQL);
  Integer depth = 0;
  std::vector<Byte> froms;  // one entry of flags per top-level FROM
  for (; !tokenizer->Eof(); tokenizer->Next()) {
    IPtr<IPmTokenizerToken<TPmSqlToken>> token = tokenizer->GetCurrent();
    switch (token->GetToken()) {
      case nstFrom:
        // A FROM inside brackets belongs to a subquery and needs no marks of its own.
        if (depth == 0) froms.push_back(0);
        break;
      case nstLeftParen: ++depth; break;
      case nstRightParen: --depth; break;
      case nstReplacement2:
        // Marks in a subquery or ahead of the first FROM count for nothing; the empty test also
        // protects the back() calls below.
        if (depth == 0 && !froms.empty()) {
          const String mark = token->GetValue();
          if (CFxString::AnsiSame(mark, u"{WHERE}") || CFxString::AnsiSame(mark, u"{ANDWHERE}"))
            froms.back() |= kWhere;
          else if (CFxString::AnsiSame(mark, u"{JOIN}"))
            froms.back() |= kJoin;
        }
        break;
      default: break;
    }
  }
  // Each entry must have reached kWhere | kJoin, that is 1 | 2 = 3. A repeated mark changes
  // nothing, since the flags are only OR-ed in.
  for (Byte flags : froms)
    if (flags != (kWhere | kJoin)) return false;
  return true;
}

// Collects the names that follow colons in the SQL as a comma-separated list, in order of first
// appearance: "A=:ID AND B=:X" gives "ID,X". It scans the plain text, not the tokens that
// MatchingJoinWhereMarks uses.
String TPmDynamicSQLDatasetDesc::MasterFields() {
  auto isNameChar = [](Char c) { return c == u'$' || c == u'_' || IsDigit(c) || IsAsciiLetter(c); };
  String result;
  String work = SQL;
  for (Integer colon = Pos(u":", work); colon > 0; colon = Pos(u":", work)) {
    // Pos is 1-based, so erasing that many characters removes everything up to and including the
    // colon, and the name starts at index 0.
    work.erase(0, static_cast<size_t>(colon));
    size_t n = 0;
    while (n < work.size() && isNameChar(work[n])) ++n;
    const String name = work.substr(0, n);
    if (!result.empty()) result += u",";
    // The separator is already there, so a repeated or empty name leaves an empty entry.
    const Integer at = Pos(name + u",", result);
    // A hit counts as a repeat only at the start of the list or right after a comma. With "PID,"
    // in the list, "ID," is found at 2 behind a "P", so ID is still added. The index at - 2 is the
    // zero-based place of the character before the hit, hence the separate test for 1.
    if (at == 0 || (at != 1 && result[static_cast<size_t>(at) - 2] != u',')) result += name;
    // The character after the name goes too, so the second colon of "::" does not start another
    // name. The limit covers a name that ends the text.
    work.erase(0, std::min(work.size(), n + 1));
  }
  return result;
}

// ---------------------------------------------------------------- conditions

TPmDynamicSQLConditionKindParamDesc::TPmDynamicSQLConditionKindParamDesc(TPmDynSQLConditionKind kind)
    : fSQL(uClasses::NewStringList()), fKind(kind) {}

TPmDynamicSQLConditionKindParamDesc::~TPmDynamicSQLConditionKindParamDesc() { FreeObj(fSQL); }

// The lines are copied into the descriptor's own list; the caller keeps its list and remains
// responsible for it.
void TPmDynamicSQLConditionKindParamDesc::SetSQL(TStrings* value) { fSQL->Assign(value); }

TPmDynamicSQLConditionDesc::TPmDynamicSQLConditionDesc()
    : fKindParams(CFxObjectCollectionsFactory<TPmDynamicSQLConditionKindParamDesc*>::NewObjectList(true)),
      fParams(uClasses::NewStringList()),
      fDescription(uClasses::NewStringList()) {}

// The two string lists are freed by hand, whereas fKindParams was created as an owning list, so
// clearing it frees the kind parts.
TPmDynamicSQLConditionDesc::~TPmDynamicSQLConditionDesc() {
  FreeObj(fParams);
  FreeObj(fDescription);
  fKindParams->Clear();
}

void TPmDynamicSQLConditionDesc::SetParams(TStrings* value) { fParams->Assign(value); }
void TPmDynamicSQLConditionDesc::SetDescription(TStrings* value) { fDescription->Assign(value); }

// Returns nil for a kind the condition has no SQL for; use NewKindParams when the part must exist.
TPmDynamicSQLConditionKindParamDesc* TPmDynamicSQLConditionDesc::GetKindParams(TPmDynSQLConditionKind kind) {
  return FindItem<TPmDynamicSQLConditionKindParamDesc>(fKindParams.get(),
                                                      [kind](auto* p) { return p->Kind() == kind; });
}

TPmDynamicSQLConditionKindParamDesc* TPmDynamicSQLConditionDesc::NewKindParams(TPmDynSQLConditionKind kind) {
  // An existing part is returned instead of a second one, so there is at most one part per kind. A
  // kind that comes twice in a stream therefore keeps the lines read last.
  TPmDynamicSQLConditionKindParamDesc* params = GetKindParams(kind);
  if (!params) {
    params = New<TPmDynamicSQLConditionKindParamDesc>(kind);
    fKindParams->Add(params);
  }
  return params;
}

// ---------------------------------------------------------------- TPmDynamicSQLDescriptor

TPmDynamicSQLDescriptor::TPmDynamicSQLDescriptor(const IPtr<IPmApplicationContext>& appContext)
    : TPmCustomDynamicDescriptor(appContext),
      fDataSets(CFxObjectCollectionsFactory<TPmDynamicSQLDatasetDesc*>::NewObjectList(false)),
      fConditions(CFxCollectionsFactory<TPmDynamicSQLConditionDesc*>::NewList()),
      fKeys(CFxCollectionsFactory<TPmDynamicSQLKeyDesc*>::NewList()) {}

// The class name is spelled out because virtual calls in a destructor do not reach derived
// classes; this is the version that frees the parts.
TPmDynamicSQLDescriptor::~TPmDynamicSQLDescriptor() { TPmDynamicSQLDescriptor::ClearData(); }

// Frees all conditions, data sets and keys, so pointers obtained from the getters or the New
// methods must not be used after it. The lists themselves stay usable.
void TPmDynamicSQLDescriptor::ClearData() {
  inherited::ClearData();
  FreeItems(fConditions.get());
  FreeItems<TPmDynamicSQLDatasetDesc>(fDataSets.get());
  FreeItems(fKeys.get());
}

TPmDynamicSQLDatasetDesc* TPmDynamicSQLDescriptor::NewDataSet() {
  // The random name is a starting value and may repeat an existing one; DataSetByName would then
  // find the earlier data set.
  return AddNew<TPmDynamicSQLDatasetDesc>(fDataSets.get(), &TPmDynamicSQLDatasetDesc::Name);
}

TPmDynamicSQLConditionDesc* TPmDynamicSQLDescriptor::NewCondition() {
  return AddNew<TPmDynamicSQLConditionDesc>(fConditions.get(), &TPmDynamicSQLConditionDesc::ID);
}

TPmDynamicSQLKeyDesc* TPmDynamicSQLDescriptor::NewKey() {
  return AddNew<TPmDynamicSQLKeyDesc>(fKeys.get(), &TPmDynamicSQLKeyDesc::ID);
}

// Conditions and keys refer to data sets by list position, so removing one means renumbering the
// references. With index 2 deleted, a reference to 1 stays, 2 becomes 0 and 3 becomes 2.
void TPmDynamicSQLDescriptor::DeleteDataSet(TPmDynamicSQLDatasetDesc* dataSet) {
  const Integer index = RemoveAndFree<TPmDynamicSQLDatasetDesc>(fDataSets.get(), dataSet);
  fDataSets->Pack();
  auto renumber = [index](Integer& ds) {
    // References to the deleted data set fall back to the first one. The next test cannot touch
    // that 0, as the index is not negative.
    if (ds == index) ds = 0;
    if (ds > index) --ds;
  };
  for (Integer i = 0; i < fConditions->GetCount(); ++i) renumber(fConditions->GetItem(i)->DataSet);
  for (Integer i = 0; i < fKeys->GetCount(); ++i) renumber(fKeys->GetItem(i)->DataSet);
}

void TPmDynamicSQLDescriptor::DeleteCondition(TPmDynamicSQLConditionDesc* condition) {
  RemoveAndFree(fConditions.get(), condition);
}

void TPmDynamicSQLDescriptor::DeleteKey(TPmDynamicSQLKeyDesc* key) { RemoveAndFree(fKeys.get(), key); }

TPmDynamicSQLDatasetDesc* TPmDynamicSQLDescriptor::DataSetByName(const String& name) {
  return FindItem<TPmDynamicSQLDatasetDesc>(fDataSets.get(),
                                           [&](auto* d) { return CFxString::AnsiSame(d->Name, name); });
}

TPmDynamicSQLConditionDesc* TPmDynamicSQLDescriptor::GetCondition(const String& name) {
  return FindItem(fConditions.get(), [&](TPmDynamicSQLConditionDesc* c) { return CFxString::AnsiSame(c->ID, name); });
}

// The bounds-checked way from a condition's or key's DataSet number to its data set: the number is
// read from the stream unchecked, so an index out of range gives nil here.
TPmDynamicSQLDatasetDesc* TPmDynamicSQLDescriptor::DataSetOf(Integer index) {
  return index >= 0 && index < DataSetCount() ? GetDataSets(index) : nullptr;
}

// The stream is purely positional: header, conditions, data sets with their aliases and fields,
// then keys, each group led by its count. ReadData depends on this exact order.
void TPmDynamicSQLDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(fName);
  WriteGuidBytes(writer, fControllerCLSID);
  // ReadData recognises this value by its boolean type, so it must stay directly between the
  // controller GUID and the integer condition count.
  writer->WriteBoolean(fSingleKeys);

  writer->WriteInteger(ConditionCount());
  for (Integer i = 0; i < ConditionCount(); ++i) {
    TPmDynamicSQLConditionDesc* c = GetConditions(i);
    writer->WriteString(c->ID);
    writer->WriteInteger(c->DataSet);
    writer->WriteString(c->ParentID);
    writer->WriteInteger(static_cast<Integer>(c->DataType));
    writer->WriteInteger(c->SpecialSubtype);
    writer->WriteString(c->Caption);
    WriteLines(writer, c->Params());
    writer->WriteString(c->Template);
    writer->WriteString(c->Alias);
    writer->WriteString(c->NationalLocalization());
    // Ascending kind order; a kind read from a stream is written back as it came, so the
    // order covers every value, not only the named kinds.
    std::vector<TPmDynamicSQLConditionKindParamDesc*> kinds;
    for (Integer k = 0; k < c->KindParamsCount(); ++k) kinds.push_back(c->GetKindParamsAt(k));
    // The parts are sorted through a copy of the pointers, so the condition's own list keeps its
    // order and the stream does not depend on the order in which kinds were added.
    std::stable_sort(kinds.begin(), kinds.end(), [](auto* a, auto* b) { return a->Kind() < b->Kind(); });
    // The kinds have no count in front; the list end mark tells ReadData where to stop.
    writer->WriteListBegin();
    for (TPmDynamicSQLConditionKindParamDesc* kind : kinds) {
      writer->WriteInteger(static_cast<Integer>(kind->Kind()));
      WriteLines(writer, kind->SQL());
    }
    writer->WriteListEnd();
  }

  writer->WriteInteger(DataSetCount());
  for (Integer i = 0; i < DataSetCount(); ++i) {
    TPmDynamicSQLDatasetDesc* ds = GetDataSets(i);
    writer->WriteString(ds->Name);
    writer->WriteString(ds->SQL);
    writer->WriteString(ds->Master);
    writer->WriteString(ds->DisplayLabel);
    writer->WriteString(ds->NationalLocalization());
    writer->WriteInteger(ds->AliasCount());
    for (Integer a = 0; a < ds->AliasCount(); ++a) {
      TPmDynamicSQLAliasDesc* alias = ds->GetAliases(a);
      // The order of these members is the stream order. JoinSQL has to stay last, because ReadData
      // reads it apart, only from version 5 on.
      for (const String* s : {&alias->Alias, &alias->CLSID, &alias->Prefix, &alias->Description, &alias->JoinSQL})
        writer->WriteString(*s);
    }
    writer->WriteInteger(ds->FieldCount());
    for (Integer f = 0; f < ds->FieldCount(); ++f) {
      TPmDynamicSQLFieldDesc* field = ds->GetFields(f);
      for (const String* s : {&field->Expression, &field->FieldName, &field->DisplayLabel, &field->PackedCLSID})
        writer->WriteString(*s);
      writer->WriteInteger(field->FieldSize);
      writer->WriteInteger(static_cast<Integer>(field->DataType));
      writer->WriteString(field->NationalLocalization());
    }
  }

  writer->WriteInteger(KeyCount());
  for (Integer i = 0; i < KeyCount(); ++i) {
    TPmDynamicSQLKeyDesc* key = GetKeys(i);
    writer->WriteString(key->ID);
    writer->WriteString(key->SQL);
    writer->WriteInteger(key->DataSet);
    writer->WriteString(key->DisplayLabel);
    writer->WriteString(key->NationalLocalization());
    writer->WriteBoolean(key->Hidden);
  }
}

// Replaces the whole content with the stream's. An exception part way is not caught here, so the
// parts read up to then remain in the descriptor.
void TPmDynamicSQLDescriptor::ReadData(TPmReader* reader) {
  // The parts must go first, since the loops below only append; without this a second read would
  // double them.
  ClearData();
  inherited::ReadData(reader);
  // Kept in a local, so that all version tests in this method use one value.
  const Integer version = fReadVersion;
  auto readLocalization = [&](TPmNationalLocalization* part) {
    if (version >= 2) part->SetNationalLocalization(reader->ReadString());
  };
  fName = reader->ReadString();
  fControllerCLSID = ReadGuidBytes(reader);
  // Older writers went on with the condition count here.
  const TValueType next = reader->NextValue();
  // Only the type of the next value is looked at: a boolean is the flag and is consumed, anything
  // else stays for the count below and the flag becomes false.
  fSingleKeys = next == vaFalse || next == vaTrue ? reader->ReadBoolean() : false;

  // A zero or negative count reads no conditions.
  for (Integer n = reader->ReadInteger(); n > 0; --n) {
    TPmDynamicSQLConditionDesc* c = NewCondition();
    c->ID = reader->ReadString();
    c->DataSet = reader->ReadInteger();
    c->ParentID = reader->ReadString();
    c->DataType = static_cast<TPmDynamicConditionDataType>(reader->ReadInteger());
    // Up to version 5 another string stood here. It is read and dropped, so that the values after
    // it keep their places.
    if (version <= 5) reader->ReadString();
    c->SpecialSubtype = reader->ReadInteger();
    c->Caption = reader->ReadString();
    ReadLines(reader, c->Params());
    c->Template = reader->ReadString();
    c->Alias = reader->ReadString();
    readLocalization(c);
    reader->ReadListBegin();
    while (!reader->EndOfList()) {
      const auto kind = static_cast<TPmDynSQLConditionKind>(reader->ReadInteger());
      // The lines go into the part that NewKindParams finds or creates. The kind number is cast
      // without a range check, so unknown kinds survive a read and write.
      ReadLines(reader, c->NewKindParams(kind)->SQL());
    }
    reader->ReadListEnd();
  }

  for (Integer n = reader->ReadInteger(); n > 0; --n) {
    TPmDynamicSQLDatasetDesc* ds = NewDataSet();
    for (String* s : {&ds->Name, &ds->SQL, &ds->Master, &ds->DisplayLabel}) *s = reader->ReadString();
    readLocalization(ds);
    for (Integer a = reader->ReadInteger(); a > 0; --a) {
      TPmDynamicSQLAliasDesc* alias = ds->NewAlias();
      for (String* s : {&alias->Alias, &alias->CLSID, &alias->Prefix, &alias->Description}) *s = reader->ReadString();
      // An older stream leaves JoinSQL at its initial value, and the next value belongs to the
      // next alias or is the field count.
      if (version >= 5) alias->JoinSQL = reader->ReadString();
    }
    for (Integer f = reader->ReadInteger(); f > 0; --f) {
      TPmDynamicSQLFieldDesc* field = ds->NewField();
      for (String* s : {&field->Expression, &field->FieldName, &field->DisplayLabel, &field->PackedCLSID})
        *s = reader->ReadString();
      field->FieldSize = reader->ReadInteger();
      field->DataType = static_cast<TPmDataType>(reader->ReadInteger());
      readLocalization(field);
    }
  }

  for (Integer n = reader->ReadInteger(); n > 0; --n) {
    TPmDynamicSQLKeyDesc* key = NewKey();
    key->ID = reader->ReadString();
    key->SQL = reader->ReadString();
    key->DataSet = reader->ReadInteger();
    key->DisplayLabel = reader->ReadString();
    readLocalization(key);
    // Keys from streams below version 3 keep the initial value that NewKey gave them.
    if (version >= 3) key->Hidden = reader->ReadBoolean();
  }
}

TPmDynamicSQLKeyDesc* TPmDynamicSQLDescriptor::GetKey(const String& name, Integer dataSet) {
  // Keys alone compare with letter case, and on their data set.
  return FindItem(fKeys.get(), [&](TPmDynamicSQLKeyDesc* k) { return k->ID == name && k->DataSet == dataSet; });
}

// ---------------------------------------------------------------- TPmTemplateDescriptor

TPmTemplateDescriptor::TPmTemplateDescriptor(const IPtr<IPmApplicationContext>& appContext)
    : TPmCustomDynamicDescriptor(appContext),
      fConditionKinds(New<TPmParameters>()),
      fParams(uClasses::NewStringList()),
      fDescription(uClasses::NewStringList()) {}

TPmTemplateDescriptor::~TPmTemplateDescriptor() {
  FreeObj(fDescription);
  FreeObj(fParams);
  FreeObj(fConditionKinds);
}

void TPmTemplateDescriptor::ClearData() {
  inherited::ClearData();
  Name.clear();
  DataType = 0;
  SpecialSubType = 0;
  Caption.clear();
  fDescription->Clear();
  fParams->Clear();
  DefaultAlias.clear();
  // Only the members are cleared: the parameters object is created once in the constructor,
  // ReadData fills it in place, and the destructor frees it.
  fConditionKinds->ClearMembers();
}

void TPmTemplateDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  Name = reader->ReadString();
  DataType = reader->ReadInteger();
  SpecialSubType = reader->ReadInteger();
  Caption = reader->ReadString();
  // Description comes before parameters, as in WriteData. Both are plain texts in the stream, so
  // swapping them would raise no error and only mix up the content.
  ReadLines(reader, fDescription);
  ReadLines(reader, fParams);
  DefaultAlias = reader->ReadString();
  reader->ReadObject(fConditionKinds);
}

void TPmTemplateDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(Name);
  writer->WriteInteger(DataType);
  writer->WriteInteger(SpecialSubType);
  writer->WriteString(Caption);
  WriteLines(writer, fDescription);
  WriteLines(writer, fParams);
  writer->WriteString(DefaultAlias);
  writer->WriteObject(fConditionKinds);
}

// ---------------------------------------------------------------- TPmBOFieldInfoDescriptor

TPmBOFieldInfoDescriptor::TPmBOFieldInfoDescriptor(const IPtr<IPmApplicationContext>& appContext)
    : TPmPersistCustomDescriptor(appContext),
      fFieldInfo(CFxObjectCollectionsFactory<TPmBOFieldInfoDesc*>::NewObjectList(true)) {}

// Keeps one entry per field code: an earlier entry with the same code is replaced, and the new one
// goes to the end of the list, so a replaced code changes its position.
TPmBOFieldInfoDesc* TPmBOFieldInfoDescriptor::NewFieldInfo(Integer fieldCode, Integer securityMask, bool withNull) {
  auto* info = New<TPmBOFieldInfoDesc>(fieldCode, securityMask, withNull);
  for (Integer i = 0; i < BOFieldInfoCount(); ++i)
    if (GetFieldInfo(i)->FieldCode() == fieldCode) {
      // The list owns its entries, so this frees the old one, and pointers to it become invalid.
      // Leaving the loop at once avoids walking on over shifted positions.
      fFieldInfo->Delete(i);
      break;
    }
  fFieldInfo->Add(info);
  return info;
}

// Removing the entry from the owning list also frees it.
void TPmBOFieldInfoDescriptor::DeleteFieldInfo(TPmBOFieldInfoDesc* fieldInfo) { fFieldInfo->Remove(fieldInfo); }

void TPmBOFieldInfoDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  fFieldInfo->Clear();
  for (Integer n = reader->ReadInteger(); n > 0; --n) {
    // Code and mask are read in statements of their own because C++ does not fix the order in
    // which arguments are evaluated; three reads inside one call could swap the values.
    const Integer code = reader->ReadInteger();
    const Integer mask = reader->ReadInteger();
    fFieldInfo->Add(New<TPmBOFieldInfoDesc>(code, mask, reader->ReadBoolean()));
  }
}

void TPmBOFieldInfoDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteInteger(BOFieldInfoCount());
  for (Integer i = 0; i < BOFieldInfoCount(); ++i) {
    writer->WriteInteger(GetFieldInfo(i)->FieldCode());
    writer->WriteInteger(GetFieldInfo(i)->SecurityMask());
    writer->WriteBoolean(GetFieldInfo(i)->WithNull());
  }
}

// ---------------------------------------------------------------- TPmDynamicSQLIterator

namespace {
// The descriptor of an item name opened for reading under the GUID the name packs.
TPmCustomDescriptor* OpenForReading(TPmCustomDescriptor* descriptor, const String& ident) {
  // The item name is the packed GUID, so unpacking it gives the identity to open. Nil passes
  // through for an item that could not be had.
  if (descriptor) static_cast<TPmPersistCustomDescriptor*>(descriptor)->Open(ZOZGuid::Unpack(ident), toReadOnly);
  return descriptor;
}

// A descriptor just created for an item name, opened for reading; freed when the open fails.
TPmCustomDescriptor* OpenCreatedForReading(TPmCustomDescriptor* created, const String& ident) {
  // The holder frees the new descriptor if Open raises; release hands it to the caller only after
  // success.
  TOwned<TPmCustomDescriptor> descriptor(created);
  OpenForReading(descriptor.get(), ident);
  return descriptor.release();
}

// Deletes the first item whose descriptor was opened under guid; each item is opened on the way.
bool DeleteOpenedItem(TPmCustomDescriptorIterator* iterator, const TGUID& guid) {
  for (Integer i = 0; i < iterator->Count(); ++i) {
    // Nil when another writer removed the subkey meanwhile.
    auto* descriptor = static_cast<TPmPersistCustomDescriptor*>(iterator->Items(i));
    // The function returns right after the deletion, so the loop never goes on over a list that
    // has just changed.
    if (descriptor && ZOZGuid::Compare(descriptor->GuidID(), guid))
      return iterator->DeleteItem(ZOZGuid::Pack(descriptor->GuidID()));
  }
  return false;
}

// A foreign-language client may not write: the probe's open for writing raises the refusal
// before the iterator makes a subkey that would stay behind.
template <class D, class Open>
void RefuseForeignWriter(D* probe, Open open) {
  // Takes ownership of the probe and frees it on every path, also when open raises. For a native
  // client the probe is never opened.
  TOwned<D> owned(probe);
  if (CFxNonNativeClient::IsNonNativeClient()) open(owned.get());
}
}  // namespace

TPmDynamicSQLIterator::TPmDynamicSQLIterator(const IPtr<IPmApplicationContext>& appContext)
    : TPmCustomDescriptorIterator(appContext, DescriptorClassOf<TPmDynamicSQLDescriptor>(),
                                  TPmDynamicSQLDescriptor::Key) {}

TPmCustomDescriptor* TPmDynamicSQLIterator::DoItemByName(const String& ident) {
  return OpenForReading(inherited::DoItemByName(ident), ident);
}

TPmCustomDescriptor* TPmDynamicSQLIterator::CreateItemByName(const String& ident) {
  return OpenCreatedForReading(inherited::CreateItemByName(ident), ident);
}

void TPmDynamicSQLIterator::LoadNames() { LoadSubKeyNames(); }

// Creates the subkey under the packed GUID and opens its descriptor for writing; nil when NewItem
// gives none.
TPmDynamicSQLDescriptor* TPmDynamicSQLIterator::NewSQL(const TGUID& guid) {
  auto* descriptor = static_cast<TPmDynamicSQLDescriptor*>(NewItem(ZOZGuid::Pack(guid)));
  if (descriptor) descriptor->Open(guid, toWriteOnly);
  return descriptor;
}

bool TPmDynamicSQLIterator::DeleteSQL(const TGUID& guid) { return DeleteOpenedItem(this, guid); }

// ---------------------------------------------------------------- program points

void TPmCustomProgPointDescriptor::ClearData() {
  inherited::ClearData();
  fName.clear();
}

void TPmCustomProgPointDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  fName = reader->ReadString();
}

void TPmCustomProgPointDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(fName);
}

void TPmRepGroupDescriptor::ClearData() {
  inherited::ClearData();
  fSiteID = TGUID{};
}

void TPmRepGroupDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  // Streams below version 4 have no site; the null GUID then replaces whatever the object held
  // before.
  fSiteID = fReadVersion >= 4 ? ReadGuidBytes(reader) : TGUID{};
}

void TPmRepGroupDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  WriteGuidBytes(writer, fSiteID);
}

bool TPmCustomProgPointRelationDescriptor::Open(const TGUID& master, const TGUID& id, TPmTypeOpen typeOpen) {
  // The master has to be set first, because GetDescriptorKey builds the registry path from it, and
  // the one-argument overload gets only the relation's own GUID.
  fMaster = master;
  return Open(id, typeOpen);
}

bool TPmCustomProgPointRelationDescriptor::Delete(const TGUID& master, const TGUID& id) {
  fMaster = master;
  return Delete(id);
}

// Relations lie one level below their program point: the relations root, a backslash and the
// packed master GUID. The relations iterator builds its key in the same way, and the two must
// agree.
String TPmCustomProgPointRelationDescriptor::GetDescriptorKey() {
  return uCoreFunc::IncludeBackslash(GetRelationsRoot()) + ZOZGuid::Pack(fMaster);
}

TPmProgPointIterator::TPmProgPointIterator(const IPtr<IPmApplicationContext>& appContext)
    : TPmCustomDescriptorIterator(appContext, DescriptorClassOf<TPmProgPointDescriptor>(),
                                  TPmProgPointDescriptor::Key) {}

TPmCustomDescriptor* TPmProgPointIterator::DoItemByName(const String& ident) {
  return OpenForReading(inherited::DoItemByName(ident), ident);
}

TPmCustomDescriptor* TPmProgPointIterator::CreateItemByName(const String& ident) {
  return OpenCreatedForReading(inherited::CreateItemByName(ident), ident);
}

void TPmProgPointIterator::LoadNames() { LoadSubKeyNames(); }

TPmProgPointDescriptor* TPmProgPointIterator::NewProgPoint(const TGUID& guid) {
  // The probe must come before NewItem: a refusal raised only at the Open below would leave an
  // empty subkey behind.
  RefuseForeignWriter(New<TPmProgPointDescriptor>(AppContext()),
                      [&](TPmProgPointDescriptor* probe) { probe->Open(guid, toWriteOnly); });
  auto* descriptor = static_cast<TPmProgPointDescriptor*>(NewItem(ZOZGuid::Pack(guid)));
  if (descriptor) descriptor->Open(guid, toWriteOnly);
  return descriptor;
}

bool TPmProgPointIterator::DeleteProgPoint(const TGUID& guid) { return DeleteOpenedItem(this, guid); }

// The class reference stays empty, since the derived iterator supplies its descriptors through
// DoCreateDescriptor. relationsRoot must be the root its descriptors return from GetRelationsRoot,
// else items would be listed in one place and opened in another.
TPmCustomProgPointRelationsIterator::TPmCustomProgPointRelationsIterator(
    const IPtr<IPmApplicationContext>& appContext, const TGUID& master, const String& relationsRoot)
    : TPmCustomDescriptorIterator(appContext, TPmDescriptorClass{},
                                  uCoreFunc::IncludeBackslash(relationsRoot) + ZOZGuid::Pack(master)),
      fMaster(master) {}

namespace {
TPmCustomDescriptor* OpenRelationForReading(TPmCustomDescriptor* descriptor, const TGUID& master,
                                            const String& ident) {
  // A relation needs the master's GUID as well as its own, so the plain OpenForReading will not do
  // here.
  if (descriptor)
    static_cast<TPmCustomProgPointRelationDescriptor*>(descriptor)->Open(master, ZOZGuid::Unpack(ident), toReadOnly);
  return descriptor;
}
}  // namespace

TPmCustomDescriptor* TPmCustomProgPointRelationsIterator::DoItemByName(const String& ident) {
  return OpenRelationForReading(inherited::DoItemByName(ident), fMaster, ident);
}

TPmCustomDescriptor* TPmCustomProgPointRelationsIterator::CreateItemByName(const String& ident) {
  // Held until the open has succeeded, so a raising Open does not leak the descriptor.
  TOwned<TPmCustomDescriptor> descriptor(inherited::CreateItemByName(ident));
  OpenRelationForReading(descriptor.get(), fMaster, ident);
  return descriptor.release();
}

void TPmCustomProgPointRelationsIterator::LoadNames() { LoadSubKeyNames(); }

TPmCustomProgPointRelationDescriptor* TPmCustomProgPointRelationsIterator::NewRelation(const TGUID& guid) {
  // The probe comes from DoCreateDescriptor, so it has the concrete relation class of the derived
  // iterator; it may be nil, hence the test.
  RefuseForeignWriter(DoCreateDescriptor(), [&](TPmCustomDescriptor* probe) {
    if (probe) static_cast<TPmCustomProgPointRelationDescriptor*>(probe)->Open(fMaster, guid, toWriteOnly);
  });
  auto* descriptor = static_cast<TPmCustomProgPointRelationDescriptor*>(NewItem(ZOZGuid::Pack(guid)));
  if (descriptor) descriptor->Open(fMaster, guid, toWriteOnly);
  return descriptor;
}

// Compares the listed names, so unlike DeleteOpenedItem it opens no relation. The names are
// unpacked and compared as GUIDs, and the deletion uses the name just as it is stored. False when
// no name matches.
bool TPmCustomProgPointRelationsIterator::DeleteRelation(const TGUID& guid) {
  TStrings* names = Names();
  for (Integer i = 0; i < names->Count(); ++i)
    if (ZOZGuid::Compare(ZOZGuid::Unpack(names->Strings(i)), guid)) return DeleteItem(names->Strings(i));
  return false;
}

TPmCustomDescriptor* TPmProgPointRelationsIterator::DoCreateDescriptor() {
  return New<TPmProgPointRelationDescriptor>(AppContext());
}

// ---------------------------------------------------------------- CFxDynSql

namespace {
// Both lists are assigned or neither; the lock guards them and the loader.
struct TProgPointLists {
  std::mutex Lock;
  CFxDynSql::TStringsPtr ProgPoints;
  CFxDynSql::TStringsPtr DynSources;
  CFxDynSql::TLoadProgPoints Loader = nullptr;
};

TProgPointLists& ProgPointLists() {
  // A function-local static is built on first use, and C++ makes that initialization thread-safe,
  // so the lock exists before anyone can take it.
  static TProgPointLists lists;
  return lists;
}

// The data of text's entry; fallback when there is none.
String DataOf(const CFxDynSql::TStringsPtr& list, const String& text, const String& fallback) {
  // The entries are keyed by packed GUIDs, so text must have the form that ZOZGuid::Pack gives.
  const Integer index = list->IndexOf(text);
  return index >= 0 ? list->GetDataValue(index) : fallback;
}
}  // namespace

// Runs f on both lists under the lock, loading them first if needed. The mutex is not recursive,
// so neither f nor the loader may call a CFxDynSql method that takes the lock again, such as
// GetProgPointName or SetLoadProgPoints.
template <class F>
auto CFxDynSql::WithProgPoints(const IPtr<IPmApplicationContext>& appContext, F f) {
  TProgPointLists& lists = ProgPointLists();
  std::lock_guard<std::mutex> guard(lists.Lock);
  // One list stands for both, as they are set and dropped together; the assertion catches a state
  // in which they are not.
  if (!lists.ProgPoints) {
    PM_ASSERT(!lists.DynSources, u"Program-point lists assigned apart");
    lists.ProgPoints = CFxCollectionsFactory<String>::NewStrings();
    lists.DynSources = CFxCollectionsFactory<String>::NewStrings();
    // A half list would answer every later query wrongly; the next query loads again.
    TScopeExit dropHalf([&] {
      // This still runs under the lock, because dropHalf goes out of scope before guard does.
      // After a successful load Dismiss turns it off.
      lists.ProgPoints = nullptr;
      lists.DynSources = nullptr;
    });
    (lists.Loader ? lists.Loader : &CFxDynSql::LoadProgPoints)(appContext, lists.ProgPoints, lists.DynSources);
    dropHalf.Dismiss();
  }
  // The plain auto return type drops references, so the caller gets a value made while the lock is
  // held.
  return f(lists);
}

String CFxDynSql::GetProgPointName(const IPtr<IPmApplicationContext>& appContext, const TGUID& progPoint) {
  return GetProgPointName(appContext, ZOZGuid::Pack(progPoint));
}

// An unknown program point gives the empty string, just like one stored without a name.
String CFxDynSql::GetProgPointName(const IPtr<IPmApplicationContext>& appContext, const String& progPoint) {
  return WithProgPoints(appContext, [&](TProgPointLists& lists) { return DataOf(lists.ProgPoints, progPoint, {}); });
}

String CFxDynSql::GetProgPointForDynSource(const IPtr<IPmApplicationContext>& appContext, const TGUID& dynSource) {
  return GetProgPointForDynSource(appContext, ZOZGuid::Pack(dynSource));
}

// Returns the packed GUID of the program point the source belongs to. A source without a relation
// gives the packed null GUID, not an empty string, so the result can still be unpacked.
String CFxDynSql::GetProgPointForDynSource(const IPtr<IPmApplicationContext>& appContext, const String& dynSource) {
  return WithProgPoints(appContext, [&](TProgPointLists& lists) {
    return DataOf(lists.DynSources, dynSource, ZOZGuid::NullPacked());
  });
}

void CFxDynSql::FillProgPointGuids(const IPtr<IPmApplicationContext>& appContext, const TStringsPtr& guids) {
  // Cleared before the lists are loaded, so a load that raises leaves the caller with an empty
  // list instead of old entries.
  guids->Clear();
  WithProgPoints(appContext, [&](TProgPointLists& lists) {
    // The caller's list is filled under the lock, so the shared list is not handed out for use
    // without it.
    guids->Assign(lists.ProgPoints);
    return true;
  });
}

// Drops both lists, and the next query loads them anew; this is how changed program points become
// visible to the queries. A loader set by SetLoadProgPoints stays in force.
void CFxDynSql::FreeProgPoints() {
  TProgPointLists& lists = ProgPointLists();
  std::lock_guard<std::mutex> guard(lists.Lock);
  lists.ProgPoints = nullptr;
  lists.DynSources = nullptr;
}

// Opens the descriptor on each call; the cached lists hold names of program points only, not of
// dynamic sources.
String CFxDynSql::GetDynSourceName(const IPtr<IPmApplicationContext>& appContext, const TGUID& dynSource) {
  TOwned<TPmDynamicSQLDescriptor> descriptor(New<TPmDynamicSQLDescriptor>(appContext));
  descriptor->Open(dynSource, toReadOnly);
  return descriptor->Name();
}

bool CFxDynSql::ExistConditionByName(const String& conditionName, const TGUID& dynSource) {
  // With no context parameter, this method works on the global application context. The name is
  // compared with the condition's ID, not with its caption.
  TOwned<TPmDynamicSQLDescriptor> descriptor(New<TPmDynamicSQLDescriptor>(GetGlobalApplicationContext()));
  descriptor->Open(dynSource, toReadOnly);
  return descriptor->GetCondition(conditionName) != nullptr;
}

// Fills progPoints with packed GUID and name, and dynSources with the packed GUID of each relation
// and that of its program point. WithProgPoints calls it under the lock, so it must not use the
// locking queries.
void CFxDynSql::LoadProgPoints(const IPtr<IPmApplicationContext>& appContext, const TStringsPtr& progPoints,
                               const TStringsPtr& dynSources) {
  PM_ASSERT(progPoints && dynSources, u"Program-point lists not assigned");
  progPoints->Clear();
  dynSources->Clear();
  TOwned<TPmProgPointIterator> points(New<TPmProgPointIterator>(appContext));
  for (Integer i = 0; i < points->Count(); ++i) {
    auto* point = static_cast<TPmProgPointDescriptor*>(points->Items(i));
    // Nil when another writer removed the subkey after the listing.
    if (!point) continue;
    const String packed = ZOZGuid::Pack(point->GuidID());
    progPoints->AddData(packed, point->Name());
    // Each program point has its own relations key, so it takes an iterator of its own. A source
    // related to several points gets one entry for each.
    TOwned<TPmProgPointRelationsIterator> relations(New<TPmProgPointRelationsIterator>(appContext, point->GuidID()));
    for (Integer j = 0; j < relations->Count(); ++j)
      if (auto* relation = static_cast<TPmProgPointRelationDescriptor*>(relations->Items(j)))
        dynSources->AddData(ZOZGuid::Pack(relation->GuidID()), packed);
  }
  // Sorting waits until all entries are in, so they can be added in any order and the later
  // lookups by GUID work on sorted lists.
  progPoints->SetSorted(true);
  dynSources->SetSorted(true);
}

// Returns the loader that was set before, so a caller can put it back. Nil selects LoadProgPoints
// again. Lists already loaded stay, so call FreeProgPoints as well for the new loader to take
// effect.
CFxDynSql::TLoadProgPoints CFxDynSql::SetLoadProgPoints(TLoadProgPoints loader) {
  TProgPointLists& lists = ProgPointLists();
  std::lock_guard<std::mutex> guard(lists.Lock);
  return std::exchange(lists.Loader, loader);
}

// ---------------------------------------------------------------- unit

void InitializeDynamicSQLDescriptors() {
  // Only the descriptors that are stored on their own are registered. Fields, aliases, data sets,
  // conditions and keys get no entry, because TPmDynamicSQLDescriptor writes them inline.
  RegisterPersistentClass(TPmDynamicSQLDescriptor::PersistentClassId, TPmDynamicSQLDescriptor::StaticClass());
  RegisterPersistentClass(TPmTemplateDescriptor::PersistentClassId, TPmTemplateDescriptor::StaticClass());
  RegisterPersistentClass(TPmBOFieldInfoDescriptor::PersistentClassId, TPmBOFieldInfoDescriptor::StaticClass());
  RegisterPersistentClass(TPmProgPointDescriptor::PersistentClassId, TPmProgPointDescriptor::StaticClass());
  RegisterPersistentClass(TPmRepGroupDescriptor::PersistentClassId, TPmRepGroupDescriptor::StaticClass());
  RegisterPersistentClass(TPmProgPointRelationDescriptor::PersistentClassId,
                          TPmProgPointRelationDescriptor::StaticClass());
  RegisterPersistentClass(TPmRepGroupRelationDescriptor::PersistentClassId,
                          TPmRepGroupRelationDescriptor::StaticClass());
}

// Releases the lists here instead of leaving them to the destruction of the static at program
// exit; the class registrations are not undone.
void FinalizeDynamicSQLDescriptors() { CFxDynSql::FreeProgPoints(); }
