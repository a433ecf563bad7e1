#include "controls/iNCLDialogs.h"

bool TWinControlHelper::CanSetFocus(TWinControl* Self) {
  if (!Self->CanFocus()) return false;
  TCustomForm* form = GetParentForm(Self, true);
  return form && form->Visible() && form->Enabled();
}

void TWinControlHelper::SetFocusIfPossible(TWinControl* Self) {
  if (CanSetFocus(Self)) Self->SetFocus();
}

void TWinControlHelper::RevealAndFocus(TWinControl* Self) {
  if (RevealControl(Self)) SetFocusIfPossible(Self);
}

bool TWinControlHelper::RevealControl(TControl* C) {
  IPtr<INCLTabSheet> sheet;
  if (ObjSupports(C, sheet)) {
    IPtr<INCLPageControl> pages = sheet->GetPageControl();
    if (!pages || !RevealControl(pages->GetControl())) return false;
    return pages->PmSetActivePage(sheet.get());
  }
  IPtr<IPmRevealableControl> revealable;
  if (!C->Visible() && ObjSupports(C, revealable)) revealable->Reveal();
  if (C->Parent()) return RevealControl(C->Parent());
  return C->InheritsFrom(TCustomForm::StaticClass()) && C->Enabled();
}

bool TWinControlHelper::IsOnVisiblePage(TWinControl* Self) {
  if (!Self->Visible()) return false;
  TWinControl* parent = Self->Parent();
  if (parent && ObjSupports(Self, INCLTabSheet::IID)) {
    IPtr<INCLPageControl> pages;
    if (!ObjSupports(parent, pages)) return false;
    IPtr<INCLTabSheet> active = pages->GetActivePage();
    if (!active || active->GetControl() != Self) return false;
  }
  return parent ? IsOnVisiblePage(parent) : true;
}

String TWinControlHelper::TabbedParentPath(TWinControl* Self) {
  String path;
  IPtr<IPmWinControl> parent;
  if (ObjSupports(Self->Parent(), parent)) path = parent->TabbedParentPath();
  if (path.empty() && ObjSupports(Self->Owner(), IPmSiteFormOwner::IID)) path = u"TSiteForm";
  if (!path.empty() && (ObjSupports(Self, INCLPageControl::IID) || ObjSupports(Self, INCLTabSheet::IID)))
    path += u"." + Self->Name();
  return path;
}

bool TWinControlHelper::ContainsControlDeep(TWinControl* Self, TControl* AControl) {
  if (!AControl) return false;
  for (Integer i = 0; i < Self->ControlCount(); ++i) {
    TControl* c = Self->Controls(i);
    if (c == AControl) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && ContainsControlDeep(w, AControl)) return true;
  }
  return false;
}

void TWinControlHelper::DestroyHandleForRecreate(TWinControl* Self) {
  if (!Self->HandleAllocated() || (Self->ControlState() & csRecreating)) {
    Self->DestroyHandle();
    return;
  }
  Self->SetControlState(Self->ControlState() | csRecreating);
  try {
    Self->DestroyHandle();
  } catch (...) {
    Self->SetControlState(Self->ControlState() & ~csRecreating);
    throw;
  }
  Self->SetControlState(Self->ControlState() & ~csRecreating);
}

void TWinControlHelper::DoSelectNext(TWinControl* Self, TWinControl* ACurControl, bool AGoForward,
                                     bool ACheckTabStop) {
  Self->SelectNext(ACurControl, AGoForward, ACheckTabStop);
}

bool TWinControlHelper::CallDoKeyPress(TWinControl* Self, TMessage& AMessage) { return Self->DoKeyPress(AMessage); }
