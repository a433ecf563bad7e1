#include "dynsql/uDynamicSQLDescriptors.h"

#include <vector>

#include "dynsql/uSql.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uClasses.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uZOZStringList.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmCustomDynamicDescriptor)
PM_CLASS_IMPL(TPmDynamicSQLFieldDesc)
PM_CLASS_IMPL(TPmDynamicSQLAliasDesc)
PM_CLASS_IMPL(TPmDynamicSQLDatasetDesc)
PM_CLASS_IMPL(TPmDynamicSQLConditionKindParamDesc)
PM_CLASS_IMPL(TPmDynamicSQLConditionDesc)
PM_CLASS_IMPL(TPmDynamicSQLKeyDesc)
PM_CLASS_IMPL(TPmDynamicSQLDescriptor)

namespace {
constexpr Integer kIdLength = 8;

// Frees the items of a list that does not own them, each time the first one.
template <class T>
void FreeItems(IPmList<T*>* list) {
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
  if (id) item->*id = ZOZString::Random(kIdLength);
  list->Add(item);
  return item;
}

// The first item for which match holds; nil when none.
template <class T, class F>
T* FindItem(IPmList<T*>* list, F match) {
  for (Integer i = 0; i < list->GetCount(); ++i)
    if (T* item = list->GetItem(i); match(item)) return item;
  return nullptr;
}

// Removes a part of this owner from its list and frees it; another owner's part stays.
template <class T>
Integer RemoveAndFree(IPmList<T*>* list, T* item) {
  const Integer index = list->Remove(item);
  PM_ASSERT(index >= 0, u"Not a part of this owner");
  FreeObj(item);
  return index;
}
}  // namespace

// ---------------------------------------------------------------- legislatives

const char16_t* const LegislativeCodes[3] = {u"CZ", u"SK", u"CH"};

CFxLocalization::TKindSet StrToLegislatives(const String& text) {
  constexpr CFxLocalization::TKindSet kAll = 0b111;
  if (text.empty()) return kAll;
  CFxLocalization::TKindSet kinds = 0;
  Integer pos = 1;
  for (String piece = uCoreFunc::NextPart(text, u",", pos); !piece.empty(); piece = uCoreFunc::NextPart(text, u",", pos)) {
    const Integer kind = ZOZSystem::AnsiIndexText(piece, {LegislativeCodes[0], LegislativeCodes[1], LegislativeCodes[2]});
    PM_ASSERT(kind >= 0, u"Unknown legislative code");
    kinds |= 1u << kind;
  }
  return kinds;
}

String LegislativesToStr(CFxLocalization::TKindSet kinds) {
  String text;
  if ((kinds & 0b111) == 0b111) return text;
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

// ---------------------------------------------------------------- aliases

TPmSQLJoinBindingResult TPmDynamicSQLAliasDesc::SQLJoinBinding() {
  TryMakeSQLJoinBinding();
  return fSQLJoinBinding;
}

void TPmDynamicSQLAliasDesc::TryMakeSQLJoinBinding() {
  if (fTryMakeMater) return;
  if (ZOZString::IsBlank(JoinSQL)) {
    fTryMakeMater = true;
    return;
  }
  IPtr<IPmSQLJoin> join = New<TPmSQLJoin>();
  fTryMakeMater = join->FindParentBinding(JoinSQL, fSQLJoinBinding);
}

// ---------------------------------------------------------------- data sets

TPmDynamicSQLDatasetDesc::TPmDynamicSQLDatasetDesc()
    : fFields(CFxCollectionsFactory<TPmDynamicSQLFieldDesc*>::NewList()),
      fAliases(CFxCollectionsFactory<TPmDynamicSQLAliasDesc*>::NewList()) {}

TPmDynamicSQLDatasetDesc::~TPmDynamicSQLDatasetDesc() {
  FreeItems(fFields.get());
  FreeItems(fAliases.get());
}

TPmDynamicSQLFieldDesc* TPmDynamicSQLDatasetDesc::NewField() {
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

bool TPmDynamicSQLDatasetDesc::MatchingJoinWhereMarks() {
  constexpr Byte kWhere = 1, kJoin = 2;
  IPtr<IPmSqlTokenizer> tokenizer = TPmSqlTokenizer::New(SQL);
  Integer depth = 0;
  std::vector<Byte> froms;  // one entry of flags per top-level FROM
  for (; !tokenizer->Eof(); tokenizer->Next()) {
    IPtr<IPmTokenizerToken<TPmSqlToken>> token = tokenizer->GetCurrent();
    switch (token->GetToken()) {
      case nstFrom:
        if (depth == 0) froms.push_back(0);
        break;
      case nstLeftParen: ++depth; break;
      case nstRightParen: --depth; break;
      case nstReplacement2:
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
  for (Byte flags : froms)
    if (flags != (kWhere | kJoin)) return false;
  return true;
}

String TPmDynamicSQLDatasetDesc::MasterFields() {
  auto isNameChar = [](Char c) { return c == u'$' || c == u'_' || IsDigit(c) || IsAsciiLetter(c); };
  String result;
  String work = SQL;
  for (Integer colon = Pos(u":", work); colon > 0; colon = Pos(u":", work)) {
    work.erase(0, static_cast<size_t>(colon));
    size_t n = 0;
    while (n < work.size() && isNameChar(work[n])) ++n;
    const String name = work.substr(0, n);
    if (!result.empty()) result += u",";
    // The separator is already there, so a repeated or empty name leaves an empty entry.
    const Integer at = Pos(name + u",", result);
    if (at == 0 || (at != 1 && result[static_cast<size_t>(at) - 2] != u',')) result += name;
    work.erase(0, std::min(work.size(), n + 1));
  }
  return result;
}

// ---------------------------------------------------------------- conditions

TPmDynamicSQLConditionKindParamDesc::TPmDynamicSQLConditionKindParamDesc(TPmDynSQLConditionKind kind)
    : fSQL(uClasses::NewStringList()), fKind(kind) {}

TPmDynamicSQLConditionKindParamDesc::~TPmDynamicSQLConditionKindParamDesc() { FreeObj(fSQL); }

void TPmDynamicSQLConditionKindParamDesc::SetSQL(TStrings* value) { fSQL->Assign(value); }

TPmDynamicSQLConditionDesc::TPmDynamicSQLConditionDesc()
    : fKindParams(CFxObjectCollectionsFactory<TPmDynamicSQLConditionKindParamDesc*>::NewObjectList(true)),
      fParams(uClasses::NewStringList()),
      fDescription(uClasses::NewStringList()) {}

TPmDynamicSQLConditionDesc::~TPmDynamicSQLConditionDesc() {
  FreeObj(fParams);
  FreeObj(fDescription);
  fKindParams->Clear();
}

void TPmDynamicSQLConditionDesc::SetParams(TStrings* value) { fParams->Assign(value); }
void TPmDynamicSQLConditionDesc::SetDescription(TStrings* value) { fDescription->Assign(value); }

TPmDynamicSQLConditionKindParamDesc* TPmDynamicSQLConditionDesc::GetKindParams(TPmDynSQLConditionKind kind) {
  return FindItem<TPmDynamicSQLConditionKindParamDesc>(fKindParams.get(),
                                                      [kind](auto* p) { return p->Kind() == kind; });
}

TPmDynamicSQLConditionKindParamDesc* TPmDynamicSQLConditionDesc::NewKindParams(TPmDynSQLConditionKind kind) {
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

TPmDynamicSQLDescriptor::~TPmDynamicSQLDescriptor() { TPmDynamicSQLDescriptor::ClearData(); }

void TPmDynamicSQLDescriptor::ClearData() {
  inherited::ClearData();
  FreeItems(fConditions.get());
  FreeItems<TPmDynamicSQLDatasetDesc>(fDataSets.get());
  FreeItems(fKeys.get());
}

TPmDynamicSQLDatasetDesc* TPmDynamicSQLDescriptor::NewDataSet() {
  return AddNew<TPmDynamicSQLDatasetDesc>(fDataSets.get(), &TPmDynamicSQLDatasetDesc::Name);
}

TPmDynamicSQLConditionDesc* TPmDynamicSQLDescriptor::NewCondition() {
  return AddNew<TPmDynamicSQLConditionDesc>(fConditions.get(), &TPmDynamicSQLConditionDesc::ID);
}

TPmDynamicSQLKeyDesc* TPmDynamicSQLDescriptor::NewKey() {
  return AddNew<TPmDynamicSQLKeyDesc>(fKeys.get(), &TPmDynamicSQLKeyDesc::ID);
}

void TPmDynamicSQLDescriptor::DeleteDataSet(TPmDynamicSQLDatasetDesc* dataSet) {
  const Integer index = RemoveAndFree<TPmDynamicSQLDatasetDesc>(fDataSets.get(), dataSet);
  fDataSets->Pack();
  auto renumber = [index](Integer& ds) {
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

TPmDynamicSQLKeyDesc* TPmDynamicSQLDescriptor::GetKey(const String& name, Integer dataSet) {
  // Keys alone compare with letter case, and on their data set.
  return FindItem(fKeys.get(), [&](TPmDynamicSQLKeyDesc* k) { return k->ID == name && k->DataSet == dataSet; });
}
