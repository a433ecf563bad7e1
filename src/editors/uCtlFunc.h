// Stateless operations on controls: switching groups of controls between editable and
// read-only, showing or hiding them, searching controls and menu items by name, a safe focus,
// filling a combo box, the displayed test, and saving and restoring where a form stands.
#pragma once

#include <initializer_list>
#include <vector>

#include "runtime/uHelperTObject.h"
#include "sys/vcl/ctl/Forms.h"

class TMenuItem;
class TCanvas;
class TCustomLabel;
class TPmPanel;
class TPmToolBar;
class TCustomComboBox;
class TDataLink;

// Asks a window control that no rule knows to switch itself read-only (WParam 1) or editable
// (WParam 0); a control that does answers non-zero.
inline constexpr UINT WM_NCLSETREADONLY = 11022;

// Which character width CharsToPixels multiplies.
enum TPmAverageSize : Integer { dtMin = 0, dtAverage = 1, dtMax = 2 };

class CFxCtrls : public TObject {
 public:
  CFxCtrls() = delete;
  // True when a read-only state was set (a ReadOnly property or the control's own handling);
  // false when the control was only enabled or disabled, or left alone.
  static bool SetReadOnly(TControl* AControl, bool AReadOnly);
  // Visible and enabled up to its form, and on the active page of every page control above.
  static bool IsDisplayed(TWinControl* AControl);
  // Owner-drawn tabs for side and bottom tabs under visual styles on the one old system that
  // needs them; the reported system is never that one, so nothing happens.
  static void ChangeTabStyle(TWinControl* AControl);

  // Measured in the control's font at the screen's resolution, or at the font's own
  // resolution when APreservePixelsPerInch. The text's width plus 1; 0 without a control.
  static Integer TextToPixels(TControl* AControl, const String& AText, bool APreservePixelsPerInch);
  static Integer TextToPixels(TCanvas* ACanvas, TControl* AControl, const String& AText, bool APreservePixelsPerInch);
  // dtAverage adds one widest character per full ten; -1 for an unknown size kind.
  static Integer CharsToPixels(TControl* AControl, Integer ACountChars, TPmAverageSize AAverageSize,
                               bool APreservePixelsPerInch);
  static Integer CharsToPixels(TCanvas* ACanvas, TControl* AControl, Integer ACountChars, TPmAverageSize AAverageSize,
                               bool APreservePixelsPerInch);
  // A borderless panel without bevels and caption.
  static TPmPanel* CreateBorderedPanel(TComponent* AOwner, TWinControl* AParent, const String& AName,
                                       Integer ABorderWidth, TAlign AAlign);
  // An auto-sized panel at the label's place that takes the label in.
  static TPmPanel* CreateLabelPanel(TComponent* AOwner, TWinControl* AParent, TCustomLabel* ALabel);
  // Under visual styles every label child gets its own label panel (so that it paints over
  // a styled background).
  static void PassPanelUnderAllLabels(TWinControl* AControl);
  // The largest right edge of the visible controls; 0 without any.
  static Integer GetToolbarMinWidth(TPmToolBar* AToolbar);

  static TObject* ToScriptingInstance(TObject* obj) { return ::ToScriptingInstance(obj); }
  static NativeInt PmToNativeInt(TObject* obj) { return ::PmToNativeInt(obj); }
  static void* ToPointer(TObject* obj) { return ::ToPointer(obj); }
  static Variant ToARCScriptingInstance(TObject* obj) { return ::ToARCScriptingInstance(obj); }
  static Variant ToARCScriptingInstance(TObject* obj, const TARCFreeProc& freeProc) {
    return ::ToARCScriptingInstance(obj, freeProc);
  }
};

// TextToPixels of the control and text at the screen's resolution.
Integer GetTextPixelWidth(TControl* AControl, const String& AText);

void SetControlsReadOnly(std::initializer_list<TControl*> AControls, bool AReadOnly);
void SetControlsReadOnly(const std::vector<TControl*>& AControls, bool AReadOnly);
void SetControlsVisible(std::initializer_list<TControl*> AControls, bool AVisible);
void SetControlsVisible(const std::vector<TControl*>& AControls, bool AVisible);
// The first child at any depth (pre-order) named AName, ignoring case; of exactly AClass when
// given. nil when none.
TControl* FindControlByName(TWinControl* AParent, const String& AName, TClass AClass = nullptr);
// The first sub-item of AItem at any depth (pre-order) named AName, ignoring case.
TMenuItem* FindMenuItemByName(const String& AName, TMenuItem* AItem);
void TrySetFocus(TWinControl* AControl);
// The link's data set is being edited, inserted into or given a search key.
bool LinkInEditingState(TDataLink* ALink);
// Replaces the items; a combo box that takes values gets the item indexes as its values.
void FillComboBoxItems(TCustomComboBox* ACombo, const std::vector<String>& AItems, bool AForceValues);

// The form's normal rectangle (counted from the primary work area's top-left corner) and its
// show command.
void GetFormPlacement(TCustomForm* AForm, Integer& ATop, Integer& ALeft, Integer& AWidth, Integer& AHeight,
                      Integer& AShowCmd);
// Puts a placement back, clamped into the current work area and fitted to the form's Position;
// a placement larger than the work area shows maximized.
void SetFormPlacement(TCustomForm* AForm, Integer ATop, Integer ALeft, Integer AWidth, Integer AHeight,
                      Integer AShowCmd);

// The placement SetFormPlacement writes, worked out from what it is given and what it finds.
struct TFormPlacementInput {
  Integer Top = 0, Left = 0, Width = 0, Height = 0, ShowCmd = 1;
  TRect WorkArea;    // the screen bounds (active form's monitor)
  TPoint Zero;       // the primary work area's top-left corner
  TSize Screen;      // the primary screen's size
  TPosition Position = poDesigned;
  TRect Current;     // the form's current normal rectangle, counted from Zero
  bool Visible = false;
  bool Maximized = false;  // the form's WindowState
};
struct TFormPlacementResult {
  TRect Normal;  // counted from Zero
  Integer ShowCmd = 1;
  bool Maximize = false;  // a hidden form is to be shown maximized later
};
TFormPlacementResult FitFormPlacement(const TFormPlacementInput& AInput);
