// Basic value types of the platform's object model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Char = char16_t;
using String = std::u16string;          // UTF-16, as the system counts characters
using AnsiString = std::string;         // bytes of the "ANSI" code page (1250)
using RawByteString = std::string;      // bytes of any code page
using UTF8String = std::string;         // UTF-8 bytes
using TBytes = std::vector<uint8_t>;

using Integer = int32_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using NativeInt = intptr_t;
using NativeUInt = uintptr_t;
using Byte = uint8_t;
using Word = uint16_t;
using LongWord = uint32_t;
using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// Days since 1899-12-30, fraction = time of day. A distinct type so that
// overloads and variants can tell a date from a plain double.
struct TDateTime {
  double Value = 0.0;
  constexpr TDateTime() = default;
  constexpr TDateTime(double v) : Value(v) {}
  constexpr operator double() const { return Value; }
};

// Fixed point with four decimals, stored as value * 10000.
struct Currency {
  int64_t Scaled = 0;
  constexpr Currency() = default;
  static constexpr Currency FromScaled(int64_t s) { Currency c; c.Scaled = s; return c; }
  static Currency FromDouble(double v);  // rounds half to even at the fourth decimal
  double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  friend constexpr bool operator==(Currency a, Currency b) { return a.Scaled == b.Scaled; }
  friend constexpr auto operator<=>(Currency a, Currency b) { return a.Scaled <=> b.Scaled; }
};

// Text alignment, shared by fields and controls.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
