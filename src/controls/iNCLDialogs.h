// The window services of dialogs: operations on every windowed control (focus, page
// visibility, qualified paths, the cover of a parent form).
#pragma once

#include "controls/iControls.h"
#include "sys/vcl/ctl/Forms.h"

// Marks the site forms (the root of tabbed paths).
struct IPmSiteFormOwner : IInterface {
  static constexpr TGUID IID = "{04CFBAA0-357B-4136-9C54-8843FD67869E}"_guid;
};

// A control that can make itself visible on request.
struct IPmRevealableControl : IInterface {
  static constexpr TGUID IID = "{961F76E5-B64C-4950-88DD-3F83187BD1F1}"_guid;
  virtual void Reveal() = 0;
};

// Operations added to every windowed control; the control comes first.
class TWinControlHelper {
 public:
  TWinControlHelper() = delete;
  // CanFocus, and the top-level form is visible and enabled.
  static bool CanSetFocus(TWinControl* Self);
  static void SetFocusIfPossible(TWinControl* Self);
  // Brings the pages above the control to front, then focuses it when it can be.
  static void RevealAndFocus(TWinControl* Self);
  // Visible, and every tab sheet above it is the active page of its page control.
  static bool IsOnVisiblePage(TWinControl* Self);
  // "TSiteForm.<page control>.<sheet>..." under a site form; empty elsewhere.
  static String TabbedParentPath(TWinControl* Self);
  static bool ContainsControlDeep(TWinControl* Self, TControl* AControl);
  // Destroys the window, marked as a re-creation when it exists and is not one already.
  static void DestroyHandleForRecreate(TWinControl* Self);
  static void DoSelectNext(TWinControl* Self, TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop);
  static bool CallDoKeyPress(TWinControl* Self, TMessage& AMessage);

 private:
  static bool RevealControl(TControl* C);
};
