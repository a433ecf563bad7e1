// Finishes the SQL of one condition: option value, wildcards, full text, national prefix,
// the raised upper date, case-insensitive search, the "##CASE" macro blocks and the value
// texts in place of their names. Values and search words come from users: a word stays the
// inside of its literal (no macro or value name in it is expanded), a value lands only where
// the condition's own text names it, and each must read as literals only in the finished SQL,
// else PmError 2921 and no SQL.
#pragma once

#include "appservices/iSimpleIOC.h"
#include "dynsql/iDynamicSQL.h"
#include "runtime/uPmObjects.h"

struct IPmFinalSQL : IInterface {
  static constexpr TGUID IID = "{4003891C-5539-4661-BE63-8FD97AD4DF9B}"_guid;
  // AResult holds the condition's SQL fragment on entry and its final SQL on return.
  virtual void ProcessValues(String& AResult, bool AIgnoreCase) = 0;
  virtual String ExpandCaseOrMacro(const String& AText, TPmParameters* AValues, bool AnUpperCase) = 0;
  virtual IPtr<IPmConditionLink> GetConditionLink() = 0;
  virtual void SetConditionLink(const IPtr<IPmConditionLink>& ALink) = 0;
};

class TPmFinalSQL : public TImplements<TPmInterfacedObject, IPmFinalSQL> {
  PM_CLASS(TPmFinalSQL, TImplements<TPmInterfacedObject, IPmFinalSQL>)
 public:
  // The longest text the macro expansion builds: an OR block repeats its branches once per
  // value, so nested blocks could otherwise grow without bound.
  static constexpr Integer MaxExpandedLength = 1 << 20;
  // Blocks nested deeper than this are refused.
  static constexpr Integer MaxNesting = 64;

  void ProcessValues(String& AResult, bool AIgnoreCase) override;
  String ExpandCaseOrMacro(const String& AText, TPmParameters* AValues, bool AnUpperCase) override;
  IPtr<IPmConditionLink> GetConditionLink() override { return fConditionLink; }
  void SetConditionLink(const IPtr<IPmConditionLink>& ALink) override { fConditionLink = ALink; }

  // Whether a value text reads, through the SQL tokenizer, as literals only: an optionally
  // signed number, a string literal (with the national prefix), NULL, or a comma-separated
  // list of these; blanks allowed, the empty text too.
  static bool IsLiteralValue(const String& AValue);

 private:
  String Expand(const String& AText, TPmParameters* AValues, bool AnUpperCase, Integer ADepth);

  IPtr<IPmConditionLink> fConditionLink;
};

// The registry of the condition links ("FinalSQL") and the final SQL's own
// ("FullTextConditionFinalSQL", "FullTextConditionOnWord"); null outside the units' life.
IPmSimpleIOC* ConditionLinkIOC();
IPmSimpleIOC* FinalSQLIOC();

void InitializeDynamicSQLConditionFinalSQL();
void FinalizeDynamicSQLConditionFinalSQL();
