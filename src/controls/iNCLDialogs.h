// The window services of dialogs: operations on every windowed control (focus, page
// visibility, qualified paths, the cover of a parent form).
#pragma once

#include "controls/iControls.h"
#include "runtime/iAppContext.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/Forms.h"

// Reserved parent-form values, never dereferenced: no popup parent, the desktop as the
// parent window; with the first the application window leaves the task bar meanwhile.
inline TCustomForm* const ParentFormWithoutPopup = reinterpret_cast<TCustomForm*>(uintptr_t{0xEFFFFFFF});
inline TCustomForm* const ParentFormTopMost = reinterpret_cast<TCustomForm*>(uintptr_t{0xDFFFFFFF});
inline bool IsParentFormSentinel(const void* AForm) {
  return AForm == ParentFormWithoutPopup || AForm == ParentFormTopMost;
}

struct IPmShowWithoutPopupForm : IInterface {
  static constexpr TGUID IID = "{FFCC7418-0486-4BA5-AEDE-BDC16F50930C}"_guid;
  virtual bool GetShowWithoutPopupForm() = 0;
  virtual void SetShowWithoutPopupForm(bool AValue) = 0;
};

struct IPmShowTopMostForm : IInterface {
  static constexpr TGUID IID = "{AC0CB17F-2DB7-4D56-91A7-6C9032E34827}"_guid;
  virtual bool GetShowTopMostForm() = 0;
  virtual void SetShowTopMostForm(bool AValue) = 0;
};

struct IPmCutomModalDialog : IInterface {
  static constexpr TGUID IID = "{F2491324-A6BC-475F-A31D-F358CC98C6B3}"_guid;
  virtual void DialogLoadProperties() = 0;
};

// A dialog that wants no cover over its parent.
struct IPmShowWithoutBlur : IInterface {
  static constexpr TGUID IID = "{556B4BED-1235-4ADC-B947-B59229DA17B1}"_guid;
};

// A parent form that names another form as the dialogs' parent (nil for none).
struct IPmParentFormRedirect : IInterface {
  static constexpr TGUID IID = "{656F271E-6F73-487B-9B1D-1E36D62FE1F4}"_guid;
  virtual TCustomForm* RedirectParentForm(bool AValue) = 0;
};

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
  // ShowScrollBar and SetScrollInfo; under a custom style the frame is repainted as well.
  static Integer SetStyledScrollInfo(HWND AHandle, Integer ABar, const SCROLLINFO& AScrollInfo, bool ARedraw);
  // Destroys the window, marked as a re-creation when it exists and is not one already.
  static void DestroyHandleForRecreate(TWinControl* Self);
  static void DoSelectNext(TWinControl* Self, TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop);
  static bool CallDoKeyPress(TWinControl* Self, TMessage& AMessage);
  // The window of the control or of a parent is the active window.
  static bool IsInActiveWindow(TWinControl* Self);
  // A white translucent cover over the form while a dialog runs (client setting).
  static void BlurDialog(TWinControl* Self, IPmApplicationContext* AAppContext);
  static void UnblurDialog(TWinControl* Self);

 private:
  static bool RevealControl(TControl* C);
};

class TFormHelper {
 public:
  TFormHelper() = delete;
  static std::vector<TCustomForm*>& GetPopupChildren(TCustomForm* Self) { return Self->fPopupChildren; }
};

// The cover laid over a parent form, named "_blurer".
class TBluringForm : public TCustomForm {
  PM_CLASS(TBluringForm, TCustomForm)
 public:
  explicit TBluringForm(TComponent* AOwner = nullptr) : TCustomForm(AOwner) {}
  void Cover(TWinControl* AControl, TColor AColor, Integer ABlendValue);
};

// The window services of modal forms and message boxes.
class CFxShowWindows {
 public:
  CFxShowWindows() = delete;
  static TCustomForm* ActiveForm();
  static HWND ActiveFormHandle();
  static HWND ActiveWindowHandle();
  static void CreateModalFormParams(TForm* AForm, TCreateParams& AParams) {}
  static void CreateModalFormParamsWithoutPopupForm(TForm* AForm, TCreateParams& AParams);
  static void CreateModalFormTopMostForm(TForm* AForm, TCreateParams& AParams);
  static void CreatePopupFormParams(TForm* AForm, TCreateParams& AParams);
  static void CreateRuntimePopupFormParams(TForm* AForm, TCreateParams& AParams);
  static void CreateTestingPopupFormParams(TForm* AForm, TCreateParams& AParams);
  static NativeInt GetAppExtStyle();
  static void SetAppExtStyle(NativeInt AExtStyle);
  static void HideAppOnTaskBar(HWND AHandle);
  static void ShowWindowOnTaskBar(HWND AHandle);
  static void ShowAppOnTaskBar(HWND AHandle) { ShowWindowOnTaskBar(AHandle); }
  static void InitializeApplicationHandle(HWND AHandle) { ShowWindowOnTaskBar(AHandle); }
  static void SetWindowText(HWND AHandle, const String& AText);
  // The box through the dialog provider; APopupWnd may be a parent-form sentinel.
  static Integer MessageBox(const String& Text, const String& Caption, Integer Flags, HWND APopupWnd,
                            const std::map<Integer, String>& AButtonCaptions = {});
  static void MessageBoxHandler(HWND APopupWnd, bool ABefore);
  static void ModalDialogHandler(HWND APopupWnd, bool ABefore) { MessageBoxHandler(APopupWnd, ABefore); }
};

// Sizes designed at 96 DPI and the default font height -11, scaled to the screen.
class CFxDPIScaling {
 public:
  CFxDPIScaling() = delete;
  static bool ScaleUI(IPmApplicationContext* AAppContext);
  static bool IsDefaultDPI();
  static Integer FontHeightForDPI(Integer ADPI);
  static Integer DefaultFontHeight();
  static Integer ScaleByFontHeight(Integer AValue);
  static Integer UnscaleByFontHeight(Integer AValue);
  static Integer ScaleValue(Integer AValue);
  static Integer UnscaleValue(Integer AValue);
};

// Every modal form is shown through here, from any thread.
class NCLDialog {
 public:
  NCLDialog() = delete;
  static Integer ShowModal(TCustomForm* AForm, TCustomForm* AParentForm);
  static Integer ShowModal(TCustomForm* AForm, TControl* AParentControl);
  static TCustomForm* GetParentForm(TControl* AControl);

 private:
  static Integer ShowOnMainThread(TCustomForm* AForm, TCustomForm* AParent, bool ANoPopupParent, bool ABreakWaitWins);
  static Integer InternalShowModal(TCustomForm* AForm, TCustomForm* AParentForm);
};

void InitializeNCLDialogs();
void FinalizeNCLDialogs();
