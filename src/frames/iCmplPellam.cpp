/*
 * Looks up the context or object space for visual components, and loads and saves a user's two
 * list display flags. A look-up asks the event first, then the given components in order; each one
 * is searched through its owner, its data set and its chain of parents. The flags are stored
 * together in the company cache reached through the object space, under a key that holds the
 * user's ID.
 */
#include "frames/iCmplPellam.h"

#include <memory>

#include "backend/iObjectSpaces.h"
#include "persistence/uParams.h"
#include "sys/data/DataSource.h"
#include "sys/system/Format.h"
#include "sys/vcl/ctl/Controls.h"

namespace {
// The data set of a data source, nil for other components.
TObject* DataSetOfDataSource(TComponent* AComponent) {
  auto* source = dynamic_cast<TDataSource*>(AComponent);
  return source ? source->DataSet() : nullptr;
}

// The member names carry the two characters "%s" as stored; only the sub key is formatted.
const Char* const kShowFirstDisplayName = u"%s/ShowFirstDisplayName";
const Char* const kSortObjectField = u"%s/SortObjectField";

IPtr<IPmCompanyCache> CompanyCacheOf(const IPtr<IPmObjectSpace>& AObjectSpace, String& ASubKey) {
  IPtr<IPmCompanyCache> cache = AsIntf<IPmCompanyCache>(AObjectSpace);
  // One key per user holds both flags: a user ID of 42 gives "42/ShowFirstDisplayName".
  ASubKey = Format(kShowFirstDisplayName, {GetCurrentUserID(AObjectSpace)});
  return cache;
}
}  // namespace

IPtr<IPmContext> CFxCmplPellam::ContextOf(TObject* AComponent) {
  IPtr<IPmContextualObject> contextual;
  if (!Supports(AComponent, contextual)) return nullptr;
  return contextual->GetContext();
}

IPtr<IPmContext> CFxCmplPellam::FindContextOf(TComponent* AComponent) {
  if (!AComponent) return nullptr;
  // The nearest source wins: the component, its owner, the data set behind a data source, and then
  // the same search from the control's parent. The recursion ends at a control without a parent,
  // and a component that is no control has no parent to try.
  if (IPtr<IPmContext> c = ContextOf(AComponent)) return c;
  if (IPtr<IPmContext> c = ContextOf(AComponent->Owner())) return c;
  if (TObject* dataSet = DataSetOfDataSource(AComponent)) {
    if (IPtr<IPmContext> c = ContextOf(dataSet)) return c;
  }
  if (auto* control = dynamic_cast<TControl*>(AComponent)) return FindContextOf(control->Parent());
  return nullptr;
}

IPtr<IPmContext> CFxCmplPellam::FindContext(const TPmOnGetContextEvent& AEvent,
                                            std::span<TComponent* const> AComponents) {
  IPtr<IPmContext> result;
  // An event that returns nil does not end the search; the components are tried next.
  if (AEvent) result = AEvent(nullptr);
  for (size_t i = 0; !result && i < AComponents.size(); ++i) result = FindContextOf(AComponents[i]);
  return result;
}

IPtr<IPmObjectSpace> CFxCmplPellam::FindObjectSpace(const TPmOnGetObjectSpaceEvent& AEvent,
                                                    std::span<TComponent* const> AComponents) {
  IPtr<IPmObjectSpace> result;
  if (AEvent) result = AEvent(nullptr);
  if (result) return result;
  for (TComponent* component : AComponents) {
    if (IPtr<IPmContext> context = FindContextOf(component)) return context->GetObjectSpace();
  }
  return nullptr;
}

bool CFxCmplPellam::IsControlOnSiteForm(TControl* AControl) {
  // Tests the owner at each level on the way up. The walk stops at the first control lacking a
  // parent or an owner, so the owner of a top-level control is not tested.
  for (TControl* c = AControl; c && c->Parent() && c->Owner(); c = c->Parent()) {
    if (Supports(static_cast<TObject*>(c->Owner()), IPmSiteForm::IID)) return true;
  }
  return false;
}

void CFxCmplPellam::LoadDefaultValueOfSorting(const IPtr<IPmObjectSpace>& AObjectSpace, bool& AShowFirstDisplayName,
                                              bool& ASorted) {
  if (!AObjectSpace) return;
  String subKey;
  IPtr<IPmCompanyCache> cache = CompanyCacheOf(AObjectSpace, subKey);
  TOwned<TPmParameters> params(New<TPmParameters>());
  cache->LoadPropertiesForCompany(subKey, params.get());
  // No members at all means nothing was saved for this user, which differs from a partly filled
  // store: one with only the sort flag set to True gives False and True.
  if (params->Count() == 0) {
    AShowFirstDisplayName = true;
    ASorted = false;
  } else {
    // A member the store lacks reads as False.
    AShowFirstDisplayName = params->ParamAsBoolean(kShowFirstDisplayName, false);
    ASorted = params->ParamAsBoolean(kSortObjectField, false);
  }
}

void CFxCmplPellam::SaveDefaultValueOfSorting(const IPtr<IPmObjectSpace>& AObjectSpace, bool AShowFirstDisplayName,
                                              bool ASorted) {
  if (!AObjectSpace) return;
  String subKey;
  IPtr<IPmCompanyCache> cache = CompanyCacheOf(AObjectSpace, subKey);
  TOwned<TPmParameters> params(New<TPmParameters>());
  // Both flags are written even when False, so a later load finds members and does not fall back
  // to the defaults for an empty store.
  params->NewFromDataType(dtBoolean, kShowFirstDisplayName)->SetAsBoolean(AShowFirstDisplayName);
  params->NewFromDataType(dtBoolean, kSortObjectField)->SetAsBoolean(ASorted);
  cache->SavePropertiesForCompany(subKey, params.get());
}
