/*
 * Saves and loads the edits' packed properties through one shared walk over the controls. Both
 * directions build the names in the same way, so a stored member is found again only while the
 * control names and the prefix stay the same.
 */
#include "editors/uPmRollComboEditsProperties.h"

#include <functional>

#include "persistence/uParams.h"
#include "runtime/uCoreFunc.h"
#include "sys/vcl/ctl/Controls.h"

namespace {
// Depth first in child order; the children's prefix adds the parent's name.
void Walk(TControl* AControl, const String& APrefix,
          const std::function<void(IPmRollComboEditExtraProperties*, const String&)>& AVisit) {
  IPtr<IPmRollComboEditExtraProperties> edit;
  if (Supports(static_cast<TObject*>(AControl), edit)) {
    // The prefix "Form1" and the edit "edName" give "Form1\edName".
    AVisit(edit.get(), uCoreFunc::AddBackslash(APrefix) + AControl->Name());
    // An edit is a leaf here: its own child controls are not searched.
    return;
  }
  auto* parent = dynamic_cast<TWinControl*>(AControl);
  if (!parent) return;
  const String prefix = uCoreFunc::AddBackslash(APrefix) + AControl->Name();
  for (Integer i = 0; i < parent->ControlCount(); ++i)
    if (auto* child = dynamic_cast<TWinControl*>(parent->Controls(i))) Walk(child, prefix, AVisit);
}
}  // namespace

void SaveRollComboEditsProperties(TPmParameter* AParam, TControl* AControl, const String& APrefix) {
  Walk(AControl, APrefix, [AParam](IPmRollComboEditExtraProperties* AEdit, const String& AName) {
    // Edits without extra properties add no member, which keeps the stored list short.
    if (!AEdit->IsExtraPropertiesSet()) return;
    AParam->AsList()->NewFromDataType(dtString, AName)->SetAsString(AEdit->GetPackedExtraProperties());
  });
}

void LoadRollComboEditsProperties(TPmParameter* AParam, TControl* AControl, const String& APrefix) {
  Walk(AControl, APrefix, [AParam](IPmRollComboEditExtraProperties* AEdit, const String& AName) {
    if (TPmParameter* member = AParam->AsList()->ParamByName(AName))
      AEdit->SetPackedExtraProperties(member->GetAsString());
  });
}
