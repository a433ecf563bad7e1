// A frame object's state: carries out each frame operation on the frame it is given (the
// null frame before the form exists, then the form).
#pragma once

#include "frames/iFrameActivateEvent.h"

struct IPmFrameBehavior : IInterface {
  static constexpr TGUID IID = "{E9919EB9-BCB6-4015-85B8-84E3D4936979}"_guid;
  virtual IPtr<IPmFrameActivateEvent> GetActivateEvent() = 0;
  virtual void SetActivateEvent(IPmFrameActivateEvent* AValue) = 0;
  virtual void Activate(IPmFrame* AFrame) = 0;
  // True when the frame object is to become not visible.
  virtual bool Deactivate(IPmFrame* AFrame) = 0;
  virtual void Refresh(IPmFrame* AFrame) = 0;
  virtual void LoadProperties(IPmFrame* AFrame, TPmParameters* ACrate) = 0;
  virtual void SaveProperties(IPmFrame* AFrame, TPmParameters* ACrate) = 0;
  virtual void ResetToDefault(IPmFrame* AFrame) = 0;
  virtual String GetName(IPmFrame* AFrame) = 0;
  virtual void SetName(IPmFrame* AFrame, const String& AValue) = 0;
  virtual bool GetReadOnly(IPmFrame* AFrame) = 0;
  virtual void SetReadOnly(IPmFrame* AFrame, bool AReadOnly) = 0;
  // Sender is the frame object itself.
  virtual void FocusControl(IPmFrame* Sender, IPmFrame* AFrame, TDataSource* ADataSource, const String& AFieldName,
                            bool& AFocused) = 0;
  virtual bool CanLeave(IPmFrame* AFrame) = 0;
  virtual void Resync(IPmFrame* AFrame) = 0;
  virtual void SetFirstFocus(IPmFrame* AFrame) = 0;
};
