// The memory of the operations that reached a frame while its form could not carry them out.
#pragma once

#include "editors/iFrame.h"

struct IPmFrameActivateEvent : IInterface {
  static constexpr TGUID IID = "{8E057A6C-3E01-4999-8C68-5E3E778F1912}"_guid;
  // The Switch/Turn operations record; those taking AFrame replay on it and clear the record.
  virtual void SwitchRefreshOn() = 0;
  virtual void Refresh(IPmFrame* AFrame) = 0;
  virtual void SwitchLoadPropertiesOn(TPmParameters* ACrate) = 0;
  virtual void LoadProperties(IPmFrame* AFrame) = 0;
  virtual void SaveProperties(TPmParameters* ACrate) = 0;
  virtual void ResetToDefault() = 0;
  virtual void SwitchSetNameOn(const String& AName) = 0;
  virtual void SetName(IPmFrame* AFrame) = 0;
  virtual String GetName() = 0;
  virtual bool GetReadOnly() = 0;
  virtual void TurnSetReadOnlyOn(bool AReadOnly) = 0;
  virtual void SetReadOnly(IPmFrame* AFrame) = 0;
  virtual void SwitchResyncOn() = 0;
  virtual void Resync(IPmFrame* AFrame) = 0;
  virtual void SwitchSetFirstFocusOn() = 0;
  virtual void SetFirstFocus(IPmFrame* AFrame) = 0;
  // Remembers the value the shown form was given, without replaying it later, so that a
  // deactivated frame reports what its form last had.
  virtual void RememberReadOnly(bool AReadOnly) = 0;
};
