/*
 * Keeps a list of string keys in order and searches it by a comparison picked from the key data
 * type. Setting the type binds a member function pointer, and sorting, bisection and flagged seeks
 * go through it. Searches assert that the list is marked sorted, so the keys must be put in order
 * first. Repeated exact seeks on ordinal keys move from bisection to a hash of positions, which
 * change notifications and a new key type discard.
 */
#include "businessobjects/uKeyStrings.Collections.h"

#include <cfloat>

#include "runtime/iZOZStrings.h"
#include "sys/system/QuickSort.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmKeyStringsKeys)

namespace {
// Equal under the ordinal comparison means equal hashes: without case, letters hash folded.
uint64_t HashKey(const String& S, bool ACaseSensitive) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (Char c : S) h = (h ^ static_cast<uint64_t>(ACaseSensitive ? c : UpCase(c))) * 0x100000001b3ull;
  // The slot index comes from the low bits and the tag from the upper half, so both are mixed
  // after the last character.
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 32);
}
}  // namespace

TPmKeyStringsKeys::TPmKeyStringsKeys() { SetKeyDataType(ktString); }

void TPmKeyStringsKeys::SetKeyDataType(TPmKeyDataType AValue) {
  if (AValue == fKeyDataType) return;
  DropHash();
  fKeyDataType = AValue;
  switch (AValue) {
    case ktString:
      fKeyCompareFunc = &TPmKeyStringsKeys::CompareLocale;
      break;
    case ktASCIIString:
      fKeyCompareFunc = &TPmKeyStringsKeys::CompareOrdinal;
      break;
    case ktInteger:
      fKeyCompareFunc = &TPmKeyStringsKeys::CompareInteger;
      break;
    case ktFloat:
    case ktDateTime:
      fKeyCompareFunc = &TPmKeyStringsKeys::CompareFloat;
      break;
    default:
      PM_ASSERT(false, u"Key data type without a comparison (uKeyStrings.Collections)");
  }
}

TPmKeyStringsKeys::TPmKeyCompareFunc TPmKeyStringsKeys::KeyCompareFunc() const {
  PM_ASSERT(fKeyCompareFunc != nullptr, u"No key comparison (uKeyStrings.Collections)");
  return fKeyCompareFunc;
}

Integer TPmKeyStringsKeys::CompareLocale(const String& S1, const String& S2) const {
  return CaseSensitive() ? ZOZString::CompareStrWithStringSort(S1, S2, true)
                         : ZOZString::CompareTextWithStringSort(S1, S2, true);
}

Integer TPmKeyStringsKeys::CompareOrdinal(const String& S1, const String& S2) const {
  return CaseSensitive() ? CompareStr(S1, S2) : CompareText(S1, S2);
}

Integer TPmKeyStringsKeys::CompareInteger(const String& S1, const String& S2) const {
  // Keys that do not convert sort after every number and equal each other.
  return ThreeWay(KeyTextToIntegerDef(S1, 2147483647), KeyTextToIntegerDef(S2, 2147483647));
}

Integer TPmKeyStringsKeys::CompareFloat(const String& S1, const String& S2) const {
  return ThreeWay(KeyTextToFloatDef(S1, DBL_MAX), KeyTextToFloatDef(S2, DBL_MAX));
}

bool TPmKeyStringsKeys::Find(const String& S, Integer& Index) const {
  PM_ASSERT(Sorted(), u"Search of an unsorted key list (uKeyStrings.Collections)");
  const TPmKeyCompareFunc compare = KeyCompareFunc();
  bool found = false;
  // Keys A, C, C, E with duplicates accepted: a search for C hits position 1, goes on left and
  // ends with L = 1, the first C. A search for D ends with L = 3, the place where D would be
  // inserted.
  Integer L = 0, H = Count() - 1;
  while (L <= H) {
    Integer M = L + (H - L) / 2;
    Integer C = (this->*compare)(StringRef(M), S);
    if (C < 0) {
      L = M + 1;
    } else {
      H = M - 1;
      if (C == 0) {
        found = true;
        if (Duplicates() != dupAccept) L = M;
      }
    }
  }
  Index = L;
  return found;
}

// Bisection finds the first of equal keys only where duplicates are accepted; elsewhere the
// hash could answer another of them, so a list holding equal keys keeps bisecting there.
bool TPmKeyStringsKeys::HashSeeks() {
  if (!Sorted() || fKeyDataType != ktASCIIString || Count() == 0) return false;
  if (!fHash.empty() && fHashCaseSensitive != CaseSensitive()) DropHash();
  if (fHash.empty()) {
    // steps is about the number of comparisons in one bisection: 1000 keys give 10, so the
    // hundredth counted seek builds the hash.
    Integer steps = 1;
    while ((1 << steps) < Count() && steps < 30) ++steps;
    if (++fSeeksSinceChange < Count() / steps) return false;
    BuildHash();
  }
  // A hash with equal keys is kept even when it may not answer, so later seeks do not build it
  // again.
  return !fHashHasEqualKeys || Duplicates() == dupAccept;
}

bool TPmKeyStringsKeys::FindExact(const String& S, Integer& Index) {
  if (!HashSeeks()) {
    if (Find(S, Index)) return true;
    Index = -1;
    return false;
  }
  const uint64_t h = HashKey(S, fHashCaseSensitive);
  const uint64_t tag = h >> 32 << 32;
  const size_t mask = fHash.size() - 1;
  // At least half of the slots are empty, so the probe for an absent key reaches a zero and stops.
  for (size_t i = static_cast<size_t>(h) & mask; fHash[i] != 0; i = (i + 1) & mask) {
    const uint64_t slot = fHash[i];
    const Integer position = static_cast<Integer>(static_cast<uint32_t>(slot)) - 1;
    // Different keys can share a tag, so the text decides; checking the tag first spares reading
    // texts that cannot match.
    if ((slot & ~0xffffffffull) == tag && CompareOrdinal(StringRef(position), S) == 0) {
      Index = position;
      return true;
    }
  }
  Index = -1;
  return false;
}

// Positions go in ascending order, so a key met again keeps its first position.
void TPmKeyStringsKeys::BuildHash() {
  const Integer count = Count();
  // A power of two lets a mask replace the division, and twice the count keeps probes short: 20
  // keys get 64 slots.
  size_t size = 16;
  while (size < static_cast<size_t>(count) * 2) size *= 2;
  fHash.assign(size, 0);
  fHashCaseSensitive = CaseSensitive();
  fHashHasEqualKeys = false;
  const size_t mask = size - 1;
  // The texts and the slots lie scattered: each is fetched a few keys ahead of its use.
  constexpr Integer ahead = 8;
  std::vector<uint64_t> hashes(static_cast<size_t>(count));
  for (Integer p = 0; p < count; ++p) {
    if (p + ahead < count) __builtin_prefetch(StringRef(p + ahead).data());
    hashes[static_cast<size_t>(p)] = HashKey(StringRef(p), fHashCaseSensitive);
  }
  for (Integer p = 0; p < count; ++p) {
    if (p + ahead < count) __builtin_prefetch(&fHash[hashes[static_cast<size_t>(p + ahead)] & mask], 1);
    const uint64_t h = hashes[static_cast<size_t>(p)];
    const uint64_t tag = h >> 32 << 32;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      const uint64_t slot = fHash[i];
      if (slot == 0) {
        // The + 1 keeps position 0 from looking like an empty slot when the tag is zero.
        fHash[i] = tag | static_cast<uint64_t>(p + 1);
        break;
      }
      const Integer other = static_cast<Integer>(static_cast<uint32_t>(slot)) - 1;
      if ((slot & ~0xffffffffull) == tag && CompareOrdinal(StringRef(other), StringRef(p)) == 0) {
        fHashHasEqualKeys = true;
        break;
      }
    }
  }
}

void TPmKeyStringsKeys::DropHash() {
  fSeeksSinceChange = 0;
  if (!fHash.empty()) std::vector<uint64_t>().swap(fHash);
}

void TPmKeyStringsKeys::Changing() {
  DropHash();
  inherited::Changing();
}

void TPmKeyStringsKeys::Changed() {
  // Dropped a second time because a seek made during the change could have built a hash of
  // unfinished contents.
  DropHash();
  inherited::Changed();
}

bool TPmKeyStringsKeys::PartialMatching(TPmSeekFlags AFlags) const {
  // A cut number is another number: 123 shortened to 12 would match 12, so number and date keys
  // are compared whole.
  return (AFlags & (1u << sfPartial)) && fKeyDataType != ktInteger && fKeyDataType != ktFloat &&
         fKeyDataType != ktCurrency && fKeyDataType != ktDateTime;
}

bool TPmKeyStringsKeys::FindEx(const String& S, Integer& Index, TPmSeekFlags AFlags) const {
  PM_ASSERT(Sorted(), u"Search of an unsorted key list (uKeyStrings.Collections)");
  Index = -1;
  if (Count() == 0) return false;
  try {
    const TPmKeyCompareFunc compare = KeyCompareFunc();
    const bool partial = PartialMatching(AFlags);
    Integer L = 0, H = Count() - 1, P = 0, C = 0;
    while (L <= H) {
      P = L + (H - L) / 2;
      const String& key = StringRef(P);
      // Only a key longer than S is cut to its length. An equal result still moves H left, so
      // Index ends at the first match: AB finds AB before ABC.
      C = partial && key.size() > S.size() ? (this->*compare)(key.substr(0, S.size()), S) : (this->*compare)(key, S);
      if (C < 0) {
        L = P + 1;
      } else {
        H = P - 1;
        if (C == 0) Index = P;
      }
    }
    // Without a match the last probe borders the gap: among 10, 20, 30 a seek for 25 gives the
    // position of 30, while 35 gives 3, which the next line turns into -1.
    if ((AFlags & (1u << sfApprox)) && Index < 0) Index = C < 0 ? P + 1 : P;
    if (Index >= Count()) Index = -1;
  } catch (const Exception&) {
    // A comparison that fails ends the seek without a result.
    Index = -1;
  }
  return Index >= 0;
}

Integer TPmKeyStringsKeys::CompareItems(Integer I, Integer J, IPmKeyStringsDataComparer* ADataComparer) const {
  Integer C = (this->*fKeyCompareFunc)(StringRef(I), StringRef(J));
  // Data decides only between equal keys and gets positions, so the comparer must read the items
  // as they stand at that moment of the sort.
  if (C == 0 && ADataComparer && Duplicates() == dupAccept) C = ADataComparer->Compare(I, J);
  return C;
}

void TPmKeyStringsKeys::SortWithData(const IPtr<IPmKeyStringsDataComparer>& ADataComparer) {
  if (Sorted() || Count() < 2) return;
  KeyCompareFunc();  // asserts a bound comparison
  IPmKeyStringsDataComparer* data = ADataComparer.get();
  auto cmp = [this, data](Integer I, Integer J) { return CompareItems(I, J, data); };
  auto exch = [this](Integer I, Integer J) { ExchangeItems(I, J); };
  Changing();
  QuickSortPositions(0, Count() - 1, cmp, exch);
  Changed();
}
