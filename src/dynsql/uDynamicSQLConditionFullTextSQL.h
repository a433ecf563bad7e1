// Full-text search input turned into SQL: words joined by an implicit AND, the operators
// AND, OR, NOT ("&&", "||", "|"), a leading "+" or "-" on a word, parentheses, phrases and
// an escape character. Every word becomes a copy of the condition's full-text section
// with the word as a quoted literal.
#pragma once

#include "runtime/uPmObjects.h"

// Turns one word into SQL: the template with its mark replaced by the quoted word.
struct IPmFullTextConditionOnWord : IInterface {
  static constexpr TGUID IID = "{96EF0B3C-022C-4DC8-8756-40C222F3E88D}"_guid;
  virtual String Complete(const String& AWord) = 0;
  virtual String GetTemplate() = 0;
  virtual void SetTemplate(const String& AValue) = 0;
  virtual String GetReplaceMark() = 0;
  virtual void SetReplaceMark(const String& AValue) = 0;
};

struct IPmFullTextConditionFinalSQL : IInterface {
  static constexpr TGUID IID = "{B452DBB9-6176-4A12-9A0A-14EA0D2F1E97}"_guid;
  // False with the message in AError (and AParsed empty) on a syntax error.
  virtual bool Process(const String& ATemplate, const String& AFullTextCond, const String& AEscape,
                       const String& APhrase, String& AParsed, String& AError, bool ADoUpper) = 0;
  virtual IPtr<IPmFullTextConditionOnWord> GetOnWord() = 0;
  virtual void SetOnWord(const IPtr<IPmFullTextConditionOnWord>& AValue) = 0;
};

enum TfaState : uint8_t {
  asBegin, asEnd, asWord, asBlockIn, asBlockOut, asBinOper, asUnOper, asUnModif, asEmpty, asEmptyWaitingExpress
};

// Checks the syntax of the parser's items one by one and writes their SQL.
class TFulltextAutomat : public TObject {
  PM_CLASS(TFulltextAutomat, TObject)
 public:
  TFulltextAutomat() = default;
  // PmError 2918 when the item may not follow what came before.
  void Step(const String& AToken, const String& ATokenText);
  // " ( " + the SQL + " ) "; PmError 2917 when the expression is incomplete.
  String Result() const;
  IPtr<IPmFullTextConditionOnWord> OnWord() const { return fOnWord; }
  void SetOnWord(const IPtr<IPmFullTextConditionOnWord>& AValue) { fOnWord = AValue; }
  TfaState State() const { return fState; }

 private:
  void Append(const String& APiece);
  void SetState(TfaState AValue);

  TfaState fState = asBegin;
  String fResult;
  String fOriginal;  // the raw items read so far, for messages
  String fToken;
  String fTokenText;
  Integer fBlockLevel = 0;
  IPtr<IPmFullTextConditionOnWord> fOnWord;
};

class TPmFullTextConditionOnWord : public TImplements<TPmInterfacedObject, IPmFullTextConditionOnWord> {
  PM_CLASS(TPmFullTextConditionOnWord, TImplements<TPmInterfacedObject, IPmFullTextConditionOnWord>)
 public:
  String Complete(const String& AWord) override;
  String GetTemplate() override { return fTemplate; }
  void SetTemplate(const String& AValue) override { fTemplate = AValue; }
  String GetReplaceMark() override { return fReplaceMark; }
  void SetReplaceMark(const String& AValue) override { fReplaceMark = AValue; }

 private:
  String fTemplate;
  String fReplaceMark;
};

class TPmFullTextConditionFinalSQL : public TImplements<TPmInterfacedObject, IPmFullTextConditionFinalSQL> {
  PM_CLASS(TPmFullTextConditionFinalSQL, TImplements<TPmInterfacedObject, IPmFullTextConditionFinalSQL>)
 public:
  // The marker around the section written once per word.
  static constexpr const char16_t* SectionMarker = u"/*FULLTEXT*/";

  bool Process(const String& ATemplate, const String& AFullTextCond, const String& AEscape, const String& APhrase,
               String& AParsed, String& AError, bool ADoUpper) override;
  // The text before the first marker, between the two and after the second; the whole
  // template as the section when it has fewer than two markers.
  static void SplitTemplate(const String& ATemplate, String& APrefix, String& ASection, String& ASuffix);
  IPtr<IPmFullTextConditionOnWord> GetOnWord() override { return fOnWord; }
  void SetOnWord(const IPtr<IPmFullTextConditionOnWord>& AValue) override { fOnWord = AValue; }

 private:
  IPtr<IPmFullTextConditionOnWord> fOnWord;
};
