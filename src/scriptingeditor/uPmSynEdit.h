// The platform's script and SQL editor: the bound editor with a completion popup that opens
// after a pause in typing, parameter hints while a call's arguments are typed, matching
// brackets highlighted in code, and find-as-you-type with its search bar.
#pragma once

#include "editors/uPmPanel.h"
#include "scriptingeditor/fPmCodeComplForm.h"
#include "scriptingeditor/uNALSynEdit.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/packs/SynCompletionProposal.h"

class TPmEdit;
class TPmLabel;

// Adds nothing to the base proposal but a class of its own, which can be registered and found by
// name.
class TNALSynCompletionProposal : public TSynCompletionProposal {
  PM_CLASS(TNALSynCompletionProposal, TSynCompletionProposal)
 public:
  explicit TNALSynCompletionProposal(TComponent* owner = nullptr) : TSynCompletionProposal(owner) {}
};

class TPmSynCompletionProposal : public TNALSynCompletionProposal {
  PM_CLASS(TPmSynCompletionProposal, TNALSynCompletionProposal)
 public:
  explicit TPmSynCompletionProposal(TComponent* owner = nullptr) : TNALSynCompletionProposal(owner) {}
};

// The search bar under the editor: no parent and no height until a search starts.
class TPmSynEditSearchPanel : public TPmPanel {
  PM_CLASS(TPmSynEditSearchPanel, TPmPanel)
 public:
  // Builds the bar with height 0 and no parent; the editor gives it both when a search starts.
  explicit TPmSynEditSearchPanel(TComponent* AOwner = nullptr);
  void ShowSearchText(const String& AText);
  TPmEdit* edSearchEdit = nullptr;
  TPmLabel* lblFind = nullptr;
  TPmLabel* lblDescription = nullptr;
};

using TOnFilliSense = TMethodPtr<void(TPmCodeComplForm* ACodeCompletionForm)>;
using TOnGetUsesStreamEvent =
    TMethodPtr<void(TPmCodeComplForm* ACodeCompletionForm, const String& ANameOfStream, TStrings* AStream)>;

// The editor with its helpers. Outside design mode the constructor creates the proposal, the popup
// form and the search panel; in design mode these pointers stay null. The timer comes and goes
// with the completion switches.
class TPmCustomSynEdit : public TNALSynEdit {
  PM_CLASS(TPmCustomSynEdit, TNALSynEdit)
 public:
  explicit TPmCustomSynEdit(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  bool BracketHighlight() const { return fBracketHighlight; }
  void SetBracketHighlight(bool value) { fBracketHighlight = value; }
  TColor BracketFG() const { return fBracketFG; }
  void SetBracketFG(TColor value) { fBracketFG = value; }
  TColor BracketBG() const { return fBracketBG; }
  void SetBracketBG(TColor value) { fBracketBG = value; }
  // The main switch: code and parameter completion have no effect on the timer while this is off.
  bool CompletionEnabled() const { return fCompletionEnabled; }
  void SetCompletionEnabled(bool value);
  bool FastSearch() const { return fFastSearch; }
  void SetFastSearch(bool value) { fFastSearch = value; }
  bool CodeCompletion() const { return fCodeCompletion; }
  void SetCodeCompletion(bool value);
  bool ParamCompletion() const { return fParamCompletion; }
  void SetParamCompletion(bool value);
  Integer ISenceDelay() const { return fISenceDelay; }
  void SetISenceDelay(Integer value);
  const String& ModuleName() const { return fModuleName; }
  void SetModuleName(const String& value) { fModuleName = value; }
  TPmCodeComplForm* CodeCompletionForm() const { return fCodeCompletionForm; }
  TNotifyEvent OnLoadData() const { return fLoadData; }
  // The handler is kept in the base class's fLoadData, so the editor has no second copy.
  void SetOnLoadData(TNotifyEvent value) { fLoadData = value; }

  // Called to fill the completion form just before the popup opens, and by the parameter hint when
  // the name or line has changed.
  TOnFilliSense OnFilliSense;
  TOnFilliSense OnFilliSenseCreate;
  // Passes on the form's request for the text of a named stream; without a handler the given list
  // stays as it is.
  TOnGetUsesStreamEvent OnGetUsesStreamEvent;

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(Char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void VisibleChanging() override;
  void DoOnPaintTransient(TTransientType transientType) override;

  // Internal state, read by the tests' subclass.
  const String& QualifierText() const { return fParent; }
  const String& SearchText() const { return fSearchText; }
  bool IncrementalSearching() const { return fIncrementalSearching; }
  TTimer* ISenceTimer() const { return fISenceTimer; }
  TPmSynEditSearchPanel* SearchPanel() const { return fSearchPanel; }
  TPmSynCompletionProposal* ParamProposal() const { return fISComplProp; }
  bool PopupShowing() const;

 private:
  bool Designing() const { return ComponentState() & csDesigning; }
  // True also when the main switch is on but both kinds of completion are off, since the timer
  // would then have nothing to open.
  bool CompletionOff() const { return !fCompletionEnabled || !(fCodeCompletion || fParamCompletion); }
  void StartTimer();
  void StopTimer();
  void TimerTick(TObject* Sender);
  void ShowCompletion();
  void HidePopup();
  void InsertCompletion(TObject* Sender, TCcParEntity* AParEntity, Integer AIndex);
  void ParamHint(TSynCompletionType kind, TObject* sender, String& input, Integer& x, Integer& y, bool& canExecute);
  void UsesStream(const String& AName, TStrings* AStream);
  void SearchStep(Char key);
  void ShowSearchPanel();
  void EndSearch();
  void PaintBrackets(TTransientType transientType);

  // Has no owner; BeforeDestruction frees it.
  TPmSynCompletionProposal* fISComplProp = nullptr;
  // Null until the first StartTimer, and again after StopTimer runs with completion off, so its
  // users must check.
  TTimer* fISenceTimer = nullptr;
  TPmCodeComplForm* fCodeCompletionForm = nullptr;
  // The dotted qualifier in front of the word at the caret, as the last ShowCompletion found it;
  // it has nothing to do with the parent control.
  String fParent;
  String fModuleName;
  // Set when the character of the current key has already been used or is unwanted; KeyPress then
  // drops one character and resets it.
  bool fClearKey = false;
  // Outlives the search, so that a later Ctrl+F3 can resume with it.
  String fSearchText;
  bool fIncrementalSearching = false;
  bool fCompletionEnabled = false;
  bool fFastSearch = true;
  bool fCodeCompletion = false;
  bool fParamCompletion = false;
  // Milliseconds without typing before the popup opens; StartTimer treats a negative value as 0,
  // and a new value counts from its next call.
  Integer fISenceDelay = 500;
  TPmSynEditSearchPanel* fSearchPanel = nullptr;
  bool fBracketHighlight = true;
  TColor fBracketFG = clCaptionText;
  TColor fBracketBG = clActiveCaption;
  // Parallel lists: the same index holds the two halves of one pair, and painting finds the
  // partner character that way.
  std::vector<Char> fOpenChars, fCloseChars;
};

// Adds no behaviour; the published properties are registered on this class and not on its base.
class TPmSynEdit : public TPmCustomSynEdit {
  PM_CLASS(TPmSynEdit, TPmCustomSynEdit)
 public:
  explicit TPmSynEdit(TComponent* AOwner = nullptr) : TPmCustomSynEdit(AOwner) {}
};

// The qualifier in front of a word that starts at wordStart (1-based) of the line: dotted
// names back from it, a (...) and then a [...] group before each dot skipped.
String SynEditQualifier(const String& ALine, Integer AWordStart);

void InitializePmSynEdit();
void FinalizePmSynEdit();
