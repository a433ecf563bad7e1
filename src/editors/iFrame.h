// A frame as its owner sees it: a named part of a form, created on demand and driven as one unit.
// Implemented by the frames layer; the page controls call it through a page's frame controller.
#pragma once

#include "controls/iControls.h"
#include "editors/iFrameDataStamp.h"
#include "sys/data/DataSource.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"

class TPmParameters;
struct IPmDatasetEvents;
struct IPmFrameContextContainer;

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

struct IPmFrame2 : IInterface {
  static constexpr TGUID IID = "{AF575A6F-38B3-48A0-B917-4E46AEDA6AE9}"_guid;
  // The data set behind ADataSource is now ADataset: a frame on that source subscribes to it.
  virtual void DatasetChangedOn(TDataSource* ADataSource, IPmDatasetEvents* ADataset) = 0;
};

// The set-up values of a frame.
struct IPmFrameSetup : IInterface {
  static constexpr TGUID IID = "{00D0FD4F-402E-4DEB-9A46-D90298FCC0EB}"_guid;
  virtual IPtr<IPmWinControl> GetDock() = 0;
  virtual void SetDock(IPmWinControl* AValue) = 0;
  virtual TDataSource* GetDataSource() = 0;
  virtual void SetDataSource(TDataSource* AValue) = 0;
  virtual TGUID GetCLSID() = 0;
  virtual void SetCLSID(const TGUID& AValue) = 0;
  virtual IPtr<IPmFrameContextContainer> GetFrameContext() = 0;
  // The null GUID: no converter of older settings.
  virtual TGUID GetDataConversionCLSID() = 0;
  virtual void SetDataConversionCLSID(const TGUID& AValue) = 0;
  virtual IPtr<IPmFrameDataStamp> GetDataStamp() = 0;
  virtual void SetDataStamp(IPmFrameDataStamp* AValue) = 0;
};

PM_DECLARE_EXCEPTION(EFrame, Exception, u"The method is not intended to call.")
PM_DECLARE_EXCEPTION(ENewAndDock, Exception, u"Parameter ACLSID must be specified")
