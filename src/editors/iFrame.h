// A frame as its owner sees it: a named part of a form, created on demand and driven as one unit.
// Implemented by the frames layer; the page controls call it through a page's frame controller.
#pragma once

#include "sys/data/DataSource.h"
#include "sys/system/Interfaces.h"

class TPmParameters;

struct IPmFrame : IInterface {
  static constexpr TGUID IID = "{9C1CC18F-8938-4EEC-A9B4-373757B91FF4}"_guid;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual bool GetActivated() = 0;
  virtual void Refresh() = 0;
  virtual String GetName() = 0;
  virtual void SetName(const String& AValue) = 0;
  // A null crate stands for the defaults; the crate stays the caller's.
  virtual void LoadProperties(TPmParameters* ACrate) = 0;
  virtual void SaveProperties(TPmParameters* ACrate) = 0;
  virtual void ResetToDefault() = 0;
  virtual bool GetReadOnly() = 0;
  virtual void SetReadOnly(bool AReadOnly) = 0;
  // Sets AFocused when the frame focused the control editing the field.
  virtual void FocusControl(TDataSource* ADataSource, const String& AFieldName, bool& AFocused) = 0;
  // False vetoes leaving the frame.
  virtual bool CanLeave() = 0;
  virtual void Resync() = 0;
  virtual void SetFirstFocus() = 0;
};
