// A tokenizer rule that matches a regular expression at the scan position. The
// expression's subject is the whole text, so look-behinds and \b see what lies before.
#pragma once

#include <bitset>
#include <functional>
#include <memory>
#include <utility>

#include "dynsql/uTokenizer.h"
#include "runtime/uRegex.h"

// The tokenizers' expressions ignore letter case and match at the scan position only.
inline constexpr TPmRegEx::TPmPerlRegExOption kTokenizerRegExOptions =
    TPmRegEx::Opt(TPmRegEx::preCaseLess) | TPmRegEx::Opt(TPmRegEx::preAnchored);

// Turns the matched text into the token's value.
using TPmTokenValueCorrection = std::function<String(const String&)>;

template <class T>
class TPmRegExTokenizerRule : public TPmTokenizerRule<T> {
  PM_CLASS_INLINE(TPmRegExTokenizerRule, u"TPmRegExTokenizerRule<T>", TPmTokenizerRule<T>)
 public:
  TPmRegExTokenizerRule(const String& data, T token, const String& regEx, TPmTokenValueCorrection correctValue = nullptr)
      : TPmRegExTokenizerRule(std::make_shared<const String>(data), token, regEx, std::move(correctValue)) {}
  // Over a text that the tokenizer's rules share (TPmTokenizer::SharedData) rather than a
  // copy each.
  TPmRegExTokenizerRule(std::shared_ptr<const String> data, T token, const String& regEx,
                        TPmTokenValueCorrection correctValue = nullptr)
      : TPmTokenizerRule<T>(token), fRegEx(NewOwned<TPmRegEx>()), fText(std::move(data)), fCorrectValue(std::move(correctValue)) {
    fRegEx->SetOptions(kTokenizerRegExOptions);
    fRegEx->SetRegEx(regEx);
  }

  // The code units below 128 that a match can begin with (TPmRegEx::FirstCodeUnits); the
  // search is skipped where the text has another one. Nil: always searched.
  void SetFirstCodeUnits(const std::bitset<128>* units) { fFirstCodeUnits = units; }

  // For an expression that runs from an opening text to the first closer within a stretch
  // free of certain characters (a mark closed on its line): a match at a position needs the
  // closer at closerGap characters behind it or later, before any of horizonChars from
  // horizonGap on. Searching for both once per stretch instead of letting the expression
  // scan to the line's end again at every opening keeps a line of openings linear.
  void SetCloser(String closer, Integer closerGap, String horizonChars, Integer horizonGap) {
    fCloser = std::move(closer);
    fCloserGap = closerGap;
    fHorizonChars = std::move(horizonChars);
    fHorizonGap = horizonGap;
  }

  bool Match(Integer& pos) override {
    fRegEx->SetStart(pos);
    fMatchedValue.clear();
    if (fFirstCodeUnits && pos >= 1 && pos <= Length(*fText)) {
      const Char c = (*fText)[static_cast<size_t>(pos - 1)];
      if (c < 128 && !(*fFirstCodeUnits)[c]) return false;
    }
    if (!fCloser.empty() && !CloserAhead(pos)) return false;
    if (!fRegEx->MatchAgainIn(*fText)) return false;
    pos = fRegEx->Start();
    fMatchedValue = fRegEx->MatchedExpression();
    if (fCorrectValue) fMatchedValue = fCorrectValue(fMatchedValue);
    return true;
  }
  String GetValue() override { return fMatchedValue; }

 private:
  // The next place at or after from (0-based) where found holds, remembered: positions
  // asked for only grow while a text is scanned, so each search starts where the last ended.
  struct TNextAt {
    size_t From = 0, At = 0;
    bool Known = false;
    template <class F>
    size_t Get(size_t from, F find) {
      if (!Known || from < From || (At != String::npos && from > At)) {
        At = find(from);
        Known = true;
      }
      From = from;
      return At;
    }
  };

  bool CloserAhead(Integer pos) {
    const String& s = *fText;
    const size_t start = static_cast<size_t>(pos - 1);
    const size_t closer = fCloserAt.Get(start + static_cast<size_t>(fCloserGap), [&](size_t from) {
      return from > s.size() ? String::npos : s.find(fCloser, from);
    });
    if (closer == String::npos) return false;
    const size_t horizon = fHorizonAt.Get(start + static_cast<size_t>(fHorizonGap), [&](size_t from) {
      return from > s.size() ? String::npos : s.find_first_of(fHorizonChars, from);
    });
    return horizon == String::npos || closer < horizon;
  }

  TOwned<TPmRegEx> fRegEx;
  std::shared_ptr<const String> fText;
  String fMatchedValue;
  TPmTokenValueCorrection fCorrectValue;
  const std::bitset<128>* fFirstCodeUnits = nullptr;
  String fCloser, fHorizonChars;
  Integer fCloserGap = 0, fHorizonGap = 0;
  TNextAt fCloserAt, fHorizonAt;
};
