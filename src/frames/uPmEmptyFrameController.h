// The dialogs' frame controller until the frames' controller lands.
#pragma once

#include "editors/iFrameController.h"
#include "runtime/uZOZObjects.h"

// Stands in for the frames' controller until it lands: holds no frames and does nothing.
// Tests derive from it to record the calls.
class TPmEmptyFrameController
    : public TImplements<TNRLInterfacedObject2, IPmFrameController, IPmFrame, IPmContextualObject2,
                         IPmFrameControllerInjection> {
  PM_CLASS(TPmEmptyFrameController, TImplements<TNRLInterfacedObject2, IPmFrameController, IPmFrame,
                                                IPmContextualObject2, IPmFrameControllerInjection>)
 public:
  // The global New needs its "::" because the member functions of that name hide it. The result is
  // a fresh controller, unnamed and not interactive, that shares nothing with this one.
  IPtr<IPmFrameController> New() override { return IPtr<IPmFrameController>(::New<TPmEmptyFrameController>()); }
  IPtr<IPmFrameController> New(const String& AName) override;
  void Remove(IPmFrameController*) override {}
  void Remove(IPmFrame*) override {}
  void Add(IPmFrame*) override {}
  // Drops its arguments and answers an empty pointer, so a caller must test the result before
  // using it.
  IPtr<IPmFrame> Add(const String&, IPmWinControl*, const TGUID&, const std::vector<IPtr<IInterface>>&, TDataSource*,
                     const TGUID&, IPmFrameDataStamp*) override {
    return {};
  }
  bool GetIsInteractive() override { return fInteractive; }
  // Kept and read back, unlike the activation and read-only states.
  void SetIsInteractive(bool AValue) override { fInteractive = AValue; }
  void FormShow() override {}
  // Empty for every name, since the Add methods keep nothing.
  IPtr<IPmFrame> FindFrame(const String&) override { return {}; }
  IPtr<IPmFrame> FrameByName(const String& AFrameName) override;
  void Activate() override {}
  void Deactivate() override {}
  // Stays false even after Activate.
  bool GetActivated() override { return false; }
  void Refresh() override {}
  String GetName() override { return fName; }
  void SetName(const String& AValue) override { fName = AValue; }
  void LoadProperties(TPmParameters*) override {}
  void SaveProperties(TPmParameters*) override {}
  void ResetToDefault() override {}
  // Stays false even after SetReadOnly(true).
  bool GetReadOnly() override { return false; }
  void SetReadOnly(bool) override {}
  // Leaves the bool reference untouched, so the caller's own starting value stands as the answer.
  void FocusControl(TDataSource*, const String&, bool&) override {}
  // With no frames held, nothing can object to leaving.
  bool CanLeave() override { return true; }
  void Resync() override {}
  void SetFirstFocus() override {}
  void InitContext(const IPtr<IPmContext>&) override {}
  void SetFrameController(IPmFrameController*) override {}

 private:
  bool fInteractive = false;
  String fName;
};

