/*
 * Extends the bound code editor with a completion popup, parameter hints, find-as-you-type and
 * bracket painting. Key-down serves an open popup first, then the search, and then hands the key
 * to the base editor. Key-up restarts the typing timer, whose tick opens the popup through the
 * same routine that Ctrl+Space uses. That routine and the parameter hint both work out their names
 * from the text left of the caret and share one completion form. The form, the proposal and the
 * search panel do not exist in design mode, so code that reaches for them has to check first.
 */
#include "scriptingeditor/uPmSynEdit.h"

#include <algorithm>

#include "editors/uPmEdit.h"
#include "editors/uPmLabel.h"
#include "editors/uPmListBox.h"
#include "sys/system/LocaleText.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Input.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TNALSynCompletionProposal)
PM_CLASS_IMPL(TPmSynCompletionProposal)
PM_CLASS_IMPL(TPmSynEditSearchPanel)
PM_CLASS_IMPL(TPmCustomSynEdit)
PM_CLASS_IMPL(TPmSynEdit)

namespace {

const char16_t* const rsSearchFind = u"Vyhledat:";
const char16_t* const rsSearchDescription = u"(Esc - ukončit hledání, Ctrl+F3 - přejít na další výskyt)";

constexpr Word kKeyCtrlBreak = 3, kKeyPeriod = 190, kKeyA = 65, kKeyE = 69;
constexpr Char kSearchNext = 1, kBackspace = 8, kEscChar = 27;
constexpr Integer kPanelHeight = 27;

// The last parameter-hint request, for all editors: GUI thread only.
struct TLastHint {
  // Stored in upper case by ParamHint, so a change of letter case alone does not count as a new
  // request.
  String Name;
  Integer Line = 0;
} gLastHint;

// Drops mouse-button and other state bits, so comparing the result with ssCtrl means Ctrl without
// Shift or Alt.
TShiftState Modifiers(TShiftState shift) { return shift & (ssShift | ssCtrl | ssAlt); }

bool IsLatinLetter(Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Wider than IsIdentifierChar: dots and both kinds of brackets count too, so a qualified call such
// as a.b[0].Add is taken as one name.
bool IsHintNameChar(Char c) {
  return IsLatinLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c == u'<' || c == u'>' ||
         c == u'[' || c == u']' || c > 127;
}

// Back over a balanced group that ends just before position i (1-based count of the
// characters before it); the count of characters before the group's opening, or i unchanged.
Integer SkipGroupBack(const String& line, Integer i, Char open, Char close) {
  // In "f(a(b))" with i = 7 the depth goes 1, 2, 1, 0 and the result is 1, the single character
  // before the outer opening.
  if (i < 1 || line[static_cast<size_t>(i - 1)] != close) return i;
  Integer depth = 0;
  while (i >= 1) {
    const Char c = line[static_cast<size_t>(i - 1)];
    if (c == close) ++depth;
    else if (c == open && --depth == 0) return i - 1;
    --i;
  }
  // The opening is not on this line; 0 makes the callers' backward loops end.
  return 0;
}

bool IsIdentifierChar(Char c) {
  return IsLatinLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c > 127;
}

String UpperForSearch(const String& s) {
  String upper = AnsiUpperCase(s);
  // Offsets must stay those of the text.
  return upper.size() == s.size() ? upper : UpperCase(s);
}

}  // namespace

// For "a.b(1).c" and a word start of 8 the first pass skips "(1)" and takes "b", the second puts
// "a" in front, and the result is "a.b".
String SynEditQualifier(const String& ALine, Integer AWordStart) {
  String result;
  Integer i = std::min<Integer>(AWordStart - 1, static_cast<Integer>(ALine.size()));
  while (i >= 1 && ALine[static_cast<size_t>(i - 1)] == u'.') {
    Integer j = SkipGroupBack(ALine, i - 1, u'(', u')');
    j = SkipGroupBack(ALine, j, u'[', u']');
    const Integer end = j;
    while (j >= 1 && IsIdentifierChar(ALine[static_cast<size_t>(j - 1)])) --j;
    // A dot with no name before it ends the walk; going on would add an empty part to the result.
    if (j == end) break;
    const String part = ALine.substr(static_cast<size_t>(j), static_cast<size_t>(end - j));
    result = result.empty() ? part : part + u"." + result;
    i = j;
  }
  return result;
}

// --- The search panel ---

TPmSynEditSearchPanel::TPmSynEditSearchPanel(TComponent* AOwner) : TPmPanel(AOwner) {
  SetCaption(u"");
  SetHeight(0);
  SetAlign(alBottom);
  lblFind = New<TPmLabel>(this);
  lblFind->SetName(u"lblFind");
  lblFind->SetParent(this);
  lblFind->SetBounds(16, 8, 50, 13);
  lblFind->SetCaption(rsSearchFind);
  lblDescription = New<TPmLabel>(this);
  lblDescription->SetName(u"lblDescription");
  lblDescription->SetParent(this);
  lblDescription->SetBounds(180, 8, 258, 13);
  lblDescription->SetCaption(rsSearchDescription);
  edSearchEdit = New<TPmEdit>(this);
  edSearchEdit->SetName(u"edSearchEdit");
  edSearchEdit->SetParent(this);
  edSearchEdit->SetBounds(70, 4, 100, 21);
  // The box only mirrors the search text. Disabled and out of the tab order, it leaves the focus
  // in the editor, whose key handlers collect the characters.
  edSearchEdit->SetTabStop(false);
  edSearchEdit->SetEnabled(false);
  edSearchEdit->SetTabOrder(0);
}

void TPmSynEditSearchPanel::ShowSearchText(const String& AText) { edSearchEdit->SetText(AText); }

// --- Construction ---

TPmCustomSynEdit::TPmCustomSynEdit(TComponent* AOwner) : TNALSynEdit(AOwner) {
  if (Designing()) return;
  // Created without an owner, so BeforeDestruction has to free it; the form and the search panel
  // below are owned by the editor.
  fISComplProp = New<TPmSynCompletionProposal>();
  fISComplProp->SetEditor(this);
  fISComplProp->OnExecute = {this, &TPmCustomSynEdit::ParamHint};
  fISComplProp->SetDefaultType(ctParams);
  fISComplProp->SetOptions(scoLimitToMatchedText | scoUseBuiltInTimer);
  fISComplProp->SetEndOfTokenChr(u"()[]. ");
  fISComplProp->SetTriggerChars(u"(");
  // Ctrl+Shift+Space asks for the parameter hint; plain Ctrl+Space is left to KeyUp, which opens
  // the completion popup.
  fISComplProp->SetShortCut(ShortCut(VK_SPACE, ssCtrl | ssShift));
  fCodeCompletionForm = New<TPmCodeComplForm>(this);
  fCodeCompletionForm->SetOnCompletion({this, &TPmCustomSynEdit::InsertCompletion});
  fCodeCompletionForm->SetOnGetUsesStreamEvent(
      [this](const String& name, TStrings* stream) { UsesStream(name, stream); });
  fSearchPanel = New<TPmSynEditSearchPanel>(this);
}

void TPmCustomSynEdit::BeforeDestruction() {
  // The popup must go while its form still exists. StopTimer may already have freed the timer and
  // set it to null.
  HidePopup();
  StopTimer();
  FreeAndNil(fISenceTimer);
  FreeAndNil(fISComplProp);
  inherited::BeforeDestruction();
}

void TPmCustomSynEdit::UsesStream(const String& AName, TStrings* AStream) {
  if (!Designing() && OnGetUsesStreamEvent) OnGetUsesStreamEvent(fCodeCompletionForm, AName, AStream);
}

// --- Settings ---

void TPmCustomSynEdit::SetCompletionEnabled(bool value) {
  // The new value has to be stored before StopTimer, which reads it to decide whether to free the
  // timer or just stop it. The next setters rely on the same order.
  fCompletionEnabled = value;
  StopTimer();
}

void TPmCustomSynEdit::SetCodeCompletion(bool value) {
  fCodeCompletion = value;
  StopTimer();
}

void TPmCustomSynEdit::SetParamCompletion(bool value) {
  fParamCompletion = value;
  StopTimer();
}

void TPmCustomSynEdit::SetISenceDelay(Integer value) {
  fISenceDelay = value;
  StopTimer();
}

// --- Timer ---

void TPmCustomSynEdit::StartTimer() {
  if (CompletionOff() || Designing()) return;
  if (!fISenceTimer) {
    fISenceTimer = New<TTimer>(this);
    fISenceTimer->SetEnabled(false);
    fISenceTimer->SetOnTimer({this, &TPmCustomSynEdit::TimerTick});
  }
  // A negative delay becomes 0, since the cast to an unsigned type would turn -1 into more than
  // four billion milliseconds.
  fISenceTimer->SetInterval(static_cast<Cardinal>(std::max<Integer>(fISenceDelay, 0)));
  fISenceTimer->SetEnabled(true);
}

void TPmCustomSynEdit::StopTimer() {
  if (!fISenceTimer) return;
  fISenceTimer->SetEnabled(false);
  if (CompletionOff()) FreeAndNil(fISenceTimer);
}

void TPmCustomSynEdit::TimerTick(TObject*) {
  if (Designing()) return;
  // A timer goes on ticking until it is disabled, and one pause in typing should open the popup
  // once. With only parameter completion on, the tick ends here.
  fISenceTimer->SetEnabled(false);
  if (fCodeCompletion) ShowCompletion();
}

// --- The popup ---

bool TPmCustomSynEdit::PopupShowing() const { return fCodeCompletionForm && fCodeCompletionForm->Visible(); }

void TPmCustomSynEdit::HidePopup() {
  if (fCodeCompletionForm) fCodeCompletionForm->Hide();
}

void TPmCustomSynEdit::ShowCompletion() {
  if (Designing() || !fCodeCompletionForm) return;
  // The data is requested on opening only; while the popup shows, further keys just narrow the
  // list that is there.
  if (!PopupShowing() && OnFilliSense) OnFilliSense(fCodeCompletionForm);
  const String line = LineText();
  const Integer caret = CaretX();
  // With "SELECT na" and the caret at 10, start moves from 10 back to 8 and the word is "na". The
  // limit of size + 1 keeps the index inside the text when the caret stands beyond the line's end.
  Integer start = std::min<Integer>(caret, static_cast<Integer>(line.size()) + 1);
  while (start > 1 && IsIdentChar(line[static_cast<size_t>(start - 2)])) --start;
  const String word = start < caret ? line.substr(static_cast<size_t>(start - 1), static_cast<size_t>(caret - start)) : String();
  fCodeCompletionForm->SetPosition(this, RowColumnToPixels(DisplayXY()));
  fParent = SynEditQualifier(line, start);
  const Char c = caret > 1 && caret - 1 <= static_cast<Integer>(line.size()) ? line[static_cast<size_t>(caret - 2)] : u' ';
  // Any other character before the caret, a digit included, closes the popup.
  if (!(IsLatinLetter(c) || c == u'.' || c == u'_' || c == u'(' || c == u'[' || c == u' ')) {
    HidePopup();
    return;
  }
  fCodeCompletionForm->SetRequiredWidth(100);
  fCodeCompletionForm->CorrrectCompletion(word, fParent, fModuleName, CaretY());
  const Integer count = fCodeCompletionForm->ListBox()->Items()->Count();
  if (PopupShowing()) {
    // After a qualifier such as "a." an empty list leaves the popup open.
    if (count == 0 && fParent.empty()) HidePopup();
  } else if (count > 0) {
    fCodeCompletionForm->SetFormStyle(fsStayOnTop);
    // SW_SHOWNA shows the window without activating it, so typing continues in the editor.
    // SetVisible then brings the form's own state in line, which PopupShowing reads.
    ShowWindow(fCodeCompletionForm->Handle(), SW_SHOWNA);
    fCodeCompletionForm->SetVisible(true);
    if (CanFocus()) SetFocus();
  }
}

void TPmCustomSynEdit::InsertCompletion(TObject*, TCcParEntity* AParEntity, Integer) {
  if (!AParEntity) return;
  // The chosen text replaces the word already typed: the caret goes to the word's start, the word
  // is deleted, and the column is set again before the insert.
  if (!WordAtCursor().empty()) {
    const TBufferCoord start = WordStart();
    SetCaretXY(start);
    CommandProcessor(ecDeleteWord, u'\0', nullptr);
    SetCaretX(start.Char);
  }
  // The command takes a pointer to writable characters, so the text is held in a local that
  // outlives the call.
  String text = AParEntity->ResultText();
  CommandProcessor(ecString, u'\0', text.data());
}

// --- Parameter hints ---

void TPmCustomSynEdit::ParamHint(TSynCompletionType, TObject*, String&, Integer&, Integer&, bool&) {
  // Walks left from the caret, counting commas until an unclosed opening parenthesis, then takes
  // the name before it. Finished inner calls are skipped whole: in "Foo(a, Bar(1, 2), " the count
  // is 2 and the name Foo, so the third parameter is marked.
  if (!fCompletionEnabled || !fCodeCompletionForm) return;
  TCustomSynEdit* editor = fISComplProp->Editor();
  const String line = editor->LineText();
  Integer i = std::min<Integer>(editor->CaretX() - 1, static_cast<Integer>(line.size()));
  Integer commas = 0;
  String name;
  while (i >= 1) {
    const Char c = line[static_cast<size_t>(i - 1)];
    if (c == u',') {
      ++commas;
      --i;
    } else if (c == u')') {
      i = SkipGroupBack(line, i, u'(', u')');
    } else if (c == u'(') {
      --i;
      while (i >= 1 && !IsHintNameChar(line[static_cast<size_t>(i - 1)])) --i;
      const Integer end = i;
      while (i >= 1 && IsHintNameChar(line[static_cast<size_t>(i - 1)])) --i;
      name = line.substr(static_cast<size_t>(i), static_cast<size_t>(end - i));
      break;
    } else {
      --i;
    }
  }
  name = UpperCase(name);
  const Integer caretLine = editor->CaretY();
  // The data is renewed only for another name or line, and not under an open popup, because both
  // features work on the same form.
  if ((name != gLastHint.Name || caretLine != gLastHint.Line) && !PopupShowing()) {
    if (OnFilliSense) OnFilliSense(fCodeCompletionForm);
    gLastHint.Name = name;
    gLastHint.Line = caretLine;
  }
  String params = fCodeCompletionForm->Parser()->GetParameters(name, caretLine);
  // Cleared before the test for empty, so a name without known parameters does not keep the
  // previous hint.
  fISComplProp->ItemList()->Clear();
  if (params.empty()) return;
  // Every pass removes one space, so the loop ends, and several spaces after a colon disappear one
  // by one.
  for (size_t at; (at = params.find(u": ")) != String::npos;) params.replace(at, 2, u":");
  fISComplProp->ItemList()->Add(params);
  fISComplProp->Form()->SetCurrentIndex(commas);
}

// --- Keys ---

void TPmCustomSynEdit::KeyDown(Word& key, TShiftState shift) {
  StopTimer();
  const bool ctrlOnly = Modifiers(shift) == ssCtrl;
  if (fCompletionEnabled && !Designing() && PopupShowing()) {
    TPmListBox* list = fCodeCompletionForm->ListBox();
    const Integer index = list->ItemIndex(), last = list->Items()->Count() - 1;
    // The page step is the height divided by 16, rounded to the nearest whole: 120 gives 8, 100
    // gives 6.
    const Integer page = static_cast<Integer>(list->Height() / 16.0 + 0.5);
    switch (key) {
      // A key used by the popup is set to 0, which keeps the search below and the base editor from
      // acting on it as well.
      case VK_DOWN: list->SetItemIndex(index + 1); key = 0; break;
      case VK_NEXT: list->SetItemIndex(std::min(index + page, last)); key = 0; break;
      case VK_UP:
        if (index == 0)
          HidePopup();
        else
          list->SetItemIndex(index - 1);
        key = 0;
        break;
      case VK_PRIOR: list->SetItemIndex(std::max(index - page, 0)); key = 0; break;
      case VK_RETURN:
        fCodeCompletionForm->DoCompletion();
        HidePopup();
        key = 0;
        break;
      case VK_ESCAPE: HidePopup(); key = 0; break;
      default: break;
    }
  }
  // KeyPress drops the space that may follow Ctrl+Space, so it does not land in the text.
  if (key == VK_SPACE && ctrlOnly) fClearKey = true;
  if (fFastSearch && !Designing() && key != 0) {
    const bool ends = key == kKeyCtrlBreak || key == VK_RETURN || key == VK_ESCAPE || key == VK_END ||
                      key == VK_HOME || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    if (fIncrementalSearching && ends) {
      // Enter and the caret keys end the search and still do their usual work; Escape is used up
      // by ending it.
      EndSearch();
      if (key == VK_ESCAPE) key = 0;
    } else {
      const bool ctrlE = key == kKeyE && ctrlOnly;
      // Ctrl+F3 takes up the last search text again, whereas Ctrl+E starts with an empty one. The
      // second half keeps a running search's panel shown.
      if ((key == VK_F3 && ctrlOnly && !fSearchText.empty()) || (fIncrementalSearching && !ctrlE)) {
        ShowSearchPanel();
        fIncrementalSearching = true;
      }
      // Both keys are kept from the editor. Backspace comes back as a character in KeyPress and
      // shortens the text there; F3 has no character, so its step is made here.
      if (fIncrementalSearching && (key == VK_BACK || key == VK_F3)) {
        const bool next = key == VK_F3;
        key = 0;
        if (next) SearchStep(kSearchNext);
      }
      if (ctrlE) {
        ShowSearchPanel();
        fIncrementalSearching = true;
        fSearchText.clear();
        fSearchPanel->ShowSearchText(fSearchText);
      }
    }
  }
  inherited::KeyDown(key, shift);
}

void TPmCustomSynEdit::KeyPress(Char& key) {
  // SearchStep sets fClearKey, so the character it used is dropped just below and not typed into
  // the text.
  if (fFastSearch && !Designing() && fIncrementalSearching && key != 0) SearchStep(key);
  if (fClearKey) {
    key = 0;
    fClearKey = false;
  }
  if (key == kEscChar) key = 0;
  inherited::KeyPress(key);
}

void TPmCustomSynEdit::KeyUp(Word& key, TShiftState shift) {
  // The space of Ctrl+Space, if it came at all, came before its key went up.
  if (key == VK_SPACE) fClearKey = false;
  // These four keys move the selection in the popup during KeyDown; refreshing the list here would
  // disturb that.
  if (!Designing() && fCompletionEnabled && !fIncrementalSearching && key != VK_PRIOR && key != VK_NEXT &&
      key != VK_UP && key != VK_DOWN) {
    StopTimer();
    // The period and Backspace start the pause whatever the modifiers; other keys need a code of
    // 65 or more and no modifier, so digits and the space do not start it.
    if (key == kKeyPeriod || key == VK_BACK || (key >= kKeyA && Modifiers(shift) == 0)) StartTimer();
    if ((key == VK_SPACE && Modifiers(shift) == ssCtrl) || PopupShowing()) {
      ShowCompletion();
      key = 0;
    }
  }
  inherited::KeyUp(key, shift);
}

void TPmCustomSynEdit::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseDown(button, shift, x, y);
  HidePopup();
}

void TPmCustomSynEdit::VisibleChanging() {
  // The popup is a window of its own that stays on top, and would otherwise remain on screen after
  // the editor is hidden.
  HidePopup();
  inherited::VisibleChanging();
}

// --- Find as you type ---

void TPmCustomSynEdit::ShowSearchPanel() {
  // Hosted by the editor's parent and aligned to its bottom, so it opens beside the editor and not
  // over the text.
  fSearchPanel->SetParent(Parent());
  fSearchPanel->SetHeight(kPanelHeight);
}

void TPmCustomSynEdit::EndSearch() {
  // fSearchText is kept, which is what lets Ctrl+F3 continue later.
  fIncrementalSearching = false;
  fSearchPanel->SetHeight(0);
  fSearchPanel->SetParent(nullptr);
}

void TPmCustomSynEdit::SearchStep(Char key) {
  if (key == kBackspace) {
    if (!fSearchText.empty()) fSearchText.pop_back();
  } else if (key != kSearchNext) {
    fSearchText += key;
  }
  bool found = false;
  try {
    const String text = UpperForSearch(Text());
    const String what = UpperForSearch(fSearchText);
    // From the match itself while it still matches; past its first character for the next.
    const size_t from = static_cast<size_t>(std::max<Integer>(SelStart() + (key == kSearchNext ? 1 : 0), 0));
    const size_t at = from <= text.size() ? text.find(what, from) : String::npos;
    if (at != String::npos) {
      found = true;
      SetSelStart(static_cast<Integer>(at));
      SetSelEnd(static_cast<Integer>(at + what.size()));
    }
  } catch (const Exception&) {
    // The selection stays.
  }
  // A character that finds nothing is taken back, while a failed "next" keeps the text so it can
  // be tried again.
  if (!found && key != kSearchNext && !fSearchText.empty()) fSearchText.pop_back();
  fClearKey = true;
  fSearchPanel->ShowSearchText(fSearchText);
}

// --- Brackets ---

void TPmCustomSynEdit::DoOnPaintTransient(TTransientType transientType) {
  inherited::DoOnPaintTransient(transientType);
  if (fBracketHighlight) PaintBrackets(transientType);
}

void TPmCustomSynEdit::PaintBrackets(TTransientType transientType) {
  // The highlighter is needed to tell a real bracket from one inside a string or a comment.
  if (SelAvail() || Text().empty() || !Highlighter()) return;
  fOpenChars = {u'(', u'{', u'['};
  fCloseChars = {u')', u'}', u']'};
  static const String kBrackets = u"()<>[]{}";
  const String line = LineText();
  TBufferCoord p = CaretXY();
  auto at = [&](Integer ch) { return ch >= 1 && ch <= static_cast<Integer>(line.size()) ? line[static_cast<size_t>(ch - 1)] : u'\0'; };
  const Char after = at(p.Char), before = at(p.Char - 1);
  const bool afterIs = after && kBrackets.find(after) != String::npos;
  const bool beforeIs = before && kBrackets.find(before) != String::npos;
  if (!afterIs && !beforeIs) return;
  // The bracket right of the caret wins. In "a(b)" with the caret at 3 there is none, so p moves
  // to 2, the one on the left.
  if (!afterIs) p.Char -= 1;
  String token;
  TSynHighlighterAttributes* attr = nullptr;
  if (!GetHighlighterAttriAtRowCol(p, token, attr) || attr != Highlighter()->SymbolAttribute() || token.size() != 1)
    return;
  for (size_t i = 0; i < fOpenChars.size(); ++i) {
    if (token[0] != fOpenChars[i] && token[0] != fCloseChars[i]) continue;
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Font()->Assign(Font());
    canvas->Font()->SetStyle(attr->Style());
    // The pass after painting puts on the highlight; the one before it paints the token's own
    // colours back, with the editor's where the attribute sets none.
    if (transientType == ttAfter) {
      canvas->Font()->SetColor(fBracketFG);
      canvas->Brush()->SetColor(fBracketBG);
    } else {
      canvas->Font()->SetColor(attr->Foreground() == clNone ? Font()->Color() : attr->Foreground());
      canvas->Brush()->SetColor(attr->Background() == clNone ? Color() : attr->Background());
    }
    const TPoint pt = RowColumnToPixels(BufferToDisplayPos(p));
    canvas->TextOut(pt.X, pt.Y, token);
    const TBufferCoord match = GetMatchingBracketEx(p);
    if (match.Char > 0) {
      const TPoint mt = RowColumnToPixels(BufferToDisplayPos(match));
      // A partner scrolled out to the left would otherwise be drawn over the gutter.
      if (mt.X > GutterWidth())
        canvas->TextOut(mt.X, mt.Y, String(1, token[0] == fOpenChars[i] ? fCloseChars[i] : fOpenChars[i]));
    }
    break;
  }
  Canvas()->Brush()->SetStyle(bsSolid);
}

// --- Unit ---

void InitializePmSynEdit() {
  using E = TPmSynEdit;
  RegisterPublishedProperties(
      E::StaticClass(),
      {PublishedProperty<E>(u"CompletionEnabled", &E::CompletionEnabled, &E::SetCompletionEnabled),
       PublishedProperty<E>(u"FastSearch", &E::FastSearch, &E::SetFastSearch),
       PublishedProperty<E>(u"CodeCompletion", &E::CodeCompletion, &E::SetCodeCompletion),
       PublishedProperty<E>(u"ParamCompletion", &E::ParamCompletion, &E::SetParamCompletion),
       PublishedProperty<E>(u"ISenceDelay", &E::ISenceDelay, &E::SetISenceDelay),
       PublishedProperty<E>(u"BracketHighlight", &E::BracketHighlight, &E::SetBracketHighlight)});
  for (TClass c : {TPmCustomSynEdit::StaticClass(), TPmSynEdit::StaticClass(), TPmSynEditSearchPanel::StaticClass(),
                   TNALSynCompletionProposal::StaticClass(), TPmSynCompletionProposal::StaticClass()}) {
    RegisterClass(c);
    if (c == TPmCustomSynEdit::StaticClass() || c == TPmSynEdit::StaticClass())
      TCustomStyleEngine::RegisterStyleHook(c, TNCLScrollingStyleHook::StaticClass());
  }
}

void FinalizePmSynEdit() {
  // The style hooks go first, while their classes are still registered.
  for (TClass c : {TPmCustomSynEdit::StaticClass(), TPmSynEdit::StaticClass()})
    TCustomStyleEngine::UnRegisterStyleHook(c, TNCLScrollingStyleHook::StaticClass());
  for (TClass c : {TPmCustomSynEdit::StaticClass(), TPmSynEdit::StaticClass(), TPmSynEditSearchPanel::StaticClass(),
                   TNALSynCompletionProposal::StaticClass(), TPmSynCompletionProposal::StaticClass()})
    UnRegisterClass(c);
  UnregisterPublishedProperties(TPmSynEdit::StaticClass());
  gLastHint = {};
}
