// The roll combo edits' extra properties in the settings of a form: the edits found by a walk
// over the controls, named by the path of control names from the form down to the edit.
#pragma once

#include "sys/system/Interfaces.h"

class TPmParameter;
class TControl;

// What the walks need of a roll combo edit.
struct IPmRollComboEditExtraProperties : IInterface {
  static constexpr TGUID IID = "{6B1D2E4A-0C3F-4F7B-9E21-8A5D3C7B9F10}"_guid;
  virtual bool IsExtraPropertiesSet() = 0;
  virtual String GetPackedExtraProperties() = 0;
  virtual void SetPackedExtraProperties(const String& AProperties) = 0;
};

// One string member in AParam's list per edit whose extra properties differ from its defaults.
void SaveRollComboEditsProperties(TPmParameter* AParam, TControl* AControl, const String& APrefix);
// Edits without a stored member keep theirs.
void LoadRollComboEditsProperties(TPmParameter* AParam, TControl* AControl, const String& APrefix);
