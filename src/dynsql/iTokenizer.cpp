/*
 * Defines the tokenizer's exception classes and builds the message that shows where scanning
 * failed.
 */
#include "dynsql/iTokenizer.h"

#include <algorithm>

#include "sys/system/Format.h"
#include "sys/system/Strings.h"

const char16_t* const SNotMatched = u"Data nebyla rozpoznána žádným pravidlem. Část dat: %s";

PM_CLASS_IMPL(ETokenizer)
PM_CLASS_IMPL(ENotMatched)
PM_CLASS_IMPL(EEmptyValue)
PM_CLASS_IMPL(ENilRule)
PM_CLASS_IMPL(ENilChain)
PM_CLASS_IMPL(ENilCurrent)
PM_CLASS_IMPL(ETokenizerChainNotAssignedToken)

void RaiseNotMatched(const String& text, Integer position) {
  constexpr Integer kContext = 15;
  // Clamped to the first character: position 20 shows characters 5 to 19 before the mark, position
  // 4 only 1 to 3.
  const Integer from = std::max<Integer>(1, position - kContext);
  const String context = Copy(text, from, position - from) + u"^^^" + Copy(text, position, kContext);
  throw ENotMatched(Format(SNotMatched, {context}));
}
