// Style services: the look the controls ask for their colours and element drawing.
//
// Three regimes: styles off (StyleServices().Enabled() is false, the classic branch draws),
// the system style (our neutral flat look) and a custom style loaded from a style file
// ("Styles/OSTREL_Velt.vsf" is one; the text format is described in docs/layers/sys-vcl-graphics.md).
// Both styles draw with the flat renderer from a table of colours per element.part.state;
// what a style lacks draws with the renderer's fallback colours.
//
// Main thread only, as all painting; ColorToRGB (any thread) reads the system-colour table
// that the active style installs.
#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"
#include "sys/vcl/gfx/Canvas.h"

class TWinControl;
class TCustomImageList;

// --- Elements, parts and states ---

#define PM_THEMED_ELEMENTS(X)                                                                                  \
  X(Button) X(ComboBox) X(Edit) X(ExplorerBar) X(Header) X(ListView) X(Menu) X(Page) X(Progress) X(ScrollBar) \
  X(Spin) X(StartPanel) X(Status) X(Tab) X(ToolBar) X(ToolTip) X(TrackBar) X(Treeview) X(Window)           \
  X(CheckListBox) X(Grid) X(Hint) X(Panel) X(TextLabel)

enum TThemedElement {
#define PM_TE_ENUM(n) te##n,
  PM_THEMED_ELEMENTS(PM_TE_ENUM)
#undef PM_TE_ENUM
      teElementCount
};

struct TThemedElementDetails {
  TThemedElement Element = teButton;
  Integer Part = 0;
  Integer State = 0;
  friend bool operator==(const TThemedElementDetails&, const TThemedElementDetails&) = default;
};

// Each themed enumeration: (name, part, state). The parts and states are the numbers the
// style file names after the element ("ComboBox.1.4").
#define PM_THEMED_BUTTON(X)                                                                                    \
  X(tbButtonDontCare, 0, 0) X(tbButtonRoot, 0, 0) X(tbPushButtonNormal, 1, 1) X(tbPushButtonHot, 1, 2)         \
  X(tbPushButtonPressed, 1, 3) X(tbPushButtonDisabled, 1, 4) X(tbPushButtonDefaulted, 1, 5)                    \
  X(tbRadioButtonUncheckedNormal, 2, 1) X(tbRadioButtonUncheckedHot, 2, 2)                                     \
  X(tbRadioButtonUncheckedPressed, 2, 3) X(tbRadioButtonUncheckedDisabled, 2, 4)                               \
  X(tbRadioButtonCheckedNormal, 2, 5) X(tbRadioButtonCheckedHot, 2, 6) X(tbRadioButtonCheckedPressed, 2, 7)   \
  X(tbRadioButtonCheckedDisabled, 2, 8) X(tbCheckBoxUncheckedNormal, 3, 1) X(tbCheckBoxUncheckedHot, 3, 2)    \
  X(tbCheckBoxUncheckedPressed, 3, 3) X(tbCheckBoxUncheckedDisabled, 3, 4) X(tbCheckBoxCheckedNormal, 3, 5)  \
  X(tbCheckBoxCheckedHot, 3, 6) X(tbCheckBoxCheckedPressed, 3, 7) X(tbCheckBoxCheckedDisabled, 3, 8)          \
  X(tbCheckBoxMixedNormal, 3, 9) X(tbCheckBoxMixedHot, 3, 10) X(tbCheckBoxMixedPressed, 3, 11)                \
  X(tbCheckBoxMixedDisabled, 3, 12) X(tbGroupBoxNormal, 4, 1) X(tbGroupBoxDisabled, 4, 2) X(tbUserButton, 5, 1)
#define PM_THEMED_COMBOBOX(X)                                                                                  \
  X(tcComboBoxDontCare, 0, 0) X(tcComboBoxRoot, 0, 0) X(tcDropDownButtonNormal, 1, 1)                          \
  X(tcDropDownButtonHot, 1, 2) X(tcDropDownButtonPressed, 1, 3) X(tcDropDownButtonDisabled, 1, 4)             \
  X(tcBorderNormal, 4, 1) X(tcBorderHot, 4, 2) X(tcBorderFocused, 4, 3) X(tcBorderDisabled, 4, 4)             \
  X(tcReadOnlyNormal, 5, 1) X(tcReadOnlyHot, 5, 2) X(tcReadOnlyPressed, 5, 3) X(tcReadOnlyDisabled, 5, 4)     \
  X(tcDropDownButtonRightNormal, 6, 1) X(tcDropDownButtonRightHot, 6, 2)                                       \
  X(tcDropDownButtonRightPressed, 6, 3) X(tcDropDownButtonRightDisabled, 6, 4)
#define PM_THEMED_EDIT(X)                                                                                      \
  X(teEditDontCare, 0, 0) X(teEditRoot, 0, 0) X(teEditTextNormal, 1, 1) X(teEditTextHot, 1, 2)                 \
  X(teEditTextSelected, 1, 3) X(teEditTextDisabled, 1, 4) X(teEditTextFocused, 1, 5)                          \
  X(teEditTextReadOnly, 1, 6) X(teEditCaret, 2, 1) X(teBackgroundNormal, 3, 1) X(teBackgroundDisabled, 3, 3)  \
  X(teEditBorderNoScrollNormal, 6, 1) X(teEditBorderNoScrollHot, 6, 2) X(teEditBorderNoScrollFocused, 6, 3)   \
  X(teEditBorderNoScrollDisabled, 6, 4)
#define PM_THEMED_EXPLORERBAR(X) \
  X(tebExplorerBarDontCare, 0, 0) X(tebExplorerBarRoot, 0, 0) X(tebHeaderBackgroundNormal, 1, 1)
#define PM_THEMED_HEADER(X)                                                                                    \
  X(thHeaderDontCare, 0, 0) X(thHeaderRoot, 0, 0) X(thHeaderItemNormal, 1, 1) X(thHeaderItemHot, 1, 2)         \
  X(thHeaderItemPressed, 1, 3) X(thHeaderItemLeftNormal, 2, 1) X(thHeaderItemLeftHot, 2, 2)                   \
  X(thHeaderItemLeftPressed, 2, 3) X(thHeaderItemRightNormal, 3, 1) X(thHeaderItemRightHot, 3, 2)             \
  X(thHeaderItemRightPressed, 3, 3) X(thHeaderSortArrowSortedUp, 4, 1) X(thHeaderSortArrowSortedDown, 4, 2)
#define PM_THEMED_LISTVIEW(X)                                                                                  \
  X(tlListviewDontCare, 0, 0) X(tlListviewRoot, 0, 0) X(tlListItemNormal, 1, 1) X(tlListItemHot, 1, 2)         \
  X(tlListItemSelected, 1, 3) X(tlListItemDisabled, 1, 4) X(tlListItemSelectedNotFocus, 1, 5)
#define PM_THEMED_MENU(X)                                                                                      \
  X(tmMenuDontCare, 0, 0) X(tmMenuRoot, 0, 0) X(tmMenuBarBackgroundActive, 7, 1)                               \
  X(tmMenuBarBackgroundInactive, 7, 2) X(tmMenuBarItemNormal, 8, 1) X(tmMenuBarItemHot, 8, 2)                  \
  X(tmMenuBarItemPushed, 8, 3) X(tmMenuBarItemDisabled, 8, 4) X(tmPopupBackground, 9, 0)                      \
  X(tmPopupBorders, 10, 0) X(tmPopupCheckNormal, 11, 1) X(tmPopupCheckDisabled, 11, 2) X(tmPopupGutter, 13, 0) \
  X(tmPopupItemNormal, 14, 1) X(tmPopupItemHot, 14, 2) X(tmPopupItemDisabled, 14, 3)                           \
  X(tmPopupItemDisabledHot, 14, 4) X(tmPopupSeparator, 15, 0) X(tmPopupSubMenuNormal, 16, 1)                  \
  X(tmPopupSubMenuDisabled, 16, 2)
#define PM_THEMED_PROGRESS(X)                                                                                  \
  X(tpProgressDontCare, 0, 0) X(tpProgressRoot, 0, 0) X(tpBar, 1, 0) X(tpBarVert, 2, 0) X(tpChunk, 3, 0)       \
  X(tpChunkVert, 4, 0)
#define PM_THEMED_SCROLLBAR(X)                                                                                 \
  X(tsScrollBarDontCare, 0, 0) X(tsScrollBarRoot, 0, 0) X(tsArrowBtnUpNormal, 1, 1) X(tsArrowBtnUpHot, 1, 2)   \
  X(tsArrowBtnUpPressed, 1, 3) X(tsArrowBtnUpDisabled, 1, 4) X(tsArrowBtnDownNormal, 1, 5)                     \
  X(tsArrowBtnDownHot, 1, 6) X(tsArrowBtnDownPressed, 1, 7) X(tsArrowBtnDownDisabled, 1, 8)                    \
  X(tsArrowBtnLeftNormal, 1, 9) X(tsArrowBtnLeftHot, 1, 10) X(tsArrowBtnLeftPressed, 1, 11)                    \
  X(tsArrowBtnLeftDisabled, 1, 12) X(tsArrowBtnRightNormal, 1, 13) X(tsArrowBtnRightHot, 1, 14)               \
  X(tsArrowBtnRightPressed, 1, 15) X(tsArrowBtnRightDisabled, 1, 16) X(tsThumbBtnHorzNormal, 2, 1)            \
  X(tsThumbBtnHorzHot, 2, 2) X(tsThumbBtnHorzPressed, 2, 3) X(tsThumbBtnHorzDisabled, 2, 4)                    \
  X(tsThumbBtnVertNormal, 3, 1) X(tsThumbBtnVertHot, 3, 2) X(tsThumbBtnVertPressed, 3, 3)                      \
  X(tsThumbBtnVertDisabled, 3, 4) X(tsLowerTrackHorzNormal, 4, 1) X(tsLowerTrackHorzHot, 4, 2)                 \
  X(tsLowerTrackHorzPressed, 4, 3) X(tsLowerTrackHorzDisabled, 4, 4) X(tsUpperTrackHorzNormal, 5, 1)          \
  X(tsUpperTrackHorzHot, 5, 2) X(tsUpperTrackHorzPressed, 5, 3) X(tsUpperTrackHorzDisabled, 5, 4)             \
  X(tsLowerTrackVertNormal, 6, 1) X(tsLowerTrackVertHot, 6, 2) X(tsLowerTrackVertPressed, 6, 3)               \
  X(tsLowerTrackVertDisabled, 6, 4) X(tsUpperTrackVertNormal, 7, 1) X(tsUpperTrackVertHot, 7, 2)              \
  X(tsUpperTrackVertPressed, 7, 3) X(tsUpperTrackVertDisabled, 7, 4) X(tsSizeBoxRightAlign, 10, 1)
#define PM_THEMED_SPIN(X)                                                                                      \
  X(tsSpinDontCare, 0, 0) X(tsSpinRoot, 0, 0) X(tsUpNormal, 1, 1) X(tsUpHot, 1, 2) X(tsUpPressed, 1, 3)        \
  X(tsUpDisabled, 1, 4) X(tsDownNormal, 2, 1) X(tsDownHot, 2, 2) X(tsDownPressed, 2, 3) X(tsDownDisabled, 2, 4)
#define PM_THEMED_STARTPANEL(X) X(tspStartPanelDontCare, 0, 0) X(tspStartPanelRoot, 0, 0) X(tspUserPane, 1, 0)
#define PM_THEMED_STATUS(X) \
  X(tsStatusDontCare, 0, 0) X(tsStatusRoot, 0, 0) X(tsPane, 1, 0) X(tsGripperPane, 2, 0) X(tsGripper, 3, 0)
#define PM_THEMED_TAB(X)                                                                                       \
  X(ttTabDontCare, 0, 0) X(ttTabRoot, 0, 0) X(ttTabItemNormal, 1, 1) X(ttTabItemHot, 1, 2)                     \
  X(ttTabItemSelected, 1, 3) X(ttTabItemDisabled, 1, 4) X(ttTabItemFocused, 1, 5)                              \
  X(ttTabItemLeftEdgeNormal, 2, 1) X(ttTabItemLeftEdgeHot, 2, 2) X(ttTabItemLeftEdgeSelected, 2, 3)            \
  X(ttTabItemLeftEdgeDisabled, 2, 4) X(ttTabItemLeftEdgeFocused, 2, 5) X(ttTabItemRightEdgeNormal, 3, 1)       \
  X(ttTabItemRightEdgeHot, 3, 2) X(ttTabItemRightEdgeSelected, 3, 3) X(ttTabItemRightEdgeDisabled, 3, 4)      \
  X(ttTabItemRightEdgeFocused, 3, 5) X(ttTabItemBothEdgeNormal, 4, 1) X(ttTabItemBothEdgeHot, 4, 2)           \
  X(ttTabItemBothEdgeSelected, 4, 3) X(ttTabItemBothEdgeDisabled, 4, 4) X(ttTabItemBothEdgeFocused, 4, 5)     \
  X(ttPane, 9, 0) X(ttBody, 10, 0)
#define PM_THEMED_TOOLBAR(X)                                                                                   \
  X(ttbToolBarDontCare, 0, 0) X(ttbToolBarRoot, 0, 0) X(ttbButtonNormal, 1, 1) X(ttbButtonHot, 1, 2)           \
  X(ttbButtonPressed, 1, 3) X(ttbButtonDisabled, 1, 4) X(ttbButtonChecked, 1, 5) X(ttbButtonCheckedHot, 1, 6)  \
  X(ttbDropDownButtonNormal, 2, 1) X(ttbDropDownButtonHot, 2, 2) X(ttbDropDownButtonPressed, 2, 3)            \
  X(ttbDropDownButtonDisabled, 2, 4) X(ttbDropDownButtonChecked, 2, 5) X(ttbDropDownButtonCheckedHot, 2, 6)   \
  X(ttbSplitButtonNormal, 3, 1) X(ttbSplitButtonHot, 3, 2) X(ttbSplitButtonPressed, 3, 3)                      \
  X(ttbSplitButtonDisabled, 3, 4) X(ttbSplitButtonDropDownNormal, 4, 1) X(ttbSplitButtonDropDownHot, 4, 2)    \
  X(ttbSplitButtonDropDownPressed, 4, 3) X(ttbSplitButtonDropDownDisabled, 4, 4) X(ttbSeparatorNormal, 5, 1) \
  X(ttbSeparatorVertNormal, 6, 1) X(ttbDropDownButtonGlyphNormal, 7, 1) X(ttbDropDownButtonGlyphHot, 7, 2)    \
  X(ttbDropDownButtonGlyphPressed, 7, 3) X(ttbDropDownButtonGlyphDisabled, 7, 4)
#define PM_THEMED_TOOLTIP(X) X(tttToolTipDontCare, 0, 0) X(tttToolTipRoot, 0, 0) X(tttStandardNormal, 1, 1)
#define PM_THEMED_TREEVIEW(X)                                                                                  \
  X(ttTreeviewDontCare, 0, 0) X(ttTreeviewRoot, 0, 0) X(ttItemNormal, 1, 1) X(ttItemHot, 1, 2)                 \
  X(ttItemSelected, 1, 3) X(ttItemDisabled, 1, 4) X(ttItemSelectedNotFocus, 1, 5) X(ttItemHotSelected, 1, 6)   \
  X(ttGlyphClosed, 2, 1) X(ttGlyphOpened, 2, 2) X(ttBranch, 3, 0) X(ttHotGlyphClosed, 4, 1)                    \
  X(ttHotGlyphOpened, 4, 2)
#define PM_THEMED_WINDOW(X)                                                                                    \
  X(twWindowDontCare, 0, 0) X(twWindowRoot, 0, 0) X(twCaptionActive, 1, 1) X(twCaptionInactive, 1, 2)          \
  X(twCaptionDisabled, 1, 3) X(twSmallCaptionActive, 2, 1) X(twSmallCaptionInactive, 2, 2)                     \
  X(twSmallCaptionDisabled, 2, 3) X(twFrameLeftActive, 7, 1) X(twFrameLeftInactive, 7, 2)                      \
  X(twFrameRightActive, 8, 1) X(twFrameRightInactive, 8, 2) X(twFrameBottomActive, 9, 1)                       \
  X(twFrameBottomInactive, 9, 2) X(twSmallFrameLeftActive, 10, 1) X(twSmallFrameLeftInactive, 10, 2)          \
  X(twSmallFrameRightActive, 11, 1) X(twSmallFrameRightInactive, 11, 2) X(twSmallFrameBottomActive, 12, 1)    \
  X(twSmallFrameBottomInactive, 12, 2) X(twCloseButtonNormal, 18, 1) X(twCloseButtonHot, 18, 2)               \
  X(twCloseButtonPushed, 18, 3) X(twCloseButtonDisabled, 18, 4) X(twMinButtonNormal, 15, 1)                  \
  X(twMinButtonHot, 15, 2) X(twMinButtonPushed, 15, 3) X(twMinButtonDisabled, 15, 4) X(twMaxButtonNormal, 17, 1) \
  X(twMaxButtonHot, 17, 2) X(twMaxButtonPushed, 17, 3) X(twMaxButtonDisabled, 17, 4)                           \
  X(twRestoreButtonNormal, 21, 1) X(twRestoreButtonHot, 21, 2) X(twRestoreButtonPushed, 21, 3)                 \
  X(twRestoreButtonDisabled, 21, 4) X(twHelpButtonNormal, 23, 1) X(twHelpButtonHot, 23, 2)                     \
  X(twHelpButtonPushed, 23, 3) X(twHelpButtonDisabled, 23, 4)
#define PM_THEMED_CHECKLISTBOX(X)                                                                              \
  X(tclCheckListBoxDontCare, 0, 0) X(tclCheckListBoxRoot, 0, 0) X(tclListItemNormal, 1, 1)                     \
  X(tclListItemDisabled, 1, 2)
// The grid's three drawing styles: plain, classic and gradient cells.
#define PM_THEMED_GRID(X)                                                                                      \
  X(tgGridDontCare, 0, 0) X(tgGridRoot, 0, 0) X(tgCellNormal, 1, 1) X(tgCellSelected, 1, 2)                    \
  X(tgCellRowSelectedLeft, 1, 3) X(tgCellRowSelectedCenter, 1, 4) X(tgCellRowSelectedRight, 1, 5)              \
  X(tgFixedCellNormal, 2, 1) X(tgFixedCellHot, 2, 2) X(tgFixedCellPressed, 2, 3) X(tgClassicCellNormal, 3, 1)  \
  X(tgClassicCellSelected, 3, 2) X(tgClassicCellRowSelectedLeft, 3, 3) X(tgClassicCellRowSelectedCenter, 3, 4) \
  X(tgClassicCellRowSelectedRight, 3, 5) X(tgClassicFixedCellNormal, 4, 1) X(tgClassicFixedCellHot, 4, 2)      \
  X(tgClassicFixedCellPressed, 4, 3) X(tgGradientCellNormal, 5, 1) X(tgGradientCellSelected, 5, 2)             \
  X(tgGradientCellRowSelectedLeft, 5, 3) X(tgGradientCellRowSelectedCenter, 5, 4)                              \
  X(tgGradientCellRowSelectedRight, 5, 5) X(tgGradientFixedCellNormal, 6, 1) X(tgGradientFixedCellHot, 6, 2)  \
  X(tgGradientFixedCellPressed, 6, 3) X(tgDropDownButtonNormal, 7, 1) X(tgDropDownButtonHot, 7, 2)            \
  X(tgDropDownButtonPressed, 7, 3) X(tgDropDownButtonDisabled, 7, 4) X(tgEllipsisButtonNormal, 8, 1)           \
  X(tgEllipsisButtonHot, 8, 2) X(tgEllipsisButtonPressed, 8, 3)
#define PM_THEMED_HINT(X) X(thHintDontCare, 0, 0) X(thHintRoot, 0, 0) X(thHintNormal, 1, 1) X(thHintBalloon, 2, 1)
#define PM_THEMED_PANEL(X) \
  X(tpPanelDontCare, 0, 0) X(tpPanelRoot, 0, 0) X(tpPanelBackground, 1, 1) X(tpPanelBevel, 2, 1)
#define PM_THEMED_TEXTLABEL(X) \
  X(ttlTextLabelDontCare, 0, 0) X(ttlTextLabelRoot, 0, 0) X(ttlTextLabelNormal, 0, 1) X(ttlTextLabelDisabled, 0, 2)

#define PM_THEMED_ENUMS(X)                                                                                      \
  X(TThemedButton, Button, PM_THEMED_BUTTON) X(TThemedComboBox, ComboBox, PM_THEMED_COMBOBOX)                  \
  X(TThemedEdit, Edit, PM_THEMED_EDIT) X(TThemedExplorerBar, ExplorerBar, PM_THEMED_EXPLORERBAR)               \
  X(TThemedHeader, Header, PM_THEMED_HEADER) X(TThemedListView, ListView, PM_THEMED_LISTVIEW)                   \
  X(TThemedMenu, Menu, PM_THEMED_MENU) X(TThemedProgress, Progress, PM_THEMED_PROGRESS)                        \
  X(TThemedScrollBar, ScrollBar, PM_THEMED_SCROLLBAR) X(TThemedSpin, Spin, PM_THEMED_SPIN)                     \
  X(TThemedStartPanel, StartPanel, PM_THEMED_STARTPANEL) X(TThemedStatus, Status, PM_THEMED_STATUS)            \
  X(TThemedTab, Tab, PM_THEMED_TAB) X(TThemedToolBar, ToolBar, PM_THEMED_TOOLBAR)                              \
  X(TThemedToolTip, ToolTip, PM_THEMED_TOOLTIP) X(TThemedTreeview, Treeview, PM_THEMED_TREEVIEW)               \
  X(TThemedWindow, Window, PM_THEMED_WINDOW) X(TThemedCheckListBox, CheckListBox, PM_THEMED_CHECKLISTBOX)     \
  X(TThemedGrid, Grid, PM_THEMED_GRID) X(TThemedHint, Hint, PM_THEMED_HINT)                                    \
  X(TThemedPanel, Panel, PM_THEMED_PANEL) X(TThemedTextLabel, TextLabel, PM_THEMED_TEXTLABEL)

#define PM_THEMED_VALUE(n, p, s) n,
#define PM_THEMED_ENUM_DECL(Type, Element, Table) enum Type { Table(PM_THEMED_VALUE) };
PM_THEMED_ENUMS(PM_THEMED_ENUM_DECL)
#undef PM_THEMED_ENUM_DECL
#undef PM_THEMED_VALUE

// --- Colours ---

// The style's element colours, in the order of the name table the colour files use.
#define PM_STYLE_COLORS(X)                                                                                       \
  X(Border) X(ButtonDisabled) X(ButtonFocused) X(ButtonHot) X(ButtonNormal) X(ButtonPressed) X(CategoryButtons) \
  X(CategoryButtonsGradientBase) X(CategoryButtonsGradientEnd) X(CategoryPanelGroup) X(ComboBox)              \
  X(ComboBoxDisabled) X(Edit) X(EditDisabled) X(Grid) X(GenericBackground) X(GenericGradientBase)               \
  X(GenericGradientEnd) X(HintGradientBase) X(HintGradientEnd) X(ListBox) X(ListBoxDisabled) X(ListView)       \
  X(Panel) X(PanelDisabled) X(Splitter) X(ToolBarGradientBase) X(ToolBarGradientEnd) X(TreeView) X(Window)
enum TStyleColor {
#define PM_SC_ENUM(n) sc##n,
  PM_STYLE_COLORS(PM_SC_ENUM)
#undef PM_SC_ENUM
      scStyleColorCount
};

#define PM_STYLE_FONTS(X)                                                                                        \
  X(ButtonTextDisabled) X(ButtonTextFocused) X(ButtonTextHot) X(ButtonTextNormal) X(ButtonTextPressed)          \
  X(CaptionTextInactive) X(CaptionTextNormal) X(CheckBoxTextDisabled) X(CheckBoxTextFocused) X(CheckBoxTextHot) \
  X(CheckBoxTextNormal) X(CheckBoxTextPressed) X(ComboBoxItemDisabled) X(ComboBoxItemFocused)                   \
  X(ComboBoxItemHot) X(ComboBoxItemNormal) X(ComboBoxItemSelected) X(EditBoxTextDisabled) X(EditBoxTextFocused) \
  X(EditBoxTextHot) X(EditBoxTextNormal) X(EditBoxTextSelected) X(GridItemFixedHot) X(GridItemFixedNormal)      \
  X(GridItemFixedPressed) X(GridItemNormal) X(GridItemSelected) X(GroupBoxTextDisabled) X(GroupBoxTextNormal)   \
  X(HeaderSectionTextDisabled) X(HeaderSectionTextHot) X(HeaderSectionTextNormal) X(HeaderSectionTextPressed)  \
  X(ListItemTextDisabled) X(ListItemTextFocused) X(ListItemTextHot) X(ListItemTextNormal)                       \
  X(ListItemTextSelected) X(MenuItemTextDisabled) X(MenuItemTextHot) X(MenuItemTextNormal)                     \
  X(MenuItemTextSelected) X(PanelTextDisabled) X(PanelTextNormal) X(PopupMenuItemTextDisabled)                 \
  X(PopupMenuItemTextHot) X(PopupMenuItemTextNormal) X(PopupMenuItemTextSelected) X(RadioButtonTextDisabled)   \
  X(RadioButtonTextFocused) X(RadioButtonTextHot) X(RadioButtonTextNormal) X(RadioButtonTextPressed)           \
  X(SmCaptionTextInactive) X(SmCaptionTextNormal) X(StatusPanelTextDisabled) X(StatusPanelTextNormal)         \
  X(TabTextActiveDisabled) X(TabTextActiveHot) X(TabTextActiveNormal) X(TabTextInactiveDisabled)               \
  X(TabTextInactiveHot) X(TabTextInactiveNormal) X(TextLabelDisabled) X(TextLabelFocused) X(TextLabelHot)      \
  X(TextLabelNormal) X(ToolItemTextDisabled) X(ToolItemTextHot) X(ToolItemTextNormal) X(ToolItemTextSelected)  \
  X(TreeItemTextDisabled) X(TreeItemTextFocused) X(TreeItemTextHot) X(TreeItemTextNormal)                      \
  X(TreeItemTextSelected) X(WindowTextDisabled) X(WindowTextNormal)
enum TStyleFont {
#define PM_SF_ENUM(n) sf##n,
  PM_STYLE_FONTS(PM_SF_ENUM)
#undef PM_SF_ENUM
      sfStyleFontCount
};

// The colours an element part in a state draws with.
enum TElementColor {
  ecBorderColor, ecFillColor, ecTextColor, ecGlyphColor, ecGradientColor1, ecGradientColor2, ecElementColorCount
};
enum TElementSize { esMinimum, esActual, esStretch };

// The style colour's name in lower case ("buttonnormal"); FromName ignores case.
String StyleColorName(TStyleColor color);
bool StyleColorFromName(const String& name, TStyleColor& color);
String StyleFontName(TStyleFont font);  // "ButtonTextNormal"
bool StyleFontFromName(const String& name, TStyleFont& font);
String ThemedElementName(TThemedElement element);  // "ComboBox"
bool ThemedElementFromName(const String& name, TThemedElement& element);

// Text options of DrawText: which of the given colours replace the element's.
enum TStyleTextFlag { stfTextColor, stfBorderColor, stfBorderSize, stfShadowColor, stfShadowOffset, stfGlowSize };
using TStyleTextFlags = uint8_t;
struct TStyleTextOptions {
  TStyleTextFlags Flags = 0;
  TColor TextColor = clNone;
  TColor BorderColor = clNone;
  Integer BorderSize = 0;
  TColor ShadowColor = clNone;
  TPoint ShadowOffset;
  Integer GlowSize = 0;
};

// Which system dialogs, menus and tool tips the engine would style (kept, not acted on).
enum TSystemHook { shMenus, shDialogs, shToolTips };
using TSystemHooks = uint8_t;

// A style file that cannot be read: the message names the file and the line.
PM_DECLARE_EXCEPTION(ECustomStyleException, Exception, u"")
PM_DECLARE_EXCEPTION(EStyleEngineException, Exception, u"")

// The parsed style: what the renderer and the colour calls read. Fields hold clNone when the
// style leaves them to the fallbacks.
struct TStyleElementEntry {
  TColor Colors[ecElementColorCount] = {clNone, clNone, clNone, clNone, clNone, clNone};
  bool NoFill = false, NoBorder = false;  // "none": the renderer skips it
  TSize Size;                              // 0x0: no size of its own
  TRect Content;                           // insets of the content rectangle
  bool HasContent = false;
  Integer Transparent = -1;  // -1 not said, 0 no, 1 yes
};
struct TStyleSheet {
  String Name;
  String Description;
  bool HasSysColors = false;
  TSysColorTable SysColors{};
  TColor StyleColors[scStyleColorCount];
  TColor FontColors[sfStyleFontCount];
  // Key: element, part, state; part or state -1 for "*".
  std::map<std::tuple<Integer, Integer, Integer>, TStyleElementEntry> Elements;
  TStyleSheet();
};
// Reads a style file's bytes; raises ECustomStyleException "Style file \"<source>\", line
// <n>: <what>" for anything it cannot take (at most 1 MiB; UTF-8, optional BOM).
void ReadStyleSheet(const uint8_t* data, size_t size, const String& source, TStyleSheet& out);

// --- The style services ---

class TCustomStyleServices : public TObject {
  PM_CLASS(TCustomStyleServices, TObject)
 public:
  TCustomStyleServices();
  ~TCustomStyleServices() override;
  // Leaves the manager's registry (the system style takes over if it was active).
  void BeforeDestruction() override;

  virtual String Name() const { return fSheet.Name; }
  // Styles are on: false only for the system style while the system's themes are off.
  virtual bool Enabled() const { return true; }
  virtual bool Available() const { return true; }
  virtual bool IsSystemStyle() const { return false; }

  // --- Colours ---
  // A system colour (clBtnFace...) as this style's RGB; other colours unchanged.
  TColor GetSystemColor(TColor color) const;
  const TSysColorTable& SystemColors() const;
  TColor GetStyleColor(TStyleColor color) const;
  TColor GetStyleFontColor(TStyleFont font) const;
  // False (and color clNone) for a colour the style does not give.
  bool GetElementColor(const TThemedElementDetails& details, TElementColor elementColor, TColor& color) const;

  // --- Element details ---
#define PM_THEMED_DETAILS_DECL(Type, Element, Table) \
  virtual TThemedElementDetails GetElementDetails(Type detail) const;
  PM_THEMED_ENUMS(PM_THEMED_DETAILS_DECL)
#undef PM_THEMED_DETAILS_DECL

  // --- Drawing; false when the style is not enabled or cannot draw the element ---
  bool DrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r, const TRect* clipRect = nullptr,
                   Integer dpi = 0);
  bool DrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r, TTextFormat flags,
                TColor color = clNone, Integer dpi = 0);
  bool DrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r, TTextFormat flags,
                const TStyleTextOptions& options, Integer dpi = 0);
  // The image list's image, centred in r.
  bool DrawIcon(HDC dc, const TThemedElementDetails& details, const TRect& r, TCustomImageList* images,
                Integer index);
  // Asks the window's parent to paint its background under r (r in the window's client
  // coordinates; the whole client area when null): WM_ERASEBKGND, then WM_PRINTCLIENT, with
  // the DC's origin moved to the parent's. The parent's colour is laid first.
  bool DrawParentBackground(HWND window, HDC target, const TThemedElementDetails* details, bool onlyIfTransparent,
                            const TRect* bounds = nullptr);
  bool DrawParentBackground(HWND window, HDC target, const TThemedElementDetails* details, bool onlyIfTransparent,
                            const TRect& bounds) {
    return DrawParentBackground(window, target, details, onlyIfTransparent, &bounds);
  }
  // The control's window border (client edge or WS_BORDER) in the edit border colours, into a
  // DC in window coordinates (the non-client painting's); the lower-right corner is kept
  // unless eraseLRCorner. False when the control has no border.
  bool PaintBorder(TWinControl* control, bool eraseLRCorner, HDC windowDC);
  // The same through the window's own non-client painting (WM_NCPAINT with wParam 1), which
  // calls the overload above; not again while that painting runs for the window.
  bool PaintBorder(TWinControl* control, bool eraseLRCorner);
  bool GetElementContentRect(HDC dc, const TThemedElementDetails& details, const TRect& bounds,
                             TRect& contentRect);
  // The size at 96 DPI, or scaled to dpi when one is given.
  bool GetElementSize(HDC dc, const TThemedElementDetails& details, TElementSize elementSize, TSize& size,
                      Integer dpi = 0);
  bool HasTransparentParts(const TThemedElementDetails& details) const;
  // The text's extent with the DC's font under the element (DrawText's measuring rules).
  bool GetTextExtent(HDC dc, const TThemedElementDetails& details, const String& text, TTextFormat flags,
                     const TRect* boundingRect, TRect& extentRect);

  const TStyleSheet& Sheet() const { return fSheet; }

 protected:
  virtual bool DoDrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r, const TRect* clipRect,
                             Integer dpi);
  virtual bool DoDrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r,
                          TTextFormat flags, const TStyleTextOptions& options, Integer dpi);
  virtual bool DoGetElementContentRect(HDC dc, const TThemedElementDetails& details, const TRect& bounds,
                                       TRect& contentRect);
  // The colours the flat renderer would use (style, then fallbacks).
  TColor ResolvedColor(const TThemedElementDetails& details, TElementColor elementColor) const;
  TStyleSheet fSheet;
};

// The system style: our neutral flat look; its Enabled follows the system's theme switch.
class TSystemStyle : public TCustomStyleServices {
  PM_CLASS(TSystemStyle, TCustomStyleServices)
 public:
  TSystemStyle();
  bool Enabled() const override;
  bool IsSystemStyle() const override { return true; }
};

// A style loaded from a style file.
class TCustomStyle : public TCustomStyleServices {
  PM_CLASS(TCustomStyle, TCustomStyleServices)
 public:
  TCustomStyle() = default;
  // Opened read-only, shared; on an error the style keeps what it held.
  void LoadFromFile(const String& fileName);
  void LoadFromStream(TStream* stream, const String& source = u"stream");
  // Whether a file is a style file this reader takes (no error raised).
  static bool IsValidStyle(const String& fileName);

 protected:
  // The style API's set-up and tear-down: the system colour hook behind ColorToRGB.
  static void InitStyleAPI();
  static void FinalizeStyleAPI();
  static bool StyleAPIInitialized();
};

// --- Style hooks registry ---

using TStyleHookClass = TClass;
// Grows with every registration change, so live hooks can check theirs cheaply.
uint32_t StyleHookGeneration();

// The registry of style hooks: per exact control class, each hook class with a count.
class TCustomStyleEngine : public TObject {
  PM_CLASS(TCustomStyleEngine, TObject)
 public:
  static void RegisterStyleHook(TClass controlClass, TStyleHookClass hookClass);
  // Raises EStyleEngineException for a pair that is not registered.
  static void UnRegisterStyleHook(TClass controlClass, TStyleHookClass hookClass);
  static Integer StyleHookCount(TClass controlClass, TStyleHookClass hookClass);
  // The hook classes registered for exactly this class, in registration order.
  static std::vector<TStyleHookClass> StyleHooks(TClass controlClass);
};
class TStyleEngine : public TCustomStyleEngine {
  PM_CLASS(TStyleEngine, TCustomStyleEngine)
};
using TCustomStyleEngineClass = TClass;

enum TStyleRegime { srOff, srSystem, srCustom };

class TStyleManager {
 public:
  // The style in use; never null (the system style when no other is set).
  static TCustomStyleServices* ActiveStyle();
  static TCustomStyleServices* SystemStyle();
  // Makes the style active (registering it, not owning it), installs its system colours
  // and sends CM_STYLECHANGED to every window. Null: the system style. Main thread only.
  static void SetStyle(TCustomStyleServices* style);
  // By name (case-insensitive); EStyleEngineException for an unknown name.
  static void SetStyle(const String& name);
  static bool TrySetStyle(const String& name, bool showErrorDialog = false);
  // Loads and registers a style the manager owns; ECustomStyleException for a bad file, and
  // EStyleEngineException when a style of that name is registered already.
  static TCustomStyleServices* LoadFromFile(const String& fileName);
  static void RegisterStyle(TCustomStyleServices* style);
  // Leaves the registry (frees it when the manager owns it); the system style takes over if
  // it was active. The system style itself stays.
  static void UnRegisterStyle(TCustomStyleServices* style);
  static TCustomStyleServices* Style(const String& name);
  static std::vector<String> StyleNames();
  static bool IsCustomStyleActive();
  static bool Enabled() { return ActiveStyle()->Enabled(); }
  static TStyleRegime Regime();
  // The system's theme switch (off: the classic look); tests flip it.
  static void SetSystemStyleEnabled(bool value);
  static TSystemHooks SystemHooks();
  static void SetSystemHooks(TSystemHooks value);
  static TCustomStyleEngineClass EngineClass();
  // Null: no engine.
  static void SetEngineClass(TCustomStyleEngineClass value);
  static TCustomStyleEngine* Engine();
  // How many style changes were broadcast (tests).
  static Integer ChangeCount();
};

TCustomStyleServices* StyleServices();

void InitializeThemes();
void FinalizeThemes();
