/*
 * Sorts a data set in one of two ways: by the business key of a single field, which the inherited
 * sorter does, or by marking order links of the dynamic SQL. DoSortData picks the way and records
 * it in the dynamic SQL's sorted-by-key flag, which GetCurrentSortingCrate and DoAfterSort read
 * back later. The sorter adds no fields of its own; it reaches the dynamic SQL through its data
 * set and that one's factory at each call.
 */
#include "dynsqldata/uDynamicSQLDataSetCompact.h"

#include <vector>

#include "datasets/uNRLDataSetSorter.h"
#include "dynsql/iZOZDataSetSorter.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmDynSQLCompactDataSet)
PM_CLASS_IMPL(TPmDynSQLCompactDataSet::TPmSorter)

namespace {
const Char* const MainDataSetName = u"MAIN";
}  // namespace

IPtr<IPmDynamicSQL> TPmDynSQLCompactDataSet::DynSQL() {
  if (!fDatasetFactory) throw EAssertionFailed(u"a dynamic SQL compact data set without its factory (uDynamicSQLDataSetCompact)");
  return fDatasetFactory->DynSQL();
}

IPtr<INRLSorter> TPmDynSQLCompactDataSet::CreateSorter() {
  return IPtr<INRLSorter>(static_cast<INRLSorter*>(New<TPmSorter>(this)));
}

// --- The sorter ---

TPmDynSQLCompactDataSet* TPmDynSQLCompactDataSet::TPmSorter::DataSet() {
  // The cast also gives null for a null pointer, so a sorter without a data set raises the same
  // EInvalidCast.
  auto* ds = dynamic_cast<TPmDynSQLCompactDataSet*>(ServicedDataSet());
  if (!ds) throw EInvalidCast(u"Invalid class typecast");
  return ds;
}

bool TPmDynSQLCompactDataSet::TPmSorter::CanSortByObjectKey(const IPtr<IPmDynamicSQL>& ADynSQL,
                                                            const String& AFieldName) {
  return ADynSQL->SupportsObjectKeySorting() && HasKeyForField(AFieldName);
}

bool TPmDynSQLCompactDataSet::TPmSorter::FieldMatchesOrder(const String& AFieldName, const String& AOrderID) {
  // A field with a pair in the mappings matches its mapped key only.
  if (TStrings* mappings = DataSet()->Mappings()) {
    const Integer i = mappings->IndexOfName(AFieldName);
    if (i >= 0) return CFxString::AnsiSame(mappings->ValueFromIndex(i), AOrderID);
  }
  return CNRLSorterLegacy::CompareField(AFieldName, AOrderID);
}

IPtr<IPmOrderLink> TPmDynSQLCompactDataSet::TPmSorter::OrderLinkOf(const IPtr<IPmDynamicSQL>& ADynSQL,
                                                                   const String& AFieldName) {
  const Integer count = ADynSQL->GetOrderCount();
  // The first link that matches wins, so the order of the links decides between several matches.
  for (Integer i = 0; i < count; ++i) {
    IPtr<IPmOrderLink> link = ADynSQL->GetOrders(i);
    if (FieldMatchesOrder(AFieldName, link->GetID())) return link;
  }
  return nullptr;
}

void TPmDynSQLCompactDataSet::TPmSorter::ResetOrderLinks(const IPtr<IPmDynamicSQL>& ADynSQL) {
  const Integer count = ADynSQL->GetOrderCount();
  for (Integer i = 0; i < count; ++i) {
    IPtr<IPmOrderLink> link = ADynSQL->GetOrders(i);
    // GetCurrentSortingCrate skips links of kind okNone, so a sort field name left in the link is
    // not reported.
    link->SetUsedKind(okNone);
    link->SetOrder(-1);
  }
}

bool TPmDynSQLCompactDataSet::TPmSorter::DoSortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) {
  IPtr<IPmDynamicSQL> dyn = DataSet()->DynSQL();
  if (!dyn) return false;
  const bool byKey = dyn->GetSortedByObjectKey() || dyn->GetPreferSortedByObjectKey();
  // Only a single field can go by key; two fields take the order links even when keys are
  // preferred.
  if (byKey && ADataCrate->GetCount() == 1 && CanSortByObjectKey(dyn, ADataCrate->GetItems(0)->GetName())) {
    dyn->SetSortedbyObjectKey(true);
    const bool sorted = inherited::DoSortData(ADataCrate);
    // Links marked by an earlier sort are cleared, whatever the inherited sort answered.
    ResetOrderLinks(dyn);
    return sorted;
  }
  // Every field's link is found before anything changes, so that a refused sort leaves
  // the query as it was.
  std::vector<IPtr<IPmOrderLink>> links;
  for (Integer i = 0; i < ADataCrate->GetCount(); ++i) {
    IPtr<IPmOrderLink> link = OrderLinkOf(dyn, ADataCrate->GetItems(i)->GetName());
    if (!link) return false;
    links.push_back(link);
  }
  dyn->SetSortedbyObjectKey(false);
  // A link used by the last sort but not by this one would otherwise still count as used.
  ResetOrderLinks(dyn);
  for (Integer i = 0; i < ADataCrate->GetCount(); ++i) {
    IPtr<INRLFldSortProps> item = ADataCrate->GetItems(i);
    TPmOrderKind kind;
    switch (item->GetSortingType()) {
      case dssAscending: kind = okAscending; break;
      case dssDescending: kind = okDescending; break;
      default: throw EAssertionFailed(u"a sorting type without an order kind (uDynamicSQLDataSetCompact)");
    }
    // The links run parallel to the crate: for field A ascending and field B descending, A's link
    // gets okAscending and order 0, B's link okDescending and order 1.
    const IPtr<IPmOrderLink>& link = links[static_cast<size_t>(i)];
    link->SetUsedKind(kind);
    link->SetOrder(i);
    // Keeps the field's own name, which can differ from the link's ID when a mapping joined them;
    // GetCurrentSortingCrate reports this name.
    link->SetTemporarySortFieldName(item->GetName());
  }
  // The rows follow when the dynamic SQL runs its query again.
  return true;
}

bool TPmDynSQLCompactDataSet::TPmSorter::DoCanSortField(const String& AFieldName) {
  IPtr<IPmDynamicSQL> dyn = DataSet()->DynSQL();
  if (!dyn) return false;
  if (CanSortByObjectKey(dyn, AFieldName) && inherited::DoCanSortField(AFieldName)) return true;
  return OrderLinkOf(dyn, AFieldName) != nullptr;
}

void TPmDynSQLCompactDataSet::TPmSorter::DoAfterSort() {
  TPmDynSQLCompactDataSet* ds = DataSet();
  IPtr<IPmDynamicSQL> dyn = ds->DynSQL();
  // Only a sort by key has a key name to pass on, taken from the first sorting item; the count
  // test guards the read of item 0.
  if (dyn && dyn->GetSortedByObjectKey() && GetSortingItemsCount() > 0)
    dyn->SetSortObjectKeyName(GetKeyNameForField(GetSortingItems(0)->GetName()));
  if (ds->OnAfterSort) ds->OnAfterSort(this);
}

bool TPmDynSQLCompactDataSet::TPmSorter::DoAcceptKey(const TPmBusinessKeyDescRecord& AKey) {
  IPtr<IPmDynamicSQL> dyn = DataSet()->DynSQL();
  if (!dyn) return false;
  TPmCustomDataSet* main = dyn->DataSetByName(MainDataSetName);
  // Without a main data set, or with another kind of descriptor behind it, desc is null and the
  // key is refused.
  auto* desc = main ? dynamic_cast<TPmDynamicSQLDatasetDesc*>(main->DataPointer()) : nullptr;
  const bool inMain = desc && desc->FieldByName(AKey.GetName());
  return AKey.Has(kfForSearch) && inMain;
}

IPtr<INRLFieldsSortCrate> TPmDynSQLCompactDataSet::TPmSorter::GetCurrentSortingCrate() {
  IPtr<IPmDynamicSQL> dyn = DataSet()->DynSQL();
  if (!dyn) return NewFieldsSortCrate();
  if (dyn->GetSortedByObjectKey()) return inherited::GetCurrentSortingCrate();
  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  const Integer count = dyn->GetOrderCount();
  for (Integer i = 0; i < count; ++i) {
    IPtr<IPmOrderLink> link = dyn->GetOrders(i);
    const TPmOrderKind kind = link->GetUsedKind();
    if (kind == okNone) continue;
    String name = link->GetTemporarySortFieldName();
    // A used link without a stored field name is reported by its ID.
    if (name.empty()) name = link->GetID();
    crate->Add(name, kind == okAscending ? dssAscending : dssDescending, String());
  }
  return crate;
}
