// The run-time library's running Bob Jenkins hash: each update replaces the hash by
// lookup3's hashlittle of the bytes, seeded with the current hash.
#pragma once

#include "sys/system/Types.h"

// lookup3 hashlittle of length bytes with the initial value initval.
uint32_t HashLittle(const void* data, size_t length, uint32_t initval);

class THashBobJenkins {
 public:
  explicit THashBobJenkins(Integer initialValue = 0) : fHash(static_cast<uint32_t>(initialValue)) {}
  void Reset(Integer initialValue = 0) { fHash = static_cast<uint32_t>(initialValue); }
  void Update(const void* data, size_t length) { fHash = HashLittle(data, length, fHash); }
  void Update(const TBytes& data) { Update(data.data(), data.size()); }
  void Update(const String& text) { Update(text.data(), 2 * text.size()); }
  Integer HashAsInteger() const { return static_cast<Integer>(fHash); }
  static Integer GetHashValue(const void* data, size_t length, Integer initialValue = 0) {
    return static_cast<Integer>(HashLittle(data, length, static_cast<uint32_t>(initialValue)));
  }

 private:
  uint32_t fHash;
};
