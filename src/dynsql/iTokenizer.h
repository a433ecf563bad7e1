// The tokenizer engine's interfaces and errors: a tokenizer hands out the tokens of one
// text, one kind and one text each, as a chain the caller walks.
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"

template <class T>
struct IPmTokenizerToken : IInterface {
  static constexpr TGUID IID = "{6A4E1E3B-7C59-4B0E-9C2D-1F3A8B5D2E71}"_guid;
  virtual T GetToken() = 0;
  virtual String GetValue() = 0;
};

template <class T>
struct IPmTokenizer : IInterface {
  static constexpr TGUID IID = "{0D8B7F42-5E21-4C6A-A7B3-94E6C1F0D258}"_guid;
  // Back to the first token; Next then steps along the tokens already read.
  virtual void First() = 0;
  // The next token; at the end nothing happens.
  virtual void Next() = 0;
  // ENilCurrent at the end.
  virtual IPtr<IPmTokenizerToken<T>> GetCurrent() = 0;
  virtual bool Eof() = 0;
  virtual String GetData() = 0;
  // 1-based position of the current token; 0 before any token, one behind the scanned
  // text at the end.
  virtual Integer GetPosition() = 0;
};

PM_DECLARE_EXCEPTION(ETokenizer, Exception, u"")
PM_DECLARE_EXCEPTION(ENotMatched, ETokenizer, u"")
PM_DECLARE_EXCEPTION(EEmptyValue, ETokenizer, u"Value nemůže být prázdný řetězec.")
PM_DECLARE_EXCEPTION(ENilRule, ETokenizer, u"Pravidlo nemůže být nil.")
PM_DECLARE_EXCEPTION(ENilChain, ETokenizer, u"Řetěz nemůže být nil.")
PM_DECLARE_EXCEPTION(ENilCurrent, ETokenizer, u"Aktuální pozice není definována")
PM_DECLARE_EXCEPTION(ETokenizerChainNotAssignedToken, ETokenizer, u"Parametr AToken musí být vyplněn.")

// "Data nebyla rozpoznána žádným pravidlem. Část dat: %s"
extern const char16_t* const SNotMatched;

// ENotMatched for text that no rule accepts at the 1-based position: up to 15 characters
// before it, "^^^", and up to 15 from it on.
[[noreturn]] void RaiseNotMatched(const String& text, Integer position);
