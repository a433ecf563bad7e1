// The controller of the frames of a form or of a part of one; it is itself a frame, so a
// whole form is driven through its top controller.
#pragma once

#include <vector>

#include "editors/iFrame.h"

struct IPmWinControl;
struct IPmFrameDataStamp;
struct IPmFrameController;

struct IPmFrameControllerKeeper : IInterface {
  static constexpr TGUID IID = "{B0FB6830-2272-4AAA-8A38-9AD5A240EF53}"_guid;
  virtual IPtr<IPmFrameController> GetFrameController() = 0;
};

struct IPmFrameControllerInjection : IInterface {
  static constexpr TGUID IID = "{8F528660-B728-4681-BE6B-56F202783228}"_guid;
  virtual void SetFrameController(const IPtr<IPmFrameController>& AValue) = 0;
};

struct IPmFrameController : IInterface {
  static constexpr TGUID IID = "{0F4857C7-ED5B-4CC1-BFC8-F7EC471AC707}"_guid;
  virtual IPtr<IPmFrameController> New() = 0;
  virtual IPtr<IPmFrameController> New(const String& AName) = 0;
  virtual void Remove(const IPtr<IPmFrameController>& AController) = 0;
  virtual void Remove(const IPtr<IPmFrame>& AFrame) = 0;
  virtual void Add(const IPtr<IPmFrame>& AFrame) = 0;
  virtual IPtr<IPmFrame> Add(const String& AFrameName, const IPtr<IPmWinControl>& ADock, const TGUID& ACLSID,
                             const std::vector<IPtr<IInterface>>& AContexts, TDataSource* ADataSource,
                             const TGUID& ADataConversionCLSID, const IPtr<IPmFrameDataStamp>& ADataStamp) = 0;
  virtual bool GetIsInteractive() = 0;
  virtual void SetIsInteractive(bool AValue) = 0;
  virtual void FormShow() = 0;
  virtual IPtr<IPmFrame> FindFrame(const String& AFrameName) = 0;
  virtual IPtr<IPmFrame> FrameByName(const String& AFrameName) = 0;
};
