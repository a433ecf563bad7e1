// A tokenizer rule that matches a regular expression at the scan position. The
// expression's subject is the whole text, so look-behinds and \b see what lies before.
#pragma once

#include <functional>
#include <utility>

#include "dynsql/uTokenizer.h"
#include "runtime/uRegex.h"

// Turns the matched text into the token's value.
using TPmTokenValueCorrection = std::function<String(const String&)>;

template <class T>
class TPmRegExTokenizerRule : public TPmTokenizerRule<T> {
  PM_CLASS_INLINE(TPmRegExTokenizerRule, u"TPmRegExTokenizerRule<T>", TPmTokenizerRule<T>)
 public:
  TPmRegExTokenizerRule(const String& data, T token, const String& regEx, TPmTokenValueCorrection correctValue = nullptr)
      : TPmTokenizerRule<T>(token), fRegEx(NewOwned<TPmRegEx>()), fCorrectValue(std::move(correctValue)) {
    fRegEx->SetOptions(TPmRegEx::Opt(TPmRegEx::preCaseLess) | TPmRegEx::Opt(TPmRegEx::preAnchored));
    fRegEx->SetSubject(data);
    fRegEx->SetRegEx(regEx);
  }

  bool Match(Integer& pos) override {
    fRegEx->SetStart(pos);
    fMatchedValue.clear();
    if (!fRegEx->MatchAgain()) return false;
    pos = fRegEx->Start();
    fMatchedValue = fRegEx->MatchedExpression();
    if (fCorrectValue) fMatchedValue = fCorrectValue(fMatchedValue);
    return true;
  }
  String GetValue() override { return fMatchedValue; }

 protected:
  TPmRegEx* RegEx() const { return fRegEx.get(); }

 private:
  TOwned<TPmRegEx> fRegEx;
  String fMatchedValue;
  TPmTokenValueCorrection fCorrectValue;
};
