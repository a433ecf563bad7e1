// Open arrays of values of mixed type ("array of const"), as Format takes them:
//   Format(u"%s has %d items", {name, count})
// A TVarRec refers to temporaries of the call's full expression; it is not kept.
#pragma once

#include <initializer_list>
#include <type_traits>
#include <vector>

#include "sys/system/Object.h"

// Declarations are enough here, because the records below hold just pointers to these types.
struct IInterface;
class Variant;
template <class T>
class IPtr;

// One argument of mixed type: VType names the union member that was set, and a reader must test it
// first. Strings, Currency and Variant are held by address, so the record owns nothing and is
// valid only while its source lives.
struct TVarRec {
  enum TKind : uint8_t {
    vtInteger = 0, vtBoolean = 1, vtChar = 2, vtExtended = 3, vtString = 4, vtPointer = 5,
    vtPChar = 6, vtObject = 7, vtClass = 8, vtWideChar = 9, vtPWideChar = 10,
    vtAnsiString = 11, vtCurrency = 12, vtVariant = 13, vtInterface = 14,
    vtWideString = 15, vtInt64 = 16, vtUnicodeString = 17
  };
  TKind VType;
  union {
    Integer VInteger;
    bool VBoolean;
    char VChar;
    double VExtended;
    const void* VPointer;
    const char* VPChar;
    TObject* VObject;
    TClass VClass;
    Char VWideChar;
    const Char* VPWideChar;
    const std::string* VAnsiString;
    const Currency* VCurrency;
    const Variant* VVariant;
    IInterface* VInterface;
    Int64 VInt64;
    const String* VUnicodeString;
  };

  TVarRec(int v) : VType(vtInteger), VInteger(v) {}
  // Widened to Int64 because Integer cannot hold the upper half of the range: 4294967295 stays
  // positive.
  TVarRec(unsigned v) : VType(vtInt64), VInt64(v) {}
  TVarRec(long v) : VType(vtInt64), VInt64(v) {}
  TVarRec(unsigned long v) : VType(vtInt64), VInt64(static_cast<Int64>(v)) {}
  TVarRec(long long v) : VType(vtInt64), VInt64(v) {}
  // There is no unsigned 64-bit kind, so the bits are stored as signed: 18446744073709551615 is
  // held as -1, and casting back to unsigned restores it.
  TVarRec(unsigned long long v) : VType(vtInt64), VInt64(static_cast<Int64>(v)) {}
  TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
  TVarRec(char v) : VType(vtChar), VChar(v) {}
  TVarRec(Char v) : VType(vtWideChar), VWideChar(v) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(float v) : VType(vtExtended), VExtended(v) {}
  TVarRec(TDateTime v) : VType(vtExtended), VExtended(v.Value) {}
  TVarRec(const Currency& v) : VType(vtCurrency), VCurrency(&v) {}
  TVarRec(const String& v) : VType(vtUnicodeString), VUnicodeString(&v) {}
  TVarRec(const Char* v) : VType(vtPWideChar), VPWideChar(v) {}
  TVarRec(const std::string& v) : VType(vtAnsiString), VAnsiString(&v) {}
  TVarRec(const char* v) : VType(vtPChar), VPChar(v) {}
  TVarRec(TClass v) : VType(vtClass), VClass(v) {}
  TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
  TVarRec(const Variant& v) : VType(vtVariant), VVariant(&v) {}
  TVarRec(IInterface* v) : VType(vtInterface), VInterface(v) {}
  template <class I>
  TVarRec(const IPtr<I>& v) : VType(vtInterface), VInterface(v.get()) {}
  // Objects and other pointers.
  template <class T>
  TVarRec(T* p) {
    using U = std::remove_const_t<T>;
    // Const is stripped first, so Char* and const Char* both count as text. Without these two
    // branches a writable character buffer would match this template and be passed as a bare
    // pointer.
    if constexpr (std::is_same_v<U, Char>) {
      VType = vtPWideChar;
      VPWideChar = p;
    } else if constexpr (std::is_same_v<U, char>) {
      VType = vtPChar;
      VPChar = p;
    } else if constexpr (std::is_base_of_v<TObject, T>) {
      // The kind follows the static type, so a null object pointer is still vtObject. T has to be
      // a complete class here for the base test.
      VType = vtObject;
      VObject = const_cast<std::remove_const_t<T>*>(p);
    } else {
      VType = vtPointer;
      VPointer = p;
    }
  }
};

// A view over TVarRec values: from a braced list, a vector or a pointer and count.
struct TOpenArray {
  // Data is borrowed, not owned. With the default of null and zero, begin equals end and a loop
  // does nothing.
  const TVarRec* Data = nullptr;
  size_t Count = 0;
  TOpenArray() = default;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
  // A view: the list lives until the end of the caller's full expression.
  TOpenArray(std::initializer_list<TVarRec> l) : Data(l.begin()), Count(l.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  // The view goes stale when the vector grows or is destroyed.
  TOpenArray(const std::vector<TVarRec>& v) : Data(v.data()), Count(v.size()) {}
  TOpenArray(const TVarRec* d, size_t n) : Data(d), Count(n) {}
  // No range check: the caller keeps i below Count.
  const TVarRec& operator[](size_t i) const { return Data[i]; }
  size_t size() const { return Count; }
  const TVarRec* begin() const { return Data; }
  const TVarRec* end() const { return Data + Count; }
};
