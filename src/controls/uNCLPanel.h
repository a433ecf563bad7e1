// The library's panel: a colour kind that decides where its background comes from, painting in
// the three look regimes, and the layout of the button bar at the bottom of modal dialogs.
#pragma once

#include <memory>
#include <vector>

#include "controls/iControls.h"
#include "controls/uNCLOverlap.h"
#include "sys/vcl/ctl/ExtCtrls.h"

// A panel's background colour, asked by the panels nested in it.
struct INCLCustPanelBackgroundColor : IInterface {
  static constexpr TGUID IID = "{5B0F7C21-3D6E-4A8B-9C12-7E4D2A9F1B63}"_guid;
  virtual TColor GetBackgroundColor() = 0;
};

// A container that prescribes the font colour of the labels placed on it.
struct IPmLabelOnPanel : IInterface {
  static constexpr TGUID IID = "{A3C94E15-62B8-4F0D-8E7A-1B5C3D9F2E40}"_guid;
  // True when it does; the colour is then AColor.
  virtual bool GetLabelFontColor(TColor& AColor) = 0;
};

// The window message handler a form may hang on a panel (after the panel's own handling).
using TNCLCustPanelOnWndProcPropertyMethod = TMethodPtr<void(TMessage&)>;

// Private messages sent from outside the module.
constexpr UINT WM_NCL_STYLEREFRESH = 0x4424;
constexpr UINT WM_NCL_FORMACTIVATE = 0x4428;

class TNCLCustPanel : public TImplements<TCustomPanel, INCLOverlappedControlInfo, INCLOverlappedControl,
                                         INCLCustPanelBackgroundColor, IPmWinControl, IPmLabelOnPanel> {
  PM_CLASS(TNCLCustPanel, TImplements<TCustomPanel, INCLOverlappedControlInfo, INCLOverlappedControl,
                                      INCLCustPanelBackgroundColor, IPmWinControl, IPmLabelOnPanel>)
 public:
  enum TNCLPanelColor {
    pcDefault, pcCustom, pcWizardWhite, pcTabSheetGray, pcStyleDefined, pcTransparent, pcFormTitleBackground,
    pcCustomStrict
  };

  // The layout of a modal dialog's button bar: one node per control, made for one adjustment.
  class TAdjustInModalDialog {
   public:
    TAdjustInModalDialog(TControl* AControl, bool AHasParent);
    // Buttons and panels of the bar get their sizes and places.
    static void Adjust(TControl* AControl);
    static Integer GetOptimalWidth(TControl* AControl);

   private:
    void FillControls();
    void AdjustProperties();
    void AlignControls();
    Integer OptimalWidth();
    void PlaceFromLeft(TNCLCustPanel* APanel);
    void PlaceFromRight(TNCLCustPanel* APanel);
    bool FHasParent;
    TAlign FAlign;
    Integer FTop, FLeft, FWidth, FHeight;
    TControl* FControl;
    std::vector<std::unique_ptr<TAdjustInModalDialog>> FControls;
  };

  explicit TNCLCustPanel(TComponent* owner = nullptr);

  TNCLPanelColor PanelColor() const { return fPanelColor; }
  void SetPanelColor(TNCLPanelColor value);
  const String& ColorStyleDefName() const { return fColorStyleDefName; }
  // Raises the interface-cast error when no style manager serves the name.
  void SetColorStyleDefName(const String& value);
  bool PaintBorder() const { return fPaintBorder; }
  void SetPaintBorder(bool value);
  bool BottomInModalDialog() const { return fBottomInModalDialog; }
  void SetBottomInModalDialog(bool value) { fBottomInModalDialog = value; }
  bool FormActive() const { return fFormActive; }
  TNCLCustPanelOnWndProcPropertyMethod OnWndProc;

  void BottomInModalDialogAdjust();
  // A bar's width for its buttons; other panels their Width.
  Integer GetOptimalWidth();
  bool IsCaptionStored();

  // INCLCustPanelBackgroundColor and INCLOverlappedControlInfo
  TColor GetBackgroundColor() override;
  // INCLOverlappedControlInfo: positions of the whole window.
  TPoint GetScreenPosition() override;
  TRect GetOverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection) override;
  HWND GetHandle() override { return Handle(); }
  TRect GetClientRectInWindow() override;
  // INCLOverlappedControl, through the executor made on first use.
  bool PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection, TColor AColor) override;
  void RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) override;
  void RequestOverlaps() override;
  // IPmWinControl
  TWinControl* GetParent() override { return Parent(); }
  void SetParent(TWinControl* AValue) override { TCustomPanel::SetParent(AValue); }
  TWinControl* GetControl() override { return this; }
  String TabbedParentPath() override;
  bool IsOnVisiblePage() override;
  // IPmLabelOnPanel
  bool GetLabelFontColor(TColor& AColor) override;

  void SetName(const String& newName) override { inherited::SetName(newName); }
  void WndProc(TMessage& msg) override;

 protected:
  virtual void PanelColorChanged(TNCLPanelColor) {}
  virtual void StyleChanged();
  void Loaded() override;
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  void UpdateStyleDefColor();

 private:
  TColor ParentBackgroundColor();
  INCLOverlappedControl* OverlappedExecutor();
  // Asks the style for the window border before the colour, as painting needs it.
  void PaintStyledBorder();
  TNCLPanelColor fPanelColor = pcDefault;
  String fColorStyleDefName;
  TColor fStyleDefColor = 0;
  bool fPaintBorder = false;
  bool fDesignFrame = true;
  bool fFormActive = false;
  bool fBottomInModalDialog = false;
  IPtr<INCLOverlappedControl> fOverlappedExecutor;
};

class TNCLPanel : public TNCLCustPanel {
  PM_CLASS(TNCLPanel, TNCLCustPanel)
 public:
  explicit TNCLPanel(TComponent* owner = nullptr) : TNCLCustPanel(owner) {}
};

void InitializeNCLPanel();
void FinalizeNCLPanel();
