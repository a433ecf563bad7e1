/*
 * Fills a list with completion candidates, draws them row by row and hands the picked one to an
 * event. Declarations reach the parser's tree through ParseSS, ReadFromScript and AddReserved;
 * CorrrectCompletion then asks the parser for matches and copies them into the list. The row
 * objects are parser entities, which both the drawing code and DoCompletion cast back, so a row
 * depends on its entity still existing. The last filter is kept between a request and the drawing,
 * which marks it inside the names. The parser lives from the constructor to FormDestroy, and the
 * methods that fill or search the tree use it without a check.
 */
#include "scriptingeditor/fPmCodeComplForm.h"

#include <algorithm>

#include "editors/uPmListBox.h"
#include "editors/uPmMemo.h"
#include "persistence/uParams.h"
#include "scripting/uScClasses.h"
#include "scripting/uScRegistration.h"
#include "scripting/uScScript.h"
#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TPmCodeComplForm)

namespace {

// These words seed the hidden memo once, in the constructor. AddReserved reads the memo and not
// this table, so lines changed in the memo count from its next call.
const char16_t* const kReservedWords[] = {
    u"and",  u"array", u"begin", u"break",    u"case", u"const",  u"continue", u"div",  u"do",   u"downto", u"else",
    u"end",  u"except", u"exit", u"finally",  u"for",  u"function", u"if",     u"in",   u"is",   u"mod",    u"not",
    u"of",   u"on",    u"or",    u"procedure", u"repeat", u"set", u"shl",      u"shr",  u"then", u"to",     u"type",
    u"try",  u"until", u"uses",  u"var",      u"while", u"with",  u"xor",      u"Result"};

// Upper bound in pixels for the width a drawn row may ask for: a row that needs 1200 widens the
// form to 1000.
constexpr Integer kMaxWidth = 1000;
// TColor holds blue in the high byte and red in the low one, so 0xFF0000 is blue and 0x0000FF is
// red.
constexpr TColor kGreen = 0x008000, kBlue = 0xFF0000, kNavy = 0x800000, kMaroon = 0x000080, kAqua = 0xFFFF00,
                 kFuchsia = 0xFF00FF, kRed = 0x0000FF, kGrey = 0x808080;

// Requests do not nest (a message handled during one may ask again); GUI thread only.
bool gInRequest = false;

// Colours the kind caption of an unselected row; the text after it is drawn in other colours.
// Kinds without a case, such as constants, constructors and reserved words, come out black.
TColor KindColor(TCcStatementType kind) {
  switch (kind) {
    case stFunction: case stProcedure: case stClassFunction: case stClassProcedure: case stMethod: return kGreen;
    case stFormalParam: case stVar: case stLocalVar: case stProperty: case stIndexProperty: return kBlue;
    case stType: return kNavy;
    case stClass: return kMaroon;
    case stEvent: return kAqua;
    case stEnum: case stEnumSet: case stEnumVar: return kFuchsia;
    default: return clBlack;
  }
}

// Replaces the first exact occurrence.
void ReplaceFirst(String& text, const String& what, const String& with) {
  const size_t at = text.find(what);
  if (at != String::npos) text.replace(at, what.size(), with);
}

}  // namespace

// The drawing code leaves 60 pixels between the start of this caption and the next text, so a new
// caption has to stay short.
String CodeComplKindCaption(TCcStatementType AKind) {
  switch (AKind) {
    case stFunction: return u"function";
    case stProcedure: return u"procedure";
    case stFormalParam: return u"parameter";
    case stVar: return u"var";
    case stType: return u"type";
    case stConst: return u"const";
    case stLocalVar: return u"local var";
    case stLocalType: return u"loc type";
    case stLocalConst: return u"loc const";
    case stClass: return u"class";
    case stConstructor: return u"constructor";
    case stDestructor: return u"destructor";
    case stClassFunction: return u"class func";
    case stClassProcedure: return u"class proc";
    case stEvent: return u"event";
    case stProperty: return u"property";
    case stIndexProperty: return u"index prop";
    case stEnum: return u"enum";
    case stEnumSet: return u"enum set";
    case stEnumVar: return u"enum var";
    case stMethod: return u"method";
    case stReserved: return u"reserved";
    case stDataField: return u"field";
    case stDataClass: return u"data class";
    default: return u"unknown";
  }
}

TPmCodeComplForm::TPmCodeComplForm(TComponent* AOwner) : TForm(AOwner) {
  // Built as the form would be read from its resource: inside the loading bracket.
  BeginLoading();
  SetName(u"PmCodeComplForm");
  SetBorderIcons(0);
  SetBorderStyle(bsNone);
  SetClientSize(566, 166);
  Constraints()->SetMinWidth(256);
  Constraints()->SetMinHeight(128);
  SetColor(clBtnFace);
  Font()->SetName(u"MS Shell Dlg 2");
  Font()->SetHeight(-11);
  SetKeyPreview(true);
  OnShow = {this, &TPmCodeComplForm::FormShow};
  OnDestroy = {this, &TPmCodeComplForm::FormDestroy};

  lbCompletion = New<TPmListBox>(this);
  lbCompletion->SetName(u"lbCompletion");
  lbCompletion->SetParent(this);
  lbCompletion->SetAlign(alClient);
  // Owner drawing with a fixed row height is what brings lbCompletionDrawItem into play.
  lbCompletion->SetStyle(lbOwnerDrawFixed);
  lbCompletion->SetScrollWidth(150);
  lbCompletion->SetTabOrder(0);
  lbCompletion->OnDblClick = {this, &TPmCodeComplForm::lbCompletionDblClick};
  lbCompletion->OnDrawItem = {this, &TPmCodeComplForm::lbCompletionDrawItem};
  lbCompletion->OnKeyDown = {this, &TPmCodeComplForm::lbCompletionKeyDown};

  mmReserved = New<TPmMemo>(this);
  mmReserved->SetName(u"mmReserved");
  mmReserved->SetParent(this);
  // The memo is never shown by this code; it serves as storage for the words.
  mmReserved->SetVisible(false);
  for (const char16_t* word : kReservedWords) mmReserved->Lines()->Add(word);

  fCcPasPar = std::make_unique<TCcPasPar>();
  fDataTree = std::make_unique<TStringList>();
}

void TPmCodeComplForm::AfterConstruction() {
  // Closes the bracket that the constructor opened with BeginLoading, before the inherited step
  // runs.
  EndLoading();
  inherited::AfterConstruction();
}

void TPmCodeComplForm::FormDestroy(TObject*) {
  // Both members are emptied before either object dies. The locals are destroyed at the end of the
  // scope, the tree list first, and a row drawn meanwhile finds no parser and returns at once.
  std::unique_ptr<TCcPasPar> parser = std::move(fCcPasPar);
  std::unique_ptr<TStringList> tree = std::move(fDataTree);
}

// --- Window ---

void TPmCodeComplForm::CreateParams(TCreateParams& params) {
  // The inherited call has to come first: Style is then replaced as a whole, while the class style
  // is extended by one bit. CS_SAVEBITS lets Windows restore the screen area under the popup
  // without repainting the windows below.
  inherited::CreateParams(params);
  params.Style = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER;
  params.WindowClassStyle |= CS_SAVEBITS;
}

// The click is still delivered to the list, so rows can be picked by mouse while the editor's
// window stays active.
void TPmCodeComplForm::WMMouseActivate(TMessage& msg) { msg.Result = MA_NOACTIVATE; }

// The window is placed and shown without activation first, and SetVisible then brings the form's
// own state in line. Left and Top are read here, so SetPosition has to be called earlier.
void TPmCodeComplForm::Show() {
  SetWindowPos(Handle(), HWND_TOP, Left(), Top(), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetVisible(true);
}

void TPmCodeComplForm::Hide() {
  // Asking for Handle would create a window merely to hide it, hence the test.
  if (HandleAllocated())
    SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  SetVisible(false);
}

// The list becomes the form's active control; a focus moved into the popup would activate it.
void TPmCodeComplForm::FormShow(TObject*) {
  lbCompletion->Font()->SetName(u"Arial");
  lbCompletion->Font()->SetSize(8);
  lbCompletion->SetDoubleBuffered(true);
  SetActiveControl(lbCompletion);
  if (lbCompletion->Items()->Count() > 0) lbCompletion->SetItemIndex(0);
}

// Sender's Left and Top are relative to its parent, so the parent converts them to screen
// coordinates. The edge tests assume 320 by 240 pixels, not the form's real size. On a 1920 by
// 1080 screen, a point at 1700, 900 gives 2020 and 1140, both too large, so the form goes to 1380,
// 644.
void TPmCodeComplForm::SetPosition(TWinControl* Sender, TPoint Value) {
  TWinControl* origin = Sender->Parent() ? Sender->Parent() : Sender;
  TPoint p = origin->ClientToScreen(TPoint{Sender->Left(), Sender->Top() + 18});
  p.X += Value.X;
  p.Y += Value.Y;
  SetLeft(p.X + 320 > Screen()->Width() ? p.X - 320 : p.X);
  SetTop(p.Y + 240 > Screen()->Height() ? p.Y - 256 : p.Y);
}

// --- Requests ---

bool TPmCodeComplForm::ReadBoolSetting(const String& AName, bool ADefault) {
  // The default stands in for a missing context, a missing parameter and a text that cannot be
  // read as a boolean.
  if (!fSiteContext) return ADefault;
  TOwned<TPmParameters> params{New<TPmParameters>()};
  fSiteContext->GetCompanyCache()->LoadProperties(AName, params.get());
  if (!params->ParamExist(AName)) return ADefault;
  TPmParameter* p = params->ParamByName(AName);
  // The parameter is read by its own data type, and any number other than zero counts as true, so
  // 2 and 0.5 both switch the setting on.
  switch (p->DataType()) {
    case dtSmallint: case dtInteger: case dtWord: case dtAutoInc: return p->GetAsInteger() != 0;
    case dtBoolean: return p->GetAsBoolean();
    case dtFloat: case dtCurrency: case dtBCD: return p->GetAsFloat() != 0;
    case dtDate: case dtTime: case dtDateTime: return p->GetAsDateTime() != 0;
    default: {
      bool value = ADefault;
      return TryStrToBool(p->GetAsString(), value) ? value : ADefault;
    }
  }
}

bool TPmCodeComplForm::CorrrectCompletion(const String& AFilter, const String& AParentClass,
                                          const String& ANameStream, Integer ALine) {
  // A refused request leaves the filter and the list of the running one untouched.
  if (gInRequest) return false;
  // The rollback restores the flag on every way out, exceptions included; otherwise one failed
  // request would block the later ones.
  TValueRollback clear(gInRequest, true);
  fFilter = AFilter;
  // The setting has the opposite sense of the field: FilterEx on means a match need not be at the
  // start. Each request overwrites what SetFindFromBegin stored.
  fFindFromBegin = !ReadBoolSetting(u"FilterEx", false);
  TStringList found;
  const bool result =
      fCcPasPar->CorrrectCompletion(AFilter, AParentClass, String(), ANameStream, ALine, fFindFromBegin, &found);
  // The rows take over the texts and object pointers, so found may go at the end of the method.
  // The update bracket keeps the list from repainting per row.
  lbCompletion->Items()->BeginUpdate();
  lbCompletion->Items()->Clear();
  for (Integer i = 0; i < found.Count(); ++i) lbCompletion->Items()->AddObject(found.Strings(i), found.Objects(i));
  lbCompletion->Items()->EndUpdate();
  if (lbCompletion->Items()->Count() > 0) lbCompletion->SetItemIndex(0);
  // This is the parser's answer, not a statement about the number of rows.
  return result;
}

// The popup is hidden before the event runs, so the handler works with the list already out of the
// way. Without a selected row the popup just closes and nothing is reported.
void TPmCodeComplForm::DoCompletion() {
  Hide();
  const Integer index = lbCompletion->ItemIndex();
  if (index < 0 || !fOnCompletion) return;
  fOnCompletion(this, static_cast<TCcParEntity*>(lbCompletion->Items()->Objects(index)), index);
}

void TPmCodeComplForm::lbCompletionDblClick(TObject*) {
  // A key handler on the form sees the double click as a typed Enter before the completion runs.
  // What it does to the key is lost, as the variable is local.
  if (OnKeyPress) {
    Char enter = 13;
    OnKeyPress(this, enter);
  }
  DoCompletion();
}

void TPmCodeComplForm::lbCompletionKeyDown(TObject*, Word& Key, TShiftState) {
  // Tab and Enter accept the row, Esc closes without a choice. Key is left unchanged in each case.
  if (Key == VK_TAB || Key == VK_RETURN)
    DoCompletion();
  else if (Key == VK_ESCAPE)
    Hide();
}

// --- Drawing ---

void TPmCodeComplForm::lbCompletionDrawItem(TWinControl*, Integer Index, const TRect& Rect, TOwnerDrawStates State) {
  // Returns before the row's entity is touched when the parser is gone or its root holds nothing.
  if (!fCcPasPar || !lbCompletion->Visible() || fCcPasPar->RootEntity()->KindPars().Count() < 1) return;
  TCanvas* canvas = lbCompletion->Canvas();
  auto* ent = static_cast<TCcParEntity*>(lbCompletion->Items()->Objects(Index));
  if (!canvas || !ent) return;
  const Integer h = Rect.Bottom - Rect.Top;
  const bool selected = State & odSelected;
  const bool styled = TStyleManager::IsCustomStyleActive();
  TColor itemColor;
  if (selected) {
    canvas->Brush()->SetColor(styled ? TStyleManager::ActiveStyle()->GetSystemColor(clHighlight) : clHighlight);
    itemColor = styled ? TStyleManager::ActiveStyle()->GetSystemColor(clBlack) : clBlack;
  } else {
    canvas->Brush()->SetColor(lbCompletion->Color());
    itemColor = KindColor(ent->StatementKind());
  }
  canvas->Font()->SetColor(itemColor);
  canvas->FillRect(Rect);

  // The icon's square.
  const TColor brush = canvas->Brush()->Color();
  // Pen style and brush colour are put back after the icon, because the canvas is used for the
  // next row too.
  const TPenStyle pen = canvas->Pen()->Style();
  canvas->Pen()->SetStyle(psClear);
  canvas->Font()->SetColor(clWhite);
  canvas->FillRect(::Rect(Rect.Left, Rect.Top, Rect.Left + h, Rect.Top + h));
  canvas->Brush()->SetColor(kGreen);
  if (TIcon* icon = ent->Icon()) {
    const Integer x = Rect.Left + 4;
    icon->Draw(canvas, ::Rect(x, Rect.Top, x + icon->Width(), Rect.Top + icon->Height()));
  }
  canvas->Brush()->SetColor(brush);
  canvas->Pen()->SetStyle(pen);
  canvas->Font()->SetColor(itemColor);
  // A clear brush makes the texts draw without a background box over the row's fill.
  canvas->Brush()->SetStyle(bsClear);

  canvas->TextOut(Rect.Left + h + 8, Rect.Top, CodeComplKindCaption(ent->StatementKind()));
  if (!selected) itemColor = clWindowText;
  canvas->Font()->SetColor(itemColor);
  canvas->Font()->SetStyle(0);
  // x is the offset from the row's left edge and ends up as the width the row needs. With a row 16
  // pixels high the caption starts at 24 and the next text at 84.
  Integer x = h + 8 + 60;
  const Integer blank = canvas->TextWidth(u" ");
  // Draws at the current x and returns the text's width without moving x; the caller adds it. The
  // font style must be set before the call, since the same font is used for measuring.
  auto write = [&](const String& text) {
    canvas->TextOut(Rect.Left + x, Rect.Top, text);
    return canvas->TextWidth(text);
  };

  x += write(ent->ParentClass()) + blank;

  canvas->Font()->SetStyle(1u << fsBold);
  const String& name = ent->NameEnt();
  if (fFilter.empty()) {
    x += write(name) + blank;
  } else {
    // The search ignores case, while the pieces are cut from the name as spelled. Filter "st" in
    // "TestList" is found at 2, giving "Te", a red "st" and "List".
    size_t p = UpperCase(name).find(UpperCase(fFilter));
    if (p == String::npos) p = 0;  // a name without the filter marks its first characters
    x += write(name.substr(0, p)) + 1;
    canvas->Font()->SetColor(kRed);
    // The minimum covers a name shorter than the filter: "Ab" with filter "xyz" has no match, so p
    // is 0 and both characters are marked.
    const String marked = name.substr(p, std::min(fFilter.size(), name.size() - p));
    x += write(marked);
    canvas->Font()->SetColor(itemColor);
    x += write(name.substr(p + marked.size())) + blank;
  }

  canvas->Font()->SetStyle(0);
  // Enum entities show their value names in the place where others show arguments.
  x += write(ent->EnumPar().empty() ? ent->Arguments() : ent->EnumPar()) + blank;

  const String& module = ent->ModuleName();
  // Reserved words and items read from a script object carry no module suffix; texts parsed under
  // the local module name do.
  if (!module.empty() && module != ccModuleReserved && module != ccModuleSys) {
    canvas->Font()->SetStyle(1u << fsItalic);
    canvas->Font()->SetColor(kGrey);
    x += write(u" (" + module + u")");
  }
  canvas->Brush()->SetStyle(bsSolid);

  // The required width only grows here: after rows of 420 and 380 it stays at 420 until
  // SetRequiredWidth resets it.
  x = std::min(x, kMaxWidth);
  if (fRequiredWidth < x) fRequiredWidth = x;
  if (Width() < x) SetWidth(x);
}

// --- Filling the tree ---

void TPmCodeComplForm::AddReserved() {
  // New entities are created on each call without looking for existing ones, so a repeated call
  // without clearing adds the words again.
  for (Integer i = 0; i < mmReserved->Lines()->Count(); ++i) {
    auto* ent = New<TCcParEntity>(fCcPasPar->RootEntity());
    ent->SetStatementKind(stReserved);
    ent->SetNameEnt(mmReserved->Lines()->Strings(i));
    ent->SetModuleName(ccModuleReserved);
  }
}

void TPmCodeComplForm::ParseSS(TStringList* ASS, bool AAppend, const String& ANameStream, bool AWithImplementation,
                               bool AWithUses) {
  const String module = ANameStream.empty() ? String(ccModuleLocal) : ANameStream;
  // Old entities have to go before Parse adds new ones, or a module parsed again would be listed
  // twice.
  if (!AAppend)
    fCcPasPar->ClearEntitiesByModuleName(String());
  else if (AWithUses)
    fCcPasPar->ClearEntitiesByUnitName(module);
  else
    fCcPasPar->ClearEntitiesByModuleName(module);
  fCcPasPar->Parse(ASS, module, AWithImplementation);
}

void TPmCodeComplForm::ReadFromScript(TscScript* AscScript) {
  // The script itself is read first, then its parents outwards; a name found on several levels
  // gets an entity for each.
  for (TscScript* script = AscScript; script; script = script->Parent())
    for (Integer i = 0; i < script->Count(); ++i) ReadItem(script->Items(i), fCcPasPar->RootEntity());
}

// Turns one script item into an entity and calls itself for class members. The first matching type
// test decides the kind, so the order counts wherever one item class derives from another. Null
// items, macros and unlisted types add nothing.
void TPmCodeComplForm::ReadItem(TscCustomVariable* AItem, TCcParEntity* AParent) {
  if (!AItem || AItem->IsMacro()) return;
  TCcStatementType kind;
  String enumNames;
  auto* cls = dynamic_cast<TscClassVariable*>(AItem);
  auto* method = dynamic_cast<TscMethodHelper*>(AItem);
  if (dynamic_cast<TscTypeVariable*>(AItem)) {
    kind = stType;
  } else if (auto* e = dynamic_cast<TscEnumVariable*>(AItem)) {
    kind = stEnum;
    enumNames = e->Names();
  } else if (dynamic_cast<TscEnumSetVariable*>(AItem) || dynamic_cast<TscEnumSetExVariable*>(AItem)) {
    kind = stEnumSet;
    // Both set classes are reached through their common base, which has the names.
    enumNames = static_cast<TscCustomEnumVariable*>(AItem)->Names();
  } else if (dynamic_cast<TscVariable*>(AItem)) {
    kind = AItem->Typ() == svtEnum ? stEnumVar : stVar;
  } else if (cls) {
    kind = stClass;
  } else if (dynamic_cast<TscPropertyHelper*>(AItem)) {
    kind = stProperty;
  } else if (dynamic_cast<TscEventHelper*>(AItem)) {
    kind = stEvent;
  } else if (method) {
    kind = stMethod;
  } else {
    return;
  }
  // A new entity under the root, moved under its class: never merged with one of that name.
  auto* ent = New<TCcParEntity>(fCcPasPar->RootEntity());
  ent->SetNameEnt(cls ? AItem->TypeName() : AItem->Name());
  // Provisional for classes and methods: further down a class gets its ancestor here and a method
  // its result type.
  ent->SetTypeEnt(AItem->TypeName());
  ent->SetModuleName(ccModuleSys);
  ent->SetStatementKind(kind);
  if (!enumNames.empty()) ent->SetEnumPar(enumNames);
  if (AParent != fCcPasPar->RootEntity()) ent->SetParent(AParent);
  if (cls) {
    ent->SetTypeEnt(cls->Ancestor());
    // Passing the new entity as parent is what places the members under their class.
    for (Integer i = 0; i < cls->MembersCount(); ++i) ReadItem(cls->GetMembers(i), ent);
  } else if (method) {
    String param = method->Syntax();
    // The entity needs the syntax text before its type and result parts can be asked for.
    ent->SetParam(param);
    const String first = ent->ParamTypeMethod();
    const String upper = UpperCase(param);
    // Constructors and destructors arrive written as functions with a special result type, so the
    // plain function case must exclude them.
    if (SameText(first, u"function") && upper.find(u"CONSTRUCTOR") == String::npos &&
        upper.find(u"DESTRUCTOR") == String::npos) {
      ent->SetStatementKind(stFunction);
    } else if (SameText(first, u"procedure")) {
      ent->SetStatementKind(stProcedure);
    } else {
      const String result = UpperCase(Trim(ent->ParamResultMethod()));
      if (result == u"CONSTRUCTOR") {
        ent->SetStatementKind(stConstructor);
        // "function Create(AOwner: TComponent): Constructor" becomes "constructor Create(AOwner:
        // TComponent)".
        ReplaceFirst(param, u"function", u"constructor");
        ReplaceFirst(param, u": Constructor", u"");
      } else if (result == u"DESTRUCTOR") {
        ent->SetStatementKind(stDestructor);
        ReplaceFirst(param, u"function", u"destructor");
        ReplaceFirst(param, u": Destructor", u"");
      } else {
        ent->SetStatementKind(stMethod);
      }
      ent->SetParam(param);
    }
    // Read after the rewritten text was stored, so the pseudo result of a constructor is no longer
    // in it.
    ent->SetTypeEnt(ent->ParamResultMethod());
  }
}

// --- Lookups ---

String TPmCodeComplForm::FindProcOrFunc(TObject* AParent, const String& ANameEnt) {
  // A parent of another type turns into null through the cast and is passed on as such. Entities
  // other than functions and procedures give an empty string.
  TCcParEntity* ent = fCcPasPar->FindEntityByName(dynamic_cast<TCcParEntity*>(AParent), ANameEnt, 0);
  if (ent && (ent->StatementKind() == stFunction || ent->StatementKind() == stProcedure)) return ent->Arguments();
  return String();
}

String TPmCodeComplForm::LocParamForNameEnt(TCcParEntity* AEnt) {
  if (!AEnt) return String();
  // An entity without a syntax text falls back to its argument text.
  return AEnt->Param().empty() ? AEnt->Arguments() : AEnt->ParamFormalParMethod();
}

// --- Unit ---

void TPmCodeComplForm::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_MOUSEACTIVATE, TPmCodeComplForm::WMMouseActivate)});
}

void InitializePmCodeComplForm() {
  TPmCodeComplForm::RegisterMessages();
  RegisterClass(TPmCodeComplForm::StaticClass());
}

void FinalizePmCodeComplForm() {
  // Takes back the two registrations in reverse order.
  UnRegisterClass(TPmCodeComplForm::StaticClass());
  UnregisterMessageHandlers(TPmCodeComplForm::StaticClass());
}
