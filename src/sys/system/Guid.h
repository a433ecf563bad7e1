// GUID record in the Windows layout, with its braced text form.
#pragma once

#include <cstring>
#include <functional>

#include "sys/system/Types.h"

// Sixteen bytes without padding, on which the memcmp order and the memcpy in the hash depend.
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time; a malformed
  // literal fails to compile.
  static constexpr TGUID Parse(const char* s) {
    TGUID g;
    // Needs 39 readable characters. A shorter literal makes the compiler reject the out-of-range
    // read; at run time TryFromString checks the length first.
    if (s[0] != '{' || s[37] != '}' || s[38] != 0) throw "malformed GUID literal";
    auto hex = [](char c) -> uint32_t {
      if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
      if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
      // During constant evaluation a throw is a compile error; at run time it is an exception of
      // type const char*.
      throw "malformed GUID literal";
    };
    auto field = [&](int pos, int n) {
      uint32_t v = 0;
      // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31.
      for (int i = 0; i < n; ++i) v = (v << 4) | hex(s[pos + i]);
      return v;
    };
    if (s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-') throw "malformed GUID literal";
    g.D1 = field(1, 8);
    g.D2 = static_cast<uint16_t>(field(10, 4));
    g.D3 = static_cast<uint16_t>(field(15, 4));
    g.D4[0] = static_cast<uint8_t>(field(20, 2));
    g.D4[1] = static_cast<uint8_t>(field(22, 2));
    // The first two bytes stand before the last hyphen, at 20 and 22; the other six follow it from
    // 25 on.
    for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(field(25 + 2 * i, 2));
    return g;
  }

  constexpr bool IsEmpty() const {
    if (D1 || D2 || D3) return false;
    for (uint8_t b : D4)
      if (b) return false;
    return true;
  }
  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return false;
    return true;
  }
  // Orders by bytes in memory, not by the text: on a little-endian machine a D1 of 0x100 sorts
  // before a D1 of 1.
  friend bool operator<(const TGUID& a, const TGUID& b) { return std::memcmp(&a, &b, sizeof(TGUID)) < 0; }

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
  String ToString() const;
  // Raises EConvertError "'%s' is not a valid GUID value" for anything else.
  static TGUID FromString(const String& s);
  static bool TryFromString(const String& s, TGUID& out);
  static const TGUID Empty;
};
static_assert(sizeof(TGUID) == 16);

// consteval forces the parse into compilation, so a bad literal cannot reach run time.
consteval TGUID operator""_guid(const char* s, size_t) { return TGUID::Parse(s); }

inline String GUIDToString(const TGUID& g) { return g.ToString(); }
inline TGUID StringToGUID(const String& s) { return TGUID::FromString(s); }

template <>
struct std::hash<TGUID> {
  size_t operator()(const TGUID& g) const noexcept {
    uint64_t a, b;
    // Copying reads the halves without alignment or aliasing trouble. They are mixed differently,
    // so exchanging them normally changes the hash.
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6)));
  }
};
