/*
 * Checks recorded data as it is read back, and derives the keys and ids of methods. A reader takes
 * the version byte first and then the count, and either raises before bad data is used. MethodID
 * is the Crc of a MethodKey; the only state is the CRC table, built at first use.
 */
#include "profiler/uProfilerFunc.h"

#include <array>

#include "profiler/uWriteBufferedStream.h"
#include "sys/system/Strings.h"

namespace {

const std::array<Cardinal, 256>& ProfilerCrcTable() {
  static const std::array<Cardinal, 256> table = [] {
    std::array<Cardinal, 256> t{};
    for (Cardinal i = 0; i < 256; ++i) {
      Cardinal r = i << 24;
      // One entry is the index byte pushed through eight shifts: for 1, the bit reaches the top
      // after seven, and the eighth leaves 0x04C11DB7.
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

inline Cardinal ProfilerCrcStep(Cardinal r, Byte b, const std::array<Cardinal, 256>& t) {
  return (r << 8) ^ t[r >> 24] ^ b;
}

}  // namespace

void CFxProfilerFunc::CheckDataVersion(Byte AReadDataVersion, Byte ACurrentDataVersion) {
  // Older versions pass; zero and versions newer than the reader's are refused.
  if (AReadDataVersion < 1 || AReadDataVersion > ACurrentDataVersion)
    throw EProfilerDataVersion(u"Data nejsou konzistentní.");
}

void CFxProfilerFunc::RaiseInconsistent() { throw EProfiler(u"Data nejsou konzistentní."); }

Byte CFxProfilerFunc::ReadDataVersion(TStream* AStream, Byte ACurrentDataVersion) {
  Byte version = 0;
  AStream->ReadBuffer(&version, 1);
  CheckDataVersion(version, ACurrentDataVersion);
  return version;
}

Integer CFxProfilerFunc::ReadCount(TStream* AStream, Integer AMinItemSize) {
  Integer n = 0;
  AStream->ReadBuffer(&n, sizeof n);
  if (n < 0) RaiseInconsistent();
  // The product is taken in Int64, as a damaged count could overflow Integer; 3 items of 8 bytes
  // need 24.
  if (n > 0) TStreamHelper::CheckAvailable(AStream, Int64(n) * AMinItemSize);
  return n;
}

Cardinal CFxProfilerFunc::Crc(const String& AText) {
  const auto& t = ProfilerCrcTable();
  Cardinal r = 0xFFFFFFFFu;
  for (Char c : AText) {
    r = ProfilerCrcStep(r, static_cast<Byte>(c & 0xFF), t);
    r = ProfilerCrcStep(r, static_cast<Byte>(c >> 8), t);
  }
  // A step brings its byte in at the low end, so four zero bytes push the last ones through the
  // table.
  for (int i = 0; i < 4; ++i) r = ProfilerCrcStep(r, 0, t);
  return r;
}

String CFxProfilerFunc::MethodKey(Cardinal AThreadID, const String& AArea, const String& AClass,
                                  const String& AMethod, TPmOutputGroupBy AGroupBy) {
  String key = IntToStr(static_cast<Int64>(AThreadID));
  switch (AGroupBy) {
    case ogbAreaClassMethod:
      return key + AArea + AClass + AMethod;
    case ogbAreaMethod:
      return key + AArea + AMethod;
    case ogbArea:
      return key + AArea;
  }
  PM_ASSERT(false, IntToStr(static_cast<Integer>(AGroupBy)));
  return key;
}

// TPmHashList starts from this same value but counts up when another key holds it, so a registered
// id can differ.
Cardinal CFxProfilerFunc::MethodID(Cardinal AThreadID, const String& AArea, const String& AClass,
                                   const String& AMethod) {
  return Crc(MethodKey(AThreadID, AArea, AClass, AMethod, ogbAreaClassMethod));
}
