// The aggregate functions of paged queries, with their SQL names and identifiers.
#pragma once

#include <cstdint>
#include <iterator>

enum TPmAggregateFunction : uint8_t { afAvg, afCount, afMax, afMin, afSum, afRowNumber };
enum TPmIdsType : uint8_t { idtAllowed, idtExcluded };

// Indexed by TPmAggregateFunction.
inline constexpr const char16_t* AggregateFunctionSQLNames[] = {u"AVG", u"COUNT", u"MAX", u"MIN", u"SUM", u"ROWNUMBER"};
inline constexpr const char16_t* AggregateFunctionIdentifiers[] = {u"afAvg", u"afCount", u"afMax",
                                                                   u"afMin", u"afSum",   u"afRowNumber"};
static_assert(std::size(AggregateFunctionSQLNames) == afRowNumber + 1);
static_assert(std::size(AggregateFunctionIdentifiers) == afRowNumber + 1);
