// The combo edit: a buttoned edit whose button always shows (the look of a combo box), and the
// framework of inline auto-completion and of user-change tracking its descendants build on.
#pragma once

#include <span>

#include "editors/uNCLButtonedEdit.h"

class TNCLCustComboEdit : public TNCLCustButtonedEdit {
  PM_CLASS(TNCLCustComboEdit, TNCLCustButtonedEdit)
 public:
  explicit TNCLCustComboEdit(TComponent* owner = nullptr);
  static void RegisterMessages();
  void DoButtonClick() { ButtonClick(); }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CMEnter(TMessage& msg);
};

// The working context travels as a plain interface here: its type belongs to an upper layer.
using TComboEditGetContextEvent = TMethodPtr<IPtr<IInterface>(TObject* Sender)>;
// Installed by the upper layer that knows the contexts: the event, else the context found from
// the components. Without it GetContext answers the event's context or nil.
using TComboEditFindContextHook = IPtr<IInterface> (*)(const TComboEditGetContextEvent& AEvent,
                                                       std::span<TComponent* const> AComponents);
void SetComboEditFindContextHook(TComboEditFindContextHook AHook);

class TPmCustComboEdit : public TNCLCustComboEdit {
  PM_CLASS(TPmCustComboEdit, TNCLCustComboEdit)
 public:
  explicit TPmCustComboEdit(TComponent* owner = nullptr) : TNCLCustComboEdit(owner) {}
  static void RegisterMessages();

  bool Complete() const { return fComplete; }
  void SetComplete(bool value) { fComplete = value; }
  Word MinLengthComplete() const { return fMinLength; }
  void SetMinLengthComplete(Word value) { fMinLength = value; }
  TComboEditGetContextEvent OnGetContext() const { return fOnGetContext; }
  void SetOnGetContext(const TComboEditGetContextEvent& value) { fOnGetContext = value; }
  // Brings the previous text back and remembers the current one as previous.
  void UpdatePreviousText() { SetEditTextKeepPrevious(fPreviousText); }

 protected:
  // --- The completion framework's virtual operations, in order ---
  virtual void TextEntered() {}
  virtual bool FindFirst(const String& AText);
  virtual IPtr<IInterface> GetContext();
  virtual void SetEditTextKeepPrevious(const String& AText);
  virtual bool SetDataTextValue(const String& AValue, bool AForce);
  virtual void ClearValue() {}
  virtual String GetCompletionText(const String& AText, Integer ACaret, Integer& AStart, Integer& ALength,
                                   bool& AComplete);
  virtual void AutoComplete();
  virtual bool IsCompletionDelegated() { return false; }
  virtual void DelegatedComplete() {}
  virtual bool LookUpFoundID(const String& AID, bool AForce);

  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(Char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void DoExitEdit() override;
  bool IsValidInputChar(Char Key) override;
  void CMEnter(TMessage& msg);

  bool fComplete = true;
  Word fKey = 0;
  Word fMinLength = 0;
  String fTextFirst;
  String fIDFirst;
  bool fDoNotFindFirstValid = false;
  TComboEditGetContextEvent fOnGetContext;
  String fPreviousText;
  bool fChangedByUser = false;
  String fTextBeforeKeyDown;
  bool fWasKeyDown = false;
  bool fAutoLookUp = false;
  Integer fLastTextLength = 0;
};

// The comma-separated token at the 1-based position APos of AText, cut at APos; AStart is its
// 1-based start and ALength its whole length. Empty at a comma.
String GetTokenAtPos(const String& AText, Integer APos, Integer& AStart, Integer& ALength);

void InitializeNCLComboEdit();
void FinalizeNCLComboEdit();
