// The masked edit, for the masks the system uses: "0" (a digit), "9" (a digit or a blank),
// "#" (a digit, a sign or a blank), "!" (optional places stored as leading blanks), "\" (the
// next character as a literal), "/" and ":" (the date and time separators), then after ";"
// whether literals are saved in Text ("0": no) and after another ";" the blank character.
#pragma once

#include "sys/vcl/ctl/StdCtrls.h"

PM_DECLARE_EXCEPTION(EDBEditError, Exception, u"")

class TCustomMaskEdit : public TCustomEdit {
  PM_CLASS(TCustomMaskEdit, TCustomEdit)
 public:
  explicit TCustomMaskEdit(TComponent* owner = nullptr);
  static void RegisterMessages();
  const String& EditMask() const { return fEditMask; }
  void SetEditMask(const String& value);
  bool IsMasked() const { return !fPlaces.empty(); }
  // The window text: literals in place and the blank character where nothing was typed.
  String EditText();
  void SetEditText(const String& value);
  // Text: without the blanks (spaces), with the literals only when the mask saves them.
  String MaskedText();
  void SetMaskedText(const String& value);
  // Raises EDBEditError (the caret goes to the first missing place) when a required place
  // is blank.
  virtual void ValidateEdit();
  // Puts the caret on an editable place.
  void CheckCursor();
  // Back to the text the edit had when the focus came (or when KeepOldValue was called),
  // masked or not.
  virtual void Reset();
  Char MaskBlank() const { return fBlank; }
  bool MaskSave() const { return fSaveLiterals; }

 protected:
  virtual bool EditCanModify() { return true; }
  // The text Reset brings back; taken on entering.
  void KeepOldValue() { fOldValue = EditText(); }
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(Char& key) override;
  void CMEnter(TMessage& msg);
  void CMExit(TMessage& msg);
  void WMPaste(TMessage& msg);
  void WMCut(TMessage& msg);
  void WMClear(TMessage& msg);
  // Formats the text through the mask.
  void WMSetText(TMessage& msg);
  // A click that leaves the caret on a literal moves it to the next place.
  void WMLButtonUp(TMessage& msg);

 private:
  struct TPlace {
    Char Kind = 0;     // '0', '9', '#' or 0 for a literal
    Char Literal = 0;  // the literal's character
  };
  bool Accepts(const TPlace& place, Char ch) const;
  // Types one character at the caret; false (with a beep) when the mask refuses it.
  bool TypeChar(Char ch);
  Integer NextEditable(Integer pos, bool forward) const;
  // Empties the places of [from, to), widened to whole code points; answers the first one.
  Integer Blank(Integer from, Integer to);
  // What an emptied place shows: the blank, or its literal.
  Char Emptied(Integer place) const;
  String ShapedText();
  String Filled(const String& chars) const;
  // The typed places' characters (a blank as a space) of a window text and of a Text value.
  String EditPlaces(const String& value) const;
  String TextPlaces(const String& value) const;
  // A text set by code as the window shows it.
  String Formatted(const String& value) const;
  String fEditMask;
  std::vector<TPlace> fPlaces;
  bool fSaveLiterals = true;
  Char fBlank = u'_';
  String fOldValue;
};

class TMaskEdit : public TCustomMaskEdit {
  PM_CLASS(TMaskEdit, TCustomMaskEdit)
 public:
  explicit TMaskEdit(TComponent* owner = nullptr) : TCustomMaskEdit(owner) {}
};

void InitializeMask();
void FinalizeMask();
