/*
 * Supplies the collections' helpers that need no template: the raising functions, and the order
 * and hash of strings, GUIDs and byte arrays. The hashes here all pass through HashOfBytes, so
 * equal bytes give equal hashes.
 */
#include "sys/system/Generics.h"

#include <cstring>

#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

namespace Generics {

void RaiseArgumentOutOfRange() { throw EArgumentOutOfRangeException(); }
void RaiseItemNotFound() { throw EListError(u"Item not found"); }
void RaiseDuplicateItem() { throw EListError(u"Duplicates not allowed"); }

Integer DefaultCompare(const String& a, const String& b) { return CompareStr(a, b); }

Integer DefaultCompare(const TGUID& a, const TGUID& b) {
  // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 below.
  int c = std::memcmp(&a, &b, sizeof(TGUID));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Integer DefaultCompare(const TBytes& a, const TBytes& b) {
  // Length decides before content: {9} sorts before {1, 2}.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // An empty array may have a null data pointer, which memcmp must not be given.
  int c = a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// FNV-1a over the bytes: cheap, and spreads small integers and pointers well enough
// for the hash tables built on it.
Integer HashOfBytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) {
    h ^= b[i];
    h *= 16777619u;
  }
  return static_cast<Integer>(h);
}

Integer DefaultHash(const String& v) { return HashOfBytes(v.data(), v.size() * sizeof(Char)); }
Integer DefaultHash(const TGUID& v) { return HashOfBytes(&v, sizeof v); }
Integer DefaultHash(const TBytes& v) { return HashOfBytes(v.data(), v.size()); }

}  // namespace Generics
