// A frame: a named part of a form, created on demand and driven as one unit.
#pragma once

#include "sys/system/Interfaces.h"

class TPmParameters;
class TDataSource;
struct IPmDatasetEvents;

struct IPmFrame : IInterface {
  static constexpr TGUID IID = "{9C1CC18F-8938-4EEC-A9B4-373757B91FF4}"_guid;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual bool GetActivated() = 0;
  virtual void Refresh() = 0;
  virtual String GetName() = 0;
  virtual void SetName(const String& AValue) = 0;
  // A nil crate stands for the defaults; the callee never takes the crate over.
  virtual void LoadProperties(TPmParameters* ACrate) = 0;
  virtual void SaveProperties(TPmParameters* ACrate) = 0;
  virtual void ResetToDefault() = 0;
  virtual bool GetReadOnly() = 0;
  virtual void SetReadOnly(bool AReadOnly) = 0;
  // Sets AFocused once the frame has focused the control of the field.
  virtual void FocusControl(TDataSource* ADataSource, const String& AFieldName, bool& AFocused) = 0;
  virtual bool CanLeave() = 0;
  virtual void Resync() = 0;
  virtual void SetFirstFocus() = 0;
};

struct IPmFrame2 : IInterface {
  static constexpr TGUID IID = "{AF575A6F-38B3-48A0-B917-4E46AEDA6AE9}"_guid;
  virtual void DatasetChangedOn(TDataSource* ADataSource, const IPtr<IPmDatasetEvents>& ADataset) = 0;
};
