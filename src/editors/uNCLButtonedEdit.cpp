/*
 * Implements an edit with a glyph button inside its right edge, and the style hook that colours
 * and frames it. The glyph is a child window of the edit: it follows the mouse, caches its current
 * image as a bitmap and passes a click to the edit, which runs OnButtonClick or toggles its popup.
 * The button object holds the image indexes and computes the glyph's place, and the edit's right
 * text margin has to follow the glyph's width and visibility. Messages can arrive while the edit
 * has no button yet or no longer, hence the FButton tests.
 */
#include "editors/uNCLButtonedEdit.h"

#include "appservices/iAppContextGlobal.h"
#include "controls/iNCLDialogs.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/iPmImageListACe.h"
#include "controls/uPmImageListACe.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLEditButton)
PM_CLASS_IMPL(TNCLEditButton::TGlyph)
PM_CLASS_IMPL(TNCLCustButtonedEdit)
PM_CLASS_IMPL(TNCLCustEditStyleHook)

namespace {
// Painting of the window and its children in one pass (no flicker of the glyph).
constexpr Cardinal kExComposited = 0x02000000;
constexpr UINT kCtlColorMsgBox = 0x0132, kEditMessage334 = 334;

bool CustomStyle() { return TStyleManager::IsCustomStyleActive(); }

// An extension of the application: from the project's context (the process-wide style
// reference hands out its extensions), else from the global context.
template <class I>
IPtr<I> AppExtension() {
  // Looked up on each call and not kept, so an extension that appears later is found. Callers have
  // to expect null, which means that neither source has it.
  IPtr<I> r;
  if (IPtr<IPmStyle> style = GetPmStyle(); style && style->QueryInterface(I::IID, r.out()) == S_OK) return r;
  IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
  if (ctx && QueryExtension(ctx.get(), r)) return r;
  return nullptr;
}

IPtr<IPmOstrelStyleManagerACe> StyleManager() { return AppExtension<IPmOstrelStyleManagerACe>(); }

// System colours such as clWindow have the top bit set and are negative as a TColor, so they do
// not count as chosen; plain white, 0x00FFFFFF, does.
bool IsExplicitColor(TColor c) { return c >= 0; }
}  // namespace

bool HasOstrelStyleManager() { return StyleManager() != nullptr; }

TNCLImageList* ComponentImages() {
  IPtr<IPmImageListACe> service = AppExtension<IPmImageListACe>();
  return service ? service->GetImageList(u"ComponentImages") : nullptr;
}

TColor OstrelColor(const String& AName) {
  IPtr<IPmOstrelStyleManagerACe> manager = StyleManager();
  // Without a manager the result is kNoButtonColor, which PaintGlyph takes as a sign not to fill
  // the background.
  return manager ? manager->GetOSTRELColor(AName) : kNoButtonColor;
}

// --- The glyph ---

TNCLEditButton::TGlyph::TGlyph(TNCLEditButton* AButton)
    : TCustomControl(AButton->FEditControl), fButton(AButton) {
  SetParent(AButton->FEditControl);
  SetVisible(false);
  fBitMap = New<TPmBitmap>();
  fBitMap->SetPixelFormat(pf32bit);
}

void TNCLEditButton::TGlyph::BeforeDestruction() {
  FreeAndNil(fBitMap);
  inherited::BeforeDestruction();
}

void TNCLEditButton::TGlyph::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // Without a tab stop the Tab key passes from the edit straight to the next control.
  params.Style &= ~WS_TABSTOP;
  params.ExStyle |= kExComposited;
}

void TNCLEditButton::TGlyph::CreateWnd() {
  inherited::CreateWnd();
  if (!Visible()) return;
  // SetVisible may have run before the edit had a window, when UpdateEditMargins returns without
  // doing anything, so the margin is sent once the glyph's window exists.
  fButton->FEditControl->UpdateEditMargins();
  if (!fButton->FEditControl->ReadOnly()) fButton->SetEnabled(true);
}

// The control's click with the edit as the sender.
void TNCLEditButton::TGlyph::Click() {
  TNCLCustButtonedEdit* edit = fButton->FEditControl;
  // The edit's constructor installs GlyphClick here, so the action link is reached only after that
  // handler has been removed.
  if (OnClick) {
    OnClick(edit);
  } else if (!(ComponentState() & csDesigning) && ActionLink()) {
    ActionLink()->Execute(edit);
  }
}

void TNCLEditButton::TGlyph::CMStyleChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  // The cached bitmap was drawn for the old style. No image has the index -1, so the next
  // LoadBitmap draws it again.
  fBitMapIndexLoaded = -1;
}

void TNCLEditButton::TGlyph::Paint() {
  inherited::Paint();
  if (fButton->FEditControl->GetImages() && Visible()) PaintGlyph(GetClientRect());
}

void TNCLEditButton::TGlyph::WndProc(TMessage& msg) {
  TNCLCustButtonedEdit* edit = fButton->FEditControl;
  // Default handling would hand the message to the parent window, the edit, and open its standard
  // menu over the glyph.
  if (msg.Msg == WM_CONTEXTMENU && !edit->PopupMenu()) return;
  inherited::WndProc(msg);
  switch (msg.Msg) {
    case WM_LBUTTONDOWN:
      // With a menu the press opens it below the edit, in line with the glyph's left side, and the
      // state does not become bsPushed.
      if (fButton->FDropDownMenu) {
        if (!(ComponentState() & csDesigning)) {
          const TPoint p = ClientToScreen(TPoint{0, edit->Height()});
          fButton->FDropDownMenu->Popup(p.X, p.Y);
        }
      } else {
        fState = bsPushed;
      }
      break;
    case WM_LBUTTONUP:
    case CM_MOUSELEAVE:
      fState = bsNormal;
      break;
    case CM_MOUSEENTER:
      fState = bsHot;
      break;
    case CM_VISIBLECHANGED:
      fButton->UpdateBounds();
      break;
    default:
      // Messages that change nothing in the look of the glyph leave here, without the repaint
      // below.
      return;
  }
  Invalidate();
}

// An enabled glyph draws the image after the stored index, a disabled one the image at the index
// itself. The defaults 2, 4, 4 and 0 thus give 3 for normal, 5 for hot and pressed, and 0 for
// disabled. Hot, pressed or disabled indexes of -1 fall back to the normal one. The result -1,
// without images or while hidden, makes LoadBitmap return early.
Integer TNCLEditButton::TGlyph::GetGlyphImageIndex() {
  if (!fButton->FEditControl->GetImages() || !Visible()) return -1;
  if (Enabled()) {
    Integer index = fButton->FImageIndex;
    if (fState == bsHot && fButton->FHotImageIndex != -1) index = fButton->FHotImageIndex;
    if (fState == bsPushed && fButton->FPressedImageIndex != -1) index = fButton->FPressedImageIndex;
    return index + 1;
  }
  return fButton->FDisabledImageIndex != -1 ? fButton->FDisabledImageIndex : fButton->FImageIndex;
}

void TNCLEditButton::TGlyph::LoadBitmap() {
  const Integer index = GetGlyphImageIndex();
  // The index alone tells whether the cache is good, so whatever else changes the picture, such as
  // a new size or style, has to reset fBitMapIndexLoaded to -1.
  if (index < 0 || index == fBitMapIndexLoaded) return;
  TCustomImageList* images = fButton->FEditControl->GetImages();
  const TRect client = GetClientRect();
  fBitMap->SetSize(client.Width(), client.Height());
  TCanvas* canvas = fBitMap->Canvas();
  // The same colour fills the bitmap and is declared transparent, so the background shows wherever
  // the image leaves pixels untouched.
  canvas->Brush()->SetColor(kNoButtonColor);
  canvas->FillRect(Rect(0, 0, client.Width(), client.Height()));
  fBitMap->SetTransparentColor(kNoButtonColor);
  fBitMap->SetTransparent(true);
  // An index past the end of the list shows as a red block instead of an image.
  if (index >= images->Count()) {
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, client.Width(), client.Height()));
  } else {
    // Centres the image: 16 pixels in a client area of 20 start at 2.
    images->Draw(canvas, (client.Width() - images->Width()) / 2, (client.Height() - images->Height()) / 2, index,
                 true);
  }
  fBitMapIndexLoaded = index;
}

TColor TNCLEditButton::TGlyph::BackgroundColor() {
  TNCLCustButtonedEdit* edit = fButton->FEditControl;
  if (edit->ReadOnly() || !edit->Enabled()) return edit->EditButtonDisabledColor();
  TPoint cursor;
  // The cursor is asked as well as the state, because releasing the mouse button sets bsNormal
  // while the pointer may still be over the glyph.
  GetCursorPos(&cursor);
  const TPoint local = ScreenToClient(cursor);
  const TRect client = GetClientRect();
  const bool under = local.X >= client.Left && local.X < client.Right && local.Y >= client.Top && local.Y < client.Bottom;
  if (fState == bsHot || under) return edit->EditButtonHotColor();
  if (edit->HasInputFocus()) return edit->EditButtonFocusedColor();
  return edit->EditButtonNormalColor();
}

void TNCLEditButton::TGlyph::PaintGlyph(const TRect& ARect) {
  if (!Visible()) return;
  if (CustomStyle()) {
    TColor font, background;
    TNCLCustEditStyleHook::GetEditColors(fButton->FEditControl, font, background);
    // Keeps the glyph's own background equal to the edit's, which depends on its enabled and
    // read-only state.
    SetColor(background);
  }
  LoadBitmap();
  const TColor color = BackgroundColor();
  if (color != kNoButtonColor) {
    Canvas()->Brush()->SetColor(color);
    Canvas()->FillRect(GetClientRect());
  }
  fBitMap->Draw(Canvas(), Rect(ARect.Left, ARect.Top, ARect.Left + fBitMap->Width(), ARect.Top + fBitMap->Height()));
}

void TNCLEditButton::TGlyph::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_STYLECHANGED, TNCLEditButton::TGlyph::CMStyleChanged)});
}

// --- The button ---

TNCLEditButton::TNCLEditButton(TNCLCustButtonedEdit* AEditControl) : FEditControl(AEditControl) {
  // The glyph's constructor reads FEditControl for its owner and parent, so that field has to be
  // set before this line, as the initialiser list does.
  FGlyph = New<TGlyph>(this);
}

void TNCLEditButton::BeforeDestruction() {
  // The glyph leaves the edit's window before it is freed, and the pointer becomes null, which
  // UpdateBounds tests.
  if (FGlyph) {
    FGlyph->SetParent(nullptr);
    FreeAndNil(FGlyph);
  }
  inherited::BeforeDestruction();
}

HRESULT TNCLEditButton::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

bool TNCLEditButton::GetInterface(const TGUID& iid, void** obj) {
  if (iid == INCLEditButton::IID || iid == IInterface::IID) {
    *obj = static_cast<INCLEditButton*>(this);
    return true;
  }
  return inherited::GetInterface(iid, obj);
}

TPersistent* TNCLEditButton::GetOwner() { return FEditControl; }

bool TNCLEditButton::Enabled() const { return FGlyph->Enabled(); }

void TNCLEditButton::SetEnabled(bool value) {
  if (FGlyph->Enabled() == value) return;
  FGlyph->SetEnabled(value);
  FGlyph->Invalidate();
}

bool TNCLEditButton::Visible() const { return FGlyph->Visible(); }

void TNCLEditButton::SetVisible(bool value) {
  if (FGlyph->Visible() == value) return;
  FGlyph->SetVisible(value);
  // The text gains or loses the room of the glyph, so the margin has to follow.
  FEditControl->UpdateEditMargins();
}

// A hidden glyph counts as 0 wide, so callers can subtract the width without asking whether it
// shows.
Integer TNCLEditButton::Width() const { return FGlyph->Visible() ? FGlyph->Width() : 0; }

String TNCLEditButton::Hint() const { return FGlyph->Hint(); }

void TNCLEditButton::SetHint(const String& value) {
  if (FGlyph->Hint() != value) FGlyph->SetHint(value);
}

void TNCLEditButton::SetIndex(Integer& field, Integer value, TButtonState state) {
  if (field == value) return;
  field = value;
  // Repaints when the glyph is enabled and in the state this index belongs to. The cached bitmap
  // needs no reset, since LoadBitmap compares the resulting index.
  if (FGlyph->Enabled() && FGlyph->fState == state) FGlyph->Invalidate();
}

void TNCLEditButton::SetDisabledImageIndex(Integer value) {
  if (FDisabledImageIndex == value) return;
  FDisabledImageIndex = value;
  if (!FGlyph->Enabled()) FGlyph->Invalidate();
}

void TNCLEditButton::SetImageWidth(Integer value) {
  if (fImageWidth == value) return;
  fImageWidth = value;
  UpdateBounds();
}

void TNCLEditButton::Click() { FGlyph->Click(); }

// The edit does the watching for the button: its Notification calls this with null when the menu
// goes. A menu already being destroyed is left alone, because it is busy with its own
// notifications.
void TNCLEditButton::SetDropDownMenu(TPopupMenu* value) {
  if (FDropDownMenu == value) return;
  if (FDropDownMenu && !(FDropDownMenu->ComponentState() & csDestroying))
    FDropDownMenu->RemoveFreeNotification(FEditControl);
  FDropDownMenu = value;
  if (value) value->FreeNotification(FEditControl);
}

void TNCLEditButton::UpdateBounds() {
  // The glyph's constructor hides it, and CM_VISIBLECHANGED can lead here before FGlyph is
  // assigned.
  if (!FGlyph) return;
  TNCLCustButtonedEdit* edit = FEditControl;
  // An edit of 200 by 24 with images 16 wide and no border puts the glyph at 181 with a height of
  // 22. A border makes that 180 and 20. Inner and outer bevels of width 1 on the right, top and
  // bottom edges take 2 each, leaving 178 and 16.
  const Integer width = fImageWidth;
  Integer height = edit->Height() - 2;
  Integer left = edit->Width() - width - 3;
  if (edit->BorderStyle() != bsNone) {
    left -= 1;
    height -= 2;
  }
  if (edit->BevelKind() != bkNone) {
    const Integer b = (edit->BevelInner() != bvNone ? edit->BevelWidth() : 0) +
                      (edit->BevelOuter() != bvNone ? edit->BevelWidth() : 0);
    if (edit->BevelEdges() & (1u << beRight)) left -= b;
    if (edit->BevelEdges() & (1u << beTop)) height -= b;
    if (edit->BevelEdges() & (1u << beBottom)) height -= b;
  }
  FGlyph->SetBounds(left, 0, width, height);
  // The bitmap was made for the old size, so it has to be drawn again even for the same image.
  FGlyph->fBitMapIndexLoaded = -1;
}

// --- The buttoned edit ---

TNCLCustButtonedEdit::TNCLCustButtonedEdit(TComponent* owner) : TImplements(owner) {
  FImageChangeLink = New<TChangeLink>();
  FImageChangeLink->OnChange = {this, &TNCLCustButtonedEdit::ImageListChange};
  FButton = New<TNCLEditButton>(this);
  FButton->Glyph()->OnClick = {this, &TNCLCustButtonedEdit::GlyphClick};
  UpdateStyleColors();
}

void TNCLCustButtonedEdit::BeforeDestruction() {
  // The list must forget the link before the link is freed, or it would keep a dangling pointer.
  // FButton is null from here on, and the message handlers test it during the inherited
  // destruction.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  FreeAndNil(FImageChangeLink);
  FreeAndNil(FButton);
  inherited::BeforeDestruction();
}

void TNCLCustButtonedEdit::ImageListChange(TObject*) {
  if (HandleAllocated()) UpdateEditMargins();
}

// Under a custom style an edit without a list fetches the shared one on first use. Merely asking
// for the images can therefore register the change link, replace the button's image indexes and
// resize the glyph. If the service is absent the result stays null and the next call tries again.
TCustomImageList* TNCLCustButtonedEdit::GetImages() {
  if (!FImages && CustomStyle()) {
    if (IPtr<IPmImageListACe> service = AppExtension<IPmImageListACe>())
      FImages = service->GetImageList(u"ComponentImages");
    if (FImages) {
      FImages->RegisterChanges(FImageChangeLink);
      SetDefaultImageIndexes();
      FButton->SetImageWidth(FImages->Width());
    }
  }
  return FImages;
}

void TNCLCustButtonedEdit::SetImages(TCustomImageList* AList) {
  if (AList == FImages) return;
  if (FImages) {
    // A list owned by the edit is freed when it is replaced; one owned elsewhere only loses the
    // change link.
    if (FImages->Owner() == this)
      FreeAndNil(FImages);
    else
      FImages->UnRegisterChanges(FImageChangeLink);
  }
  FImages = AList;
  if (AList) {
    AList->RegisterChanges(FImageChangeLink);
    AList->FreeNotification(this);
    FButton->SetImageWidth(AList->Width());
  }
  FButton->UpdateBounds();
  UpdateEditMargins();
}

void TNCLCustButtonedEdit::SetDefaultImageIndexes() {
  FButton->SetImageIndex(2);
  FButton->SetDisabledImageIndex(0);
  FButton->SetHotImageIndex(4);
  FButton->SetPressedImageIndex(4);
}

void TNCLCustButtonedEdit::UpdateStyleColors() {
  // Under a custom style normal, hot and focused share one colour name, so the button's background
  // does not change under the mouse.
  if (CustomStyle()) {
    fEditButtonNormalColor = OstrelColor(u"acl_EditBackEnabled");
    fEditButtonDisabledColor = OstrelColor(u"acl_EditBackDisabled");
    fEditButtonHotColor = OstrelColor(u"acl_EditBackEnabled");
    fEditButtonFocusedColor = OstrelColor(u"acl_EditBackEnabled");
    return;
  }
  fEditButtonNormalColor = kNoButtonColor;
  fEditButtonDisabledColor = kNoButtonColor;
  fEditButtonHotColor = HasOstrelStyleManager() ? OstrelColor(u"acl_EditButtonHot") : kNoButtonColor;
  // Never an unassigned black under the system style.
  fEditButtonFocusedColor = kNoButtonColor;
}

void TNCLCustButtonedEdit::ButtonClick() {
  // A bound edit enters edit mode first, so the handler or the popup can change the field's value.
  // Assigning OnButtonClick replaces the popup entirely.
  if (Bound()) fDataLink->Edit();
  if (OnButtonClick)
    OnButtonClick(this);
  else
    TogglePopup();
}

void TNCLCustButtonedEdit::TogglePopup() {
  if (IsPopupVisible())
    CloseUp(true);
  else
    DropDown(true);
}

void TNCLCustButtonedEdit::GlyphClick(TObject*) {
  // The flag is set before the lookup, so a missing extension is asked for once per edit and not
  // at each click.
  if (!fProfilerTaken) {
    fProfilerTaken = true;
    // Without the profiler extension the click runs unprofiled.
    if (IPtr<IPmProfilerACe> extension = AppExtension<IPmProfilerACe>()) fProfiler = extension->GetCPNTProfiler();
  }
  // Profiler and name are held in locals because the click's handler may rename or free the edit,
  // and ExitProc still has to match EnterProc.
  IPtr<IPmProfiler> profiler = fProfiler;
  const String name = Name();
  if (profiler) profiler->EnterProc(name, u"OnGlyphButtonClick", nullptr);
  TScopeExit atEnd([&] {
    if (profiler) profiler->ExitProc(name, u"OnGlyphButtonClick", nullptr);
  });
  TWinControlHelper::RevealAndFocus(this);
  ButtonClick();
}

void TNCLCustButtonedEdit::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FImages) {
    FImages = nullptr;
    if (FButton) {
      FButton->UpdateBounds();
      UpdateEditMargins();
    }
  }
  if (FButton && component == FButton->DropDownMenu()) FButton->SetDropDownMenu(nullptr);
}

void TNCLCustButtonedEdit::KeyDown(Word& key, TShiftState shift) {
  // The shift state is cut down to Shift, Ctrl and Alt, so a mouse button held down does not spoil
  // the match. Setting the key to 0 stops further handling of it. While the button is hidden the
  // key works as in a plain edit.
  if (FButton->Visible() && ShortCut(key, shift & (ssShift | ssCtrl | ssAlt)) == fClickKey) {
    FButton->Click();
    key = 0;
    return;
  }
  inherited::KeyDown(key, shift);
}

void TNCLCustButtonedEdit::CMStyleChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  // Dropping the list lets GetImages fetch the shared one under the new style. This also applies
  // to a list assigned by the program, which has to be set again after a change of style.
  SetImages(nullptr);
}

void TNCLCustButtonedEdit::EMSetReadOnly(TMessage& msg) {
  VCL_INHERITED(msg);
  // WParam is nonzero when the edit becomes read-only, so the button is enabled just while the
  // text can be edited.
  if (FButton) FButton->SetEnabled(msg.WParam == 0);
}

void TNCLCustButtonedEdit::UpdateEditMargins() {
  if (!HandleAllocated() || !FButton) return;
  // One pixel separates text and glyph: a glyph 16 wide gives a right margin of 17, sent in the
  // high word, with 0 for the left margin in the low word.
  const Integer right = FButton->Visible() ? FButton->Glyph()->Width() + 1 : 0;
  SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MakeLParam(0, right));
  const String hint = TextHint();
  // Setting an equal hint can count as no change, so it is emptied first to have it applied again
  // with the new margins.
  SetTextHint(String());
  SetTextHint(hint);
  Invalidate();
}

void TNCLCustButtonedEdit::DefaultHandler(void* message) {
  inherited::DefaultHandler(message);
  auto* msg = static_cast<TMessage*>(message);
  if (!FButton) return;
  if (msg->Msg == WM_SIZE) FButton->UpdateBounds();
  // The edit sends this when it is about to paint its text, so the glyph is repainted along with
  // it.
  if (msg->Msg == CN_CTLCOLOREDIT) FButton->Glyph()->Invalidate();
}

void TNCLCustButtonedEdit::WndProc(TMessage& msg) {
  if ((msg.Msg == CN_CTLCOLOREDIT || msg.Msg == CN_CTLCOLORSTATIC) && FButton && FButton->Visible()) {
    TNCLEditButton::TGlyph* g = FButton->Glyph();
    const bool custom = CustomStyle();
    // WParam is the device context the edit is about to paint with, and cutting the glyph out
    // keeps the text background from covering it. For a glyph at 180, 0 of 16 by 20 the area is
    // 180 to 196 by 1 to 20 under a custom style, and 180 to 195 by 2 to 20 otherwise.
    ExcludeClipRect(reinterpret_cast<HDC>(msg.WParam), g->Left(), g->Top() + (custom ? 1 : 2),
                    g->Left() + g->Width() - (custom ? 0 : 1), g->Height());
  }
  inherited::WndProc(msg);
  if (!FButton) return;
  const bool loading = ComponentState() & csLoading;
  switch (msg.Msg) {
    case CM_FONTCHANGED:
      if (!loading) UpdateEditMargins();
      break;
    case CM_BORDERCHANGED:
      if (!loading) FButton->UpdateBounds();
      break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      Invalidate();
      FButton->Glyph()->Invalidate();
      break;
    default:
      break;
  }
}

void TNCLCustButtonedEdit::SetBorderStyle(TBorderStyle value) {
  if (fBorderStyle == value) return;
  fBorderStyle = value;
  // WndProc answers this message with UpdateBounds, whose result depends on the border and the
  // bevel; the two setters below rely on the same path.
  Perform(CM_BORDERCHANGED);
}

void TNCLCustButtonedEdit::SetBevelKind(TBevelKind value) {
  if (fBevelKind == value) return;
  fBevelKind = value;
  Perform(CM_BORDERCHANGED);
}

void TNCLCustButtonedEdit::SetBevelEdges(TBevelEdges value) {
  if (fBevelEdges == value) return;
  fBevelEdges = value;
  Perform(CM_BORDERCHANGED);
}

void TNCLCustButtonedEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_STYLECHANGED, TNCLCustButtonedEdit::CMStyleChanged),
                                          PM_MESSAGE(EM_SETREADONLY, TNCLCustButtonedEdit::EMSetReadOnly)});
}

// --- The style hook ---

void TNCLCustEditStyleHook::GetEditColors(TWinControl* AControl, TColor& AFontColor, TColor& ABackgroundColor) {
  TCustomStyleServices* style = TStyleManager::ActiveStyle();
  auto* edit = dynamic_cast<TNCLCustEdit*>(AControl);
  // The disabled colours come before a colour chosen for the edit, so a read-only edit looks
  // disabled even with a Color of its own. Otherwise an explicit colour wins, and a system colour
  // such as clWindow gives way to the style.
  if (!AControl->Enabled() || (edit && edit->ReadOnly())) {
    ABackgroundColor = style->GetStyleColor(scEditDisabled);
    AFontColor = style->GetStyleFontColor(sfEditBoxTextDisabled);
    return;
  }
  if (edit) {
    ABackgroundColor = IsExplicitColor(edit->Color()) ? edit->Color() : style->GetStyleColor(scEdit);
    AFontColor = IsExplicitColor(edit->Font()->Color()) ? edit->Font()->Color()
                                                         : style->GetStyleFontColor(sfEditBoxTextNormal);
    return;
  }
  ABackgroundColor = style->GetStyleColor(scEdit);
  AFontColor = style->GetStyleFontColor(sfEditBoxTextNormal);
}

void TNCLCustEditStyleHook::UpdateColors() {
  inherited::UpdateColors();
  if (!CustomStyle() || !Control()) return;
  TColor font, background;
  GetEditColors(Control(), font, background);
  FontColor = font;
  Brush()->SetColor(background);
}

bool TNCLCustEditStyleHook::HandleMessage(TMessage& msg) {
  const UINT m = msg.Msg;
  // The ranges take in the colour messages from the message box to the static control, and the
  // same ones shifted by CN_BASE, which is how the VCL reflects them to the control.
  const bool colourMessage = m == EM_SETREADONLY || m == kEditMessage334 || (m >= kCtlColorMsgBox && m <= WM_CTLCOLORSTATIC) ||
                             m == CM_ENABLEDCHANGED || m == CM_COLORCHANGED || m == CM_FONTCHANGED ||
                             (m >= CN_BASE + kCtlColorMsgBox && m <= CN_CTLCOLORSTATIC);
  if (colourMessage && CustomStyle()) {
    // The control handles it itself; the hook only follows its colours.
    UpdateColors();
    return false;
  }
  const bool handled = inherited::HandleMessage(msg);
  if (m == WM_ERASEBKGND) InvalidateNC();
  return handled;
}

void TNCLCustEditStyleHook::PaintBackground(TCanvas* canvas) {
  if (CustomStyle())
    if (auto* edit = dynamic_cast<TNCLCustButtonedEdit*>(Control()); edit && edit->Button()->Visible()) {
      const TRect r = edit->Button()->Glyph()->BoundsRect();
      // Erasing leaves the glyph's rectangle out, since the glyph paints its own background there.
      ExcludeClipRect(canvas->Handle(), r.Left, r.Top, r.Right, r.Bottom);
    }
  inherited::PaintBackground(canvas);
}

String TNCLCustEditStyleHook::FrameColorName(TWinControl* AControl) {
  auto* edit = dynamic_cast<TNCLCustEdit*>(AControl);
  if (!edit) return u"acl_EditFrameUnfocused";
  const bool usable = !edit->ReadOnly() && edit->Enabled();
  // HandleAllocated is asked first because Handle would create the window. A focused edit that is
  // read-only or does without the focus frame gets the disabled colour, not the unfocused one.
  const bool focused = edit->HandleAllocated() && GetFocus() == edit->Handle();
  if (focused) return edit->ShowFrameOnFocus() && usable ? u"acl_EditFocusFrame" : u"acl_EditFrameDisabled";
  return usable ? u"acl_EditFrameUnfocused" : u"acl_EditFrameDisabled";
}

void PaintStyledEditFrame(TCanvas* canvas, TWinControl* control, const String& AFrameColorName, Integer ABottomInset,
                          bool ARounded) {
  const TRect r = Rect(0, 0, control->Width(), control->Height());
  canvas->Brush()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsSolid);
  // Two nested one-pixel frames in white wipe the old border, then the inside is cut out of the
  // clipping so that later drawing stays in the border. At 100 by 24 with an inset of 4, the
  // protected area runs from 2 to 98 and from 2 to 18. Without rounding the function ends with
  // that clipping still in place.
  canvas->FrameRect(r);
  canvas->FrameRect(Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
  ExcludeClipRect(canvas->Handle(), r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2 - ABottomInset);
  if (!ARounded) return;
  const HDC dc = canvas->Handle();
  TSavedDeviceContext saved(dc);
  canvas->Pen()->SetColor(OstrelColor(AFrameColorName));
  canvas->Brush()->SetStyle(bsClear);
  canvas->RoundRect(1, 1, control->Width() - 1, control->Height() - 1, 2, 2);
  canvas->Brush()->SetStyle(bsSolid);
}

void TNCLCustEditStyleHook::PaintNC(TCanvas* canvas) {
  if (!CustomStyle()) return inherited::PaintNC(canvas);
  // The colours are renewed at each frame painting because the enabled, read-only and focus states
  // may have changed since; FrameColorName reads them anew as well.
  UpdateColors();
  PaintStyledEditFrame(canvas, Control(), FrameColorName(Control()), 4, true);
}

void InitializeNCLButtonedEdit() {
  TNCLEditButton::TGlyph::RegisterMessages();
  TNCLCustButtonedEdit::RegisterMessages();
  RegisterClass(TNCLCustButtonedEdit::StaticClass());
}

void FinalizeNCLButtonedEdit() {
  // The handler tables are kept per class, so the glyph's and the edit's are removed separately,
  // before the edit's class itself is unregistered.
  for (TClass c : {TNCLCustButtonedEdit::StaticClass(), TNCLEditButton::TGlyph::StaticClass()})
    UnregisterMessageHandlers(c);
  UnRegisterClass(TNCLCustButtonedEdit::StaticClass());
}
