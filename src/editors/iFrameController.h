// The controller of the frames of one form or of one part of it, and the two ways a control
// hands one over or is given one. Implemented by the frames layer; the page controls keep one
// per control and per page and dispose of it with themselves.
#pragma once

#include <vector>

#include "controls/iControls.h"
#include "editors/iFrame.h"
#include "editors/iFrameDataStamp.h"

struct IPmFrameController : IInterface {
  static constexpr TGUID IID = "{0F4857C7-ED5B-4CC1-BFC8-F7EC471AC707}"_guid;
  // Makes and keeps a sub-controller (named by the second form).
  virtual IPtr<IPmFrameController> New() = 0;
  virtual IPtr<IPmFrameController> New(const String& AName) = 0;
  virtual void Remove(IPmFrameController* AController) = 0;
  virtual void Remove(IPmFrame* AFrame) = 0;
  virtual void Add(IPmFrame* AFrame) = 0;
  virtual IPtr<IPmFrame> Add(const String& AFrameName, IPmWinControl* ADock, const TGUID& ACLSID,
                             const std::vector<IPtr<IInterface>>& AContexts, TDataSource* ADataSource,
                             const TGUID& ADataConversionCLSID, IPmFrameDataStamp* ADataStamp) = 0;
  virtual bool GetIsInteractive() = 0;
  virtual void SetIsInteractive(bool AValue) = 0;
  virtual void FormShow() = 0;
  // Null when there is no frame of that name.
  virtual IPtr<IPmFrame> FindFrame(const String& AFrameName) = 0;
  // A missing name is the controller's error.
  virtual IPtr<IPmFrame> FrameByName(const String& AFrameName) = 0;
};

struct IPmFrameControllerKeeper : IInterface {
  static constexpr TGUID IID = "{B0FB6830-2272-4AAA-8A38-9AD5A240EF53}"_guid;
  virtual IPtr<IPmFrameController> GetFrameController() = 0;
};

struct IPmFrameControllerInjection : IInterface {
  static constexpr TGUID IID = "{8F528660-B728-4681-BE6B-56F202783228}"_guid;
  virtual void SetFrameController(IPmFrameController* AValue) = 0;
};

// Raised with one of the controller's fixed messages.
PM_DECLARE_EXCEPTION(EFrameController, Exception, u"")
