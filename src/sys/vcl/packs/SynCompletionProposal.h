// The completion proposal of the code editor: a list of words to complete the one at the
// caret (code), or a parameter hint with the current argument in bold (params), shown in a
// non-activating popup below the caret. It opens on its shortcut, or after its timer when a
// trigger character is typed; the editor keeps the focus throughout and its keys steer the list.
#pragma once

#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/packs/SynEdit.h"

enum TSynCompletionType { ctCode, ctHint, ctParams };

using TSynCompletionOptions = uint16_t;
constexpr TSynCompletionOptions scoCaseSensitive = 1u << 0, scoLimitToMatchedText = 1u << 1,
                                scoTitleIsCentered = 1u << 2, scoUseInsertList = 1u << 3,
                                scoUsePrettyText = 1u << 4, scoUseBuiltInTimer = 1u << 5,
                                scoEndCharCompletion = 1u << 6, scoConsiderWordBreakChars = 1u << 7,
                                scoCompleteWithTab = 1u << 8, scoCompleteWithEnter = 1u << 9;

class TSynCompletionProposal;

// (kind, sender, currentInput, x, y, canExecute): x and y are the popup's screen point.
using TSynCompletionExecute =
    TMethodPtr<void(TSynCompletionType, TObject*, String&, Integer&, Integer&, bool&)>;
// (sender, value, shift, index, endToken): value may be changed before it is inserted.
using TCodeCompletionEvent = TMethodPtr<void(TObject*, String&, TShiftState, Integer, Char)>;
using TAfterCodeCompletionEvent = TMethodPtr<void(TObject*, const String&, TShiftState, Integer, Char)>;

// The popup: the filtered list (or the hint) and the current index.
class TSynBaseCompletionProposalForm : public TCustomControl {
  PM_CLASS(TSynBaseCompletionProposalForm, TCustomControl)
 public:
  explicit TSynBaseCompletionProposalForm(TSynCompletionProposal* owner);
  ~TSynBaseCompletionProposalForm() override;
  TSynCompletionType DisplayType() const { return fDisplayType; }
  // The items shown (the item list, or those matching the current string).
  TStrings* AssignedList() const { return fAssignedList; }
  Integer CurrentIndex() const { return fCurrentIndex; }
  void SetCurrentIndex(Integer value);
  const String& CurrentString() const { return fCurrentString; }
  void SetCurrentString(const String& value);
  Integer TopIndex() const { return fTopIndex; }
  Integer ItemHeight();
  Integer VisibleRows() const { return fVisibleRows; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& msg) override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DblClick() override;

 private:
  friend class TSynCompletionProposal;
  TSynCompletionProposal* fProposal;
  TStringList* fAssignedList;
  TSynCompletionType fDisplayType = ctCode;
  String fCurrentString;
  Integer fCurrentIndex = 0, fTopIndex = 0, fVisibleRows = 8;
};

class TSynCompletionProposal : public TComponent {
  PM_CLASS(TSynCompletionProposal, TComponent)
 public:
  explicit TSynCompletionProposal(TComponent* owner = nullptr);
  ~TSynCompletionProposal() override;
  void BeforeDestruction() override;

  TCustomSynEdit* Editor() const { return fEditor; }
  void SetEditor(TCustomSynEdit* value);
  TSynCompletionType DefaultType() const { return fDefaultType; }
  void SetDefaultType(TSynCompletionType value) { fDefaultType = value; }
  TSynCompletionOptions Options() const { return fOptions; }
  void SetOptions(TSynCompletionOptions value);
  // Characters that end the word being completed.
  const String& EndOfTokenChr() const { return fEndOfTokenChr; }
  void SetEndOfTokenChr(const String& value) { fEndOfTokenChr = value; }
  // Characters that, typed, open the proposal after the timer (scoUseBuiltInTimer).
  const String& TriggerChars() const { return fTriggerChars; }
  void SetTriggerChars(const String& value) { fTriggerChars = value; }
  Cardinal TimerInterval() const { return fTimer->Interval(); }
  void SetTimerInterval(Cardinal value) { fTimer->SetInterval(value); }
  TShortCut ShortCut() const { return fShortCut; }
  void SetShortCut(TShortCut value) { fShortCut = value; }
  // The items offered; InsertList, with scoUseInsertList, holds what each inserts.
  TStrings* ItemList() const { return fItemList; }
  void SetItemList(TStrings* value) { fItemList->Assign(value); }
  TStrings* InsertList() const { return fInsertList; }
  // The popup (made with the proposal).
  TSynBaseCompletionProposalForm* Form() const { return fForm; }
  Integer NbLinesInWindow() const { return fForm->fVisibleRows; }
  void SetNbLinesInWindow(Integer value);
  Integer Width() const { return fWidth; }
  void SetWidth(Integer value) { fWidth = value; }
  bool Active() const;

  // Opens with the word before the caret (as the shortcut does).
  void ActivateCompletion();
  // Opens at a screen point with the current input.
  void Execute(const String& s, Integer x, Integer y);
  void ExecuteEx(const String& s, Integer x, Integer y, TSynCompletionType kind);
  void CancelCompletion();
  // Puts the chosen item into the editor in place of the current word; closes.
  void Complete(Char endToken = u'\0');

  TSynCompletionExecute OnExecute;
  TCodeCompletionEvent OnCodeCompletion;
  TAfterCodeCompletionEvent OnAfterCodeCompletion;
  TNotifyEvent OnCancel;
  TNotifyEvent OnClose;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TSynBaseCompletionProposalForm;
  void EditorKeyDown(TObject* sender, Word& key, TShiftState shift);
  void EditorKeyPress(TObject* sender, Char& key);
  void EditorCommand(TObject* sender, bool afterProcessing, bool& handled, TSynEditorCommand& command,
                     Char& aChar, void* data, void* handlerData);
  void TimerExecute(TObject* sender);
  // The word before the caret, back to an end-of-token character.
  String CurrentInput(Integer& startChar);
  void Filter();
  TPoint CaretScreenPoint();
  void Show(Integer x, Integer y);
  TCustomSynEdit* fEditor = nullptr;
  TSynBaseCompletionProposalForm* fForm;
  TStringList* fItemList;
  TStringList* fInsertList;
  TTimer* fTimer;
  TSynCompletionType fDefaultType = ctCode;
  TSynCompletionOptions fOptions = scoLimitToMatchedText | scoEndCharCompletion | scoCompleteWithTab |
                                   scoCompleteWithEnter;
  String fEndOfTokenChr = u"()[]. ", fTriggerChars = u".";
  TShortCut fShortCut;
  Integer fWidth = 260, fStartChar = 1, fStartLine = 1;
  bool fDestroying = false;
};

void InitializeSynCompletionProposal();
void FinalizeSynCompletionProposal();
