/*
 * Saves objects as a binary sequence of tagged values and builds them again from it. An object is
 * written as its registered class id followed by what its WriteData emits. Reading looks the id
 * up, creates an object or checks the one given, and lets ReadData consume the values, so both
 * methods must agree on order. Writer and reader each keep a buffer in front of the stream: the
 * writer has to be flushed before the stream is used, and the reader hands back what it read
 * ahead. Loaded is called on the objects only after the whole root object has been read.
 */
#include "persistence/uPersistent.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "runtime/uError.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmWriter)
PM_CLASS_IMPL(TPmReader)
PM_CLASS_IMPL(TPmPersistent)
PM_CLASS_IMPL(TPmVariantStream)

const char16_t* const SPmPersistentClassNotRegistered = u"Perzistentní třída není registrována";
// The first %s takes the class of the object being read into, the second the class found in the
// stream; ReadObject passes them in this order.
const char16_t* const SPmWrongDataStream = u"Nesprávný datový stream. Očekávaná třída: %s, načtená třída: %s";
const char16_t* const SPmAssignNotImplemented = u"Přiřazení perzistentního objektu není implementováno";

// ---------------------------------------------------------------- extended floats

void DoubleToExtended(double value, uint8_t out[10]) {
  // Widens a double without loss into 10 little-endian bytes: a 64-bit mantissa with an explicit
  // leading bit, then sign and exponent. For 1.0 the exponent field 1023 becomes 16383, so the
  // bytes are seven zeros, 80, FF, 3F. Zero leaves mantissa and exponent at 0 but keeps its sign.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  uint16_t sign = (bits >> 63) ? 0x8000 : 0;
  const int exp = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  int e = 0;
  if (exp == 0x7FF) {
    e = 0x7FFF;
    if (frac == 0) {
      mant = uint64_t{1} << 63;
    } else {  // every NaN is written as the one canonical NaN
      sign = 0x8000;
      mant = uint64_t{3} << 62;
    }
  } else if (exp == 0) {
    if (frac != 0) {  // denormal: normalise
      // The wider exponent range can hold every denormal as a normal number. For the smallest one
      // frac is 1, shift is 63, the mantissa becomes 2^63 and e is 15309, which is -1074 with the
      // bias of 16383.
      const int shift = std::countl_zero(frac);
      mant = frac << shift;
      e = -1074 + 63 - shift + 16383;
    }
  } else {
    mant = (uint64_t{1} << 63) | (frac << 11);
    e = exp - 1023 + 16383;
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mant >> (8 * i));
  const uint16_t se = static_cast<uint16_t>(sign | e);
  out[8] = static_cast<uint8_t>(se);
  out[9] = static_cast<uint8_t>(se >> 8);
}

// Rounds to the nearest double, ties to even. Values too large become infinity, values too small
// become zero, both with their sign kept.
double ExtendedToDouble(const uint8_t in[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<uint64_t>(in[i]) << (8 * i);
  const uint16_t se = static_cast<uint16_t>(in[8] | (in[9] << 8));
  const uint64_t sign = static_cast<uint64_t>(se >> 15) << 63;
  const int exp = se & 0x7FFF;
  if (exp == 0x7FFF) {
    // Shifting out bit 63, the explicit leading bit, leaves the fraction: zero means infinity,
    // anything else a NaN.
    if ((mant << 1) == 0) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
    return std::bit_cast<double>(sign | 0x7FF8000000000000ull);
  }
  if (mant == 0) return std::bit_cast<double>(sign);
  // The value is mant * 2^(E - 63) with E the exponent of bit 63.
  const int shift = std::countl_zero(mant);
  mant <<= shift;
  // An exponent field of 0 has the same scale as 1. Subtracting shift makes up for the
  // normalisation, so e2 is the true power of two of the leading bit.
  const int e2 = (exp == 0 ? 1 : exp) - 16383 - shift;
  if (e2 > 1023) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
  uint64_t result;
  if (e2 >= -1022) {
    // A double keeps 53 bits, so 11 are dropped. Of these 0x400 is exactly half a unit, and then m
    // goes up only if it is odd.
    uint64_t m = mant >> 11;
    const uint64_t rem = mant & 0x7FF;
    if (rem > 0x400 || (rem == 0x400 && (m & 1))) ++m;
    int e = e2;
    // Rounding up 53 one-bits carries to 2^53. Halving m and raising the exponent restores the
    // form, and this last step can still overflow to infinity.
    if (m == (uint64_t{1} << 53)) {
      m >>= 1;
      ++e;
      if (e > 1023) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
    }
    result = (static_cast<uint64_t>(e + 1023) << 52) | (m & ((uint64_t{1} << 52) - 1));
  } else {
    // A denormal double: the units are 2^-1074, the leading bit stands at e2 + 1074.
    const int s = 63 - (e2 + 1074);  // > 11
    // At s above 64 the value is under half of the smallest denormal and rounds to zero. At s
    // equal to 64, where e2 is -1075, it is at least half: exactly half goes to the even 0, more
    // goes to 2^-1074. That case stands apart because shifting a 64-bit value by 64 is undefined.
    if (s > 64) return std::bit_cast<double>(sign);
    uint64_t m, rem, half;
    if (s == 64) {
      m = 0;
      rem = mant;
      half = uint64_t{1} << 63;
    } else {
      m = mant >> s;
      rem = mant & ((uint64_t{1} << s) - 1);
      half = uint64_t{1} << (s - 1);
    }
    if (rem > half || (rem == half && (m & 1))) ++m;
    result = m;  // a carry into bit 52 gives the smallest normal number, as it should
  }
  return std::bit_cast<double>(sign | result);
}

// ---------------------------------------------------------------- errors

void RaiseInvalidPropertyValue() { throw EReadError(String(u"Invalid property value")); }
void RaiseStreamReadError() { throw EReadError(); }

namespace {
[[noreturn]] void RaiseNotRegistered() {
  throw PmError(1750, SPmPersistentClassNotRegistered, esFatal);
}

// Assembles the value byte by byte, so the result does not depend on the byte order or alignment
// rules of the host. The work is done unsigned and the final cast brings the sign back: FF FF as
// int16_t gives -1.
template <class T>
T LoadLE(const uint8_t* p) {
  std::make_unsigned_t<T> v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i);
  return static_cast<T>(v);
}
template <class T>
void StoreLE(uint8_t* p, T value) {
  auto v = static_cast<std::make_unsigned_t<T>>(value);
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// What a nested read must leave on the stack: the deepest value read, an exception with
// the handlers that record it, and the freeing of what was read.
constexpr size_t kStackReserve = 64 * 1024;

// ---------------------------------------------------------------- registry

struct TRegistryEntry {
  Integer Id;
  TPmPersistentClass Cls;
};
// A static inside the function is built on first use, so classes can be registered from static
// initialisers of other source files in whatever order these run.
std::vector<TRegistryEntry>& Registry() {
  static std::vector<TRegistryEntry> r;
  return r;
}
}  // namespace

// The class must descend from TPmPersistent because ReadObject casts what Create returns without a
// check. Entries are appended without looking for duplicates, and both searches return the one
// registered first.
void RegisterPersistentClass(Integer id, TPmPersistentClass cls) {
  PM_ASSERT(cls && cls->InheritsFrom(TPmPersistent::StaticClass()));
  Registry().push_back({id, cls});
}

TPmPersistentClass FindPersistentClass(Integer id) {
  for (const auto& e : Registry())
    if (e.Id == id) return e.Cls;
  RaiseNotRegistered();
}

// The match is exact: a class derived from a registered one needs an entry of its own, or writing
// its objects raises.
Integer GetPersistentClassID(TPmPersistentClass cls) {
  for (const auto& e : Registry())
    if (e.Cls == cls) return e.Id;
  RaiseNotRegistered();
}

void InitializePersistent() {}
// From here on both searches raise until classes are registered again.
void FinalizePersistent() {
  Registry().clear();
  Registry().shrink_to_fit();
}

// ---------------------------------------------------------------- writer

TPmWriter::TPmWriter(TStream* stream, Integer bufSize)
    : fStream(stream), fBuffer(static_cast<size_t>(std::max<Integer>(bufSize, 16))) {}

// An exception must not leave a destructor, so a failed last write is dropped silently here. Code
// that has to learn of it calls FlushBuffer itself first, as SaveToStream does.
TPmWriter::~TPmWriter() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

// The position is reset before the write, so when the write throws, the destructor does not send
// the same bytes a second time.
void TPmWriter::FlushBuffer() {
  const size_t n = fBufPos;
  fBufPos = 0;
  if (n) fStream->WriteBuffer(fBuffer.data(), static_cast<Int64>(n));
}

void TPmWriter::WriteObject(TPmPersistent* obj) {
  PM_ASSERT(obj != nullptr);
  WriteInteger(GetPersistentClassID(obj->ClassType()));
  obj->WriteData(this);
}

void TPmWriter::WriteValue(TValueType value) { WriteByte(value); }

// Data longer than the buffer passes through it in pieces. The constructor keeps the buffer at 16
// bytes or more, so each round makes progress.
void TPmWriter::Write(const void* buffer, Int64 count) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    if (fBufPos == fBuffer.size()) FlushBuffer();
    const size_t n = std::min(static_cast<size_t>(count), fBuffer.size() - fBufPos);
    std::memcpy(fBuffer.data() + fBufPos, p, n);
    fBufPos += n;
    p += n;
    count -= static_cast<Int64>(n);
  }
}

// Picks the shortest form that holds the value: 5 takes two bytes with its tag, 300 takes three
// (tag, 2C, 01) and 70000 takes five.
void TPmWriter::WriteInteger(Integer value) {
  uint8_t b[5];
  size_t n;
  if (value >= -128 && value <= 127) {
    b[0] = vaInt8;
    b[1] = static_cast<uint8_t>(value);
    n = 2;
  } else if (value >= -32768 && value <= 32767) {
    b[0] = vaInt16;
    StoreLE<int16_t>(b + 1, static_cast<int16_t>(value));
    n = 3;
  } else {
    b[0] = vaInt32;
    StoreLE<int32_t>(b + 1, value);
    n = 5;
  }
  Write(b, static_cast<Int64>(n));
}

// Values that fit 32 bits take the shorter forms, so ReadInteger can read them too; vaInt64
// appears only for those beyond that range.
void TPmWriter::WriteInteger(Int64 value) {
  if (value >= std::numeric_limits<Integer>::min() && value <= std::numeric_limits<Integer>::max()) {
    WriteInteger(static_cast<Integer>(value));
    return;
  }
  uint8_t b[9];
  b[0] = vaInt64;
  StoreLE<int64_t>(b + 1, value);
  Write(b, 9);
}

// The tag itself is the value; no data byte follows.
void TPmWriter::WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }

void TPmWriter::WriteString(const String& value) {
  const size_t n = value.size();
  uint8_t head[5];
  // ASCII text is written as its bytes, without a UTF-8 copy first.
  if (n > 0 && std::all_of(value.begin(), value.end(), [](Char c) { return c < 0x80; })) {
    // The short form has a single length byte, hence the limit of 255; longer text gets a
    // four-byte length.
    if (n <= 255) {
      head[0] = vaString;
      head[1] = static_cast<uint8_t>(n);
      Write(head, 2);
    } else {
      head[0] = vaLString;
      StoreLE<int32_t>(head + 1, static_cast<int32_t>(n));
      Write(head, 5);
    }
    const Char* p = value.data();
    // Narrows the characters straight into the free part of the buffer, flushing whenever it is
    // full. The cast loses nothing, as every character was found to be below 0x80.
    for (size_t done = 0; done < n;) {
      if (fBufPos == fBuffer.size()) FlushBuffer();
      const size_t k = std::min(n - done, fBuffer.size() - fBufPos);
      uint8_t* o = fBuffer.data() + fBufPos;
      for (size_t i = 0; i < k; ++i) o[i] = static_cast<uint8_t>(p[done + i]);
      fBufPos += k;
      done += k;
    }
    return;
  }
  const UTF8String u = StringToUTF8(value);
  // UTF-16 is taken when UTF-8 would be no shorter. Two Chinese characters need 6 bytes against 4
  // and go wide, while "čaj" needs 4 against 6 and stays UTF-8. The empty string also lands here,
  // as 0 >= 0, with length 0. This length counts characters, while the UTF-8 one below counts
  // bytes.
  if (u.size() >= 2 * n) {
    head[0] = vaWString;
    StoreLE<int32_t>(head + 1, static_cast<int32_t>(n));
    Write(head, 5);
    if constexpr (std::endian::native == std::endian::little) {
      Write(value.data(), static_cast<Int64>(2 * n));
    } else {
      for (Char c : value) {
        uint8_t b[2] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)};
        Write(b, 2);
      }
    }
    return;
  }
  // Not ASCII (that was written above): UTF-8.
  head[0] = vaUTF8String;
  StoreLE<int32_t>(head + 1, static_cast<int32_t>(u.size()));
  Write(head, 5);
  Write(u.data(), static_cast<Int64>(u.size()));
}

void TPmWriter::WriteFloat(double value) {
  uint8_t b[11];
  b[0] = vaExtended;
  DoubleToExtended(value, b + 1);
  Write(b, 11);
}

// The eight bytes are the bits of the double itself, so a date comes back exactly as it was.
void TPmWriter::WriteDate(TDateTime value) {
  uint8_t b[9];
  b[0] = vaDate;
  StoreLE<uint64_t>(b + 1, std::bit_cast<uint64_t>(value.Value));
  Write(b, 9);
}

// ---------------------------------------------------------------- reader

TPmReader::TPmReader(TStream* stream, Integer bufSize)
    : fStream(stream), fBuffer(static_cast<size_t>(std::max<Integer>(bufSize, 16))) {}

// Seeks back over the bytes read ahead, so the stream stands just behind the last value consumed
// and its next user can go on from there. With 4096 bytes fetched and 100 used, it goes back 3996.
// The blocks a failed read left are freed too, but not the objects they list.
TPmReader::~TPmReader() {
  FreeLoaded(fLoadedHead);
  const size_t unread = fBufEnd - fBufPos;
  if (unread) {
    try {
      fStream->Seek(-static_cast<Int64>(unread), soCurrent);
    } catch (...) {
    }
  }
}

// Overwrites the buffer from its start, so it may be called only when nothing in it is unread. A
// stream that yields nothing more raises.
void TPmReader::FillBuffer() {
  // A step back only ever returns the tag just read, which stays in the buffer.
  fBufPos = fBufEnd = 0;
  const Int64 n = fStream->Read(fBuffer.data(), static_cast<Int64>(fBuffer.size()));
  if (n <= 0) RaiseStreamReadError();
  fBufEnd = static_cast<size_t>(n);
}

// Makes count bytes lie together in the buffer without consuming them. It returns false if the
// stream ends first, and the bytes obtained so far stay readable. The count must not exceed the
// buffer size, of which only 16 is guaranteed.
bool TPmReader::Buffer(size_t count) {
  if (fBufEnd - fBufPos >= count) return true;
  // The unread bytes move to the front; a step back is never asked across this.
  const size_t unread = fBufEnd - fBufPos;
  std::memmove(fBuffer.data(), fBuffer.data() + fBufPos, unread);
  fBufPos = 0;
  fBufEnd = unread;
  while (fBufEnd < count) {
    const Int64 n = fStream->Read(fBuffer.data() + fBufEnd, static_cast<Int64>(fBuffer.size() - fBufEnd));
    if (n <= 0) return false;
    fBufEnd += static_cast<size_t>(n);
  }
  return true;
}

// A small cache in front of the linear registry search. The unsigned cast keeps the index in range
// for negative ids, and ids that share a slot simply replace each other. An unknown id raises
// before the slot is touched.
TClass TPmReader::ClassOf(Integer id) {
  TClassSlot& slot = fClasses[static_cast<uint32_t>(id) % std::size(fClasses)];
  if (slot.Cls && slot.Id == id) return slot.Cls;
  const TClass cls = FindPersistentClass(id);
  slot = {id, cls};
  return cls;
}

// Tells the class of the object that follows without consuming its id.
TClass TPmReader::NextClass() {
  // An integer takes at most 5 bytes; ReadInteger raises what a shorter stream deserves.
  if (!Buffer(5)) {
    // The stream has nothing more to give, as when an id of 7 in two bytes ends it. ReadInteger
    // then either succeeds from the buffer alone or raises, so restoring the position is enough to
    // unread the id.
    const size_t pos = fBufPos;
    const Integer id = ReadInteger();
    fBufPos = pos;
    return ClassOf(id);
  }
  const uint8_t* p = fBuffer.data() + fBufPos;
  switch (p[0]) {
    case vaInt8: return ClassOf(static_cast<int8_t>(p[1]));
    case vaInt16: return ClassOf(LoadLE<int16_t>(p + 1));
    case vaInt32: return ClassOf(LoadLE<int32_t>(p + 1));
    default: RaiseInvalidPropertyValue();
  }
}

// Counts what the reader has not consumed, not what the stream has not delivered: bytes read ahead
// belong to it as well.
Int64 TPmReader::BytesLeft() const {
  return static_cast<Int64>(fBufEnd - fBufPos) + std::max<Int64>(fStream->GetSize() - fStream->GetPosition(), 0);
}

// Checks a length taken from the stream before memory is allocated for it, so a damaged length of
// two thousand million raises instead of claiming that much. The stream is asked for its size only
// when the buffer does not cover the count.
void TPmReader::EnsureAvailable(Int64 count) {
  const Int64 buffered = static_cast<Int64>(fBufEnd - fBufPos);
  if (count <= buffered) return;
  const Int64 rest = fStream->GetSize() - fStream->GetPosition();
  if (count - buffered > rest) RaiseStreamReadError();
}

void TPmReader::Read(void* buffer, Int64 count) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    if (fBufPos == fBufEnd) FillBuffer();
    const size_t n = std::min(static_cast<size_t>(count), fBufEnd - fBufPos);
    std::memcpy(p, fBuffer.data() + fBufPos, n);
    fBufPos += n;
    p += n;
    count -= static_cast<Int64>(n);
  }
}

TBytes TPmReader::ReadBytes(Int64 count) {
  if (count < 0) RaiseInvalidPropertyValue();
  EnsureAvailable(count);
  TBytes r(static_cast<size_t>(count));
  Read(r.data(), count);
  return r;
}

std::string TPmReader::ReadRaw(Int64 count) {
  if (count < 0) RaiseInvalidPropertyValue();
  EnsureAvailable(count);
  std::string r(static_cast<size_t>(count), '\0');
  Read(r.data(), count);
  return r;
}

// Text of the 8-bit page; converted straight from the buffer when it is there, ASCII
// without the page's converter (its ASCII is ASCII).
String TPmReader::ReadAnsiString(Int64 count) {
  // A negative count goes this way too, and ReadRaw raises for it.
  if (count < 0 || count > static_cast<Int64>(fBufEnd - fBufPos)) return AnsiToString(ReadRaw(count));
  const uint8_t* p = fBuffer.data() + fBufPos;
  const size_t n = static_cast<size_t>(count);
  // The position may move before the conversion, because p stays valid until the next refill of
  // the buffer.
  fBufPos += n;
  if (std::any_of(p, p + n, [](uint8_t c) { return c >= 0x80; }))
    return AnsiToString(std::string_view(reinterpret_cast<const char*>(p), n));
  return String(p, p + n);
}

TValueType TPmReader::ReadValue() { return static_cast<TValueType>(ReadByte()); }

TValueType TPmReader::NextValue() {
  TValueType v = ReadValue();
  StepBack();
  return v;
}

// On a mismatch the tag is put back, so whoever catches the error finds it still unread.
void TPmReader::CheckValue(TValueType value) {
  if (ReadValue() != value) {
    StepBack();
    RaiseInvalidPropertyValue();
  }
}

Integer TPmReader::ReadInteger() {
  // Most integers lie whole in the buffer: decoded there, without a read per part.
  if (fBufEnd - fBufPos >= 5) {
    const uint8_t* p = fBuffer.data() + fBufPos;
    switch (static_cast<TValueType>(p[0])) {
      case vaInt8: fBufPos += 2; return static_cast<int8_t>(p[1]);
      case vaInt16: fBufPos += 3; return LoadLE<int16_t>(p + 1);
      case vaInt32: fBufPos += 5; return LoadLE<int32_t>(p + 1);
      // Nothing has been consumed for another tag; the switch below reads it again, steps back and
      // raises.
      default: break;
    }
  }
  uint8_t b[4];
  switch (ReadValue()) {
    case vaInt8:
      return static_cast<int8_t>(ReadByte());
    case vaInt16:
      Read(b, 2);
      return LoadLE<int16_t>(b);
    case vaInt32:
      Read(b, 4);
      return LoadLE<int32_t>(b);
    default:
      StepBack();
      RaiseInvalidPropertyValue();
  }
}

// Accepts the narrower forms as well, which WriteInteger uses for every value that fits 32 bits.
Int64 TPmReader::ReadInt64() {
  if (NextValue() == vaInt64) {
    ReadValue();
    uint8_t b[8];
    Read(b, 8);
    return LoadLE<int64_t>(b);
  }
  return ReadInteger();
}

bool TPmReader::ReadBoolean() {
  switch (ReadValue()) {
    case vaFalse: return false;
    case vaTrue: return true;
    default:
      StepBack();
      RaiseInvalidPropertyValue();
  }
}

String TPmReader::ReadString() {
  uint8_t b[4];
  switch (ReadValue()) {
    case vaString:
      return ReadAnsiString(ReadByte());
    case vaLString:
      Read(b, 4);
      return ReadAnsiString(LoadLE<int32_t>(b));
    case vaUTF8String: {
      Read(b, 4);
      const Int64 n = LoadLE<int32_t>(b);
      // When the whole text is buffered it is converted in place, sparing the copy made by
      // ReadRaw. A negative length falls through to ReadRaw, which raises.
      if (n >= 0 && n <= static_cast<Int64>(fBufEnd - fBufPos)) {
        const char* p = reinterpret_cast<const char*>(fBuffer.data() + fBufPos);
        fBufPos += static_cast<size_t>(n);
        return UTF8ToString(std::string_view(p, static_cast<size_t>(n)));
      }
      return UTF8ToString(ReadRaw(n));
    }
    case vaWString: {
      Read(b, 4);
      const Int64 n = LoadLE<int32_t>(b);
      if (n < 0) RaiseInvalidPropertyValue();
      // The length counts two-byte characters; n is an Int64, so doubling it cannot overflow.
      EnsureAvailable(2 * n);
      String s(static_cast<size_t>(n), u'\0');
      if constexpr (std::endian::native == std::endian::little) {
        Read(s.data(), 2 * n);
      } else {
        for (auto& c : s) {
          uint8_t w[2];
          Read(w, 2);
          c = static_cast<Char>(w[0] | (w[1] << 8));
        }
      }
      return s;
    }
    default:
      StepBack();
      RaiseInvalidPropertyValue();
  }
}

void TPmReader::ReadString(String& into) {
  // Short ASCII text straight from the buffer into the room the text has; widened on the
  // stack first, as resizing the text would fill it before the copy.
  if (Buffer(2) && fBuffer[fBufPos] == vaString) {
    const size_t n = fBuffer[fBufPos + 1];
    if (fBufEnd - fBufPos - 2 >= n) {
      const uint8_t* p = fBuffer.data() + fBufPos + 2;
      // A one-byte length cannot exceed 255, so the array always suffices.
      Char wide[255];
      uint8_t high = 0;
      for (size_t i = 0; i < n; ++i) {
        // Collects the top bits of all bytes, so that a single test after the loop tells whether
        // the text was pure ASCII.
        high |= p[i];
        wide[i] = p[i];
      }
      if (high < 0x80) {
        into.clear();  // appending within the room copies without the checks of a replace
        into.append(wide, n);
        fBufPos += 2 + n;
        return;
      }
    }
  }
  // Nothing has been consumed up to here, so the general method starts at the tag. Long, non-ASCII
  // and other forms come this way, and so does text not yet whole in the buffer.
  into = ReadString();
}

// WriteFloat emits only vaExtended, but vaDouble and the integer forms are accepted too. Eleven
// bytes are the tag and the longest form.
double TPmReader::ReadFloat() {
  if (fBufEnd - fBufPos >= 11) {  // as ReadInteger: whole in the buffer
    const uint8_t* p = fBuffer.data() + fBufPos;
    if (p[0] == vaExtended) {
      fBufPos += 11;
      return ExtendedToDouble(p + 1);
    }
    if (p[0] == vaDouble) {
      fBufPos += 9;
      return std::bit_cast<double>(LoadLE<uint64_t>(p + 1));
    }
  }
  const TValueType v = ReadValue();
  if (v == vaExtended) {
    uint8_t b[10];
    Read(b, 10);
    return ExtendedToDouble(b);
  }
  if (v == vaDouble) {
    uint8_t b[8];
    Read(b, 8);
    return std::bit_cast<double>(LoadLE<uint64_t>(b));
  }
  StepBack();
  return static_cast<double>(ReadInt64());
}

// A date may also be stored as an integer, which is then taken as a whole number value.
TDateTime TPmReader::ReadDate() {
  if (ReadValue() == vaDate) {
    uint8_t b[8];
    Read(b, 8);
    return TDateTime(std::bit_cast<double>(LoadLE<uint64_t>(b)));
  }
  StepBack();
  return TDateTime(static_cast<double>(ReadInt64()));
}

// Below the heap's large-block size, so that taking one never merges freed blocks.
// The blocks double from small (a settings blob) to 64 KiB, and none is ever moved.
struct TPmReader::TLoadedBlock {
  static constexpr size_t First = 32, Last = 8192;
  TLoadedBlock* Next = nullptr;
  size_t Count = 0;
  // Sized to the block's full room at creation, while Count tells how many slots are in use. The
  // pointers are not owned.
  std::vector<TPmPersistent*> Items;
};

TPmReader::TLoadedBlock* TPmReader::AddLoadedBlock() {
  TLoadedBlock* tail = fLoadedTail;
  // The room goes 32, 64, 128 and so on up to 8192, and stays there.
  const size_t room = tail ? std::min(2 * tail->Items.size(), TLoadedBlock::Last) : TLoadedBlock::First;
  auto* block = new TLoadedBlock;
  {
    // If the resize throws, the block is freed before it is linked, so the chain stays as it was.
    TScopeExit undo([&] { delete block; });
    block->Items.resize(room);
    undo.Dismiss();
  }
  if (tail)
    tail->Next = block;
  else
    fLoadedHead = block;
  fLoadedTail = block;
  return block;
}

inline void TPmReader::PushLoaded(TPmPersistent* obj) {
  TLoadedBlock* tail = fLoadedTail;
  if (!tail || tail->Count == tail->Items.size()) tail = AddLoadedBlock();
  tail->Items[tail->Count++] = obj;
  ++fLoadedCount;
}

// Forgets the entries from count on; the objects themselves are not freed. With blocks of 32 and
// 64 and a third behind them, a count of 40 passes the first, stops in the second with Count 8 and
// frees the third. A count of 32 stops in the first block, which is then full.
void TPmReader::TruncateLoaded(size_t count) {
  // This also covers the empty chain, so the head is not null below.
  if (count >= fLoadedCount) return;
  // The block that holds the item at count - 1 stays the tail; the head stays for count 0.
  TLoadedBlock* tail = fLoadedHead;
  size_t before = 0;  // items in the blocks ahead of tail
  while (count > before + tail->Items.size()) {
    before += tail->Items.size();
    tail = tail->Next;
  }
  FreeLoaded(tail->Next);
  tail->Next = nullptr;
  tail->Count = count - before;
  fLoadedTail = tail;
  fLoadedCount = count;
}

void TPmReader::FreeLoaded(TLoadedBlock* block) {
  while (block) {
    TLoadedBlock* next = block->Next;
    delete block;
    block = next;
  }
}

TPmPersistent* TPmReader::ReadRootObject(TPmPersistent* obj) {
  // Drops the entries an earlier failed read may have left.
  TruncateLoaded(0);
  fDepth = 0;
  TPmPersistent* result = ReadObject(obj);
  // The chain leaves the reader first, so that a Loaded that reads again starts afresh.
  std::unique_ptr<TLoadedBlock, void (*)(TLoadedBlock*)> chain(fLoadedHead, FreeLoaded);
  size_t left = fLoadedCount;
  fLoadedHead = fLoadedTail = nullptr;
  fLoadedCount = 0;
  // Runs in the order of reading: ReadObject lists an object before its ReadData, so an owner gets
  // Loaded before the objects nested in it. If a Loaded throws, the chain is still freed.
  for (TLoadedBlock* b = chain.get(); b && left; b = b->Next) {
    const size_t n = std::min(left, b->Count);
    for (size_t i = 0; i < n; ++i) b->Items[i]->Loaded();
    left -= n;
  }
  return result;
}

// Reads one object, and ReadData may call it again for nested ones. An object given at depth 0 is
// read without the nesting test. A new or nested one needs a depth below MaxNesting and
// kStackReserve bytes of free stack, so deeply nested data ends in an exception and not in a stack
// overflow.
TPmPersistent* TPmReader::ReadObject(TPmPersistent* obj) {
  const Integer id = ReadInteger();
  const TPmPersistentClass cls = ClassOf(id);
  TPmPersistent* result;
  bool created = false;
  // Nested objects are measured, whether new or read again in place.
  if ((!obj || fDepth > 0) && (fDepth >= MaxNesting || StackLeft() < kStackReserve)) RaiseInvalidPropertyValue();
  if (obj) {
    // The class must be exactly the same; a derived or base class is refused.
    if (obj->ClassType() != cls)
      throw PmError(1751, SPmWrongDataStream, esFatal, {obj->ClassName(), cls->ClassName()});
    result = obj;
  } else {
    // The registry takes only persistent classes, so no checked cast is needed here.
    result = static_cast<TPmPersistent*>(cls->Create());
    created = true;
  }
  // The length of the list before this object, to which a failure cuts it back so that no entry
  // points to a freed object.
  const size_t mark = fLoadedCount;
  {
    // Listing the object may need a new block and throw; a new object has no other owner yet and
    // would be lost.
    TScopeExit undo([&] {
      if (created) FreeObj(result);
    });
    PushLoaded(result);
    undo.Dismiss();
  }
  result->fState |= TPmPersistent::Loading;
  ++fDepth;
  {
    TScopeExit depth([&] { --fDepth; });
    // A new object is not attached anywhere yet: a failure frees it with what was read into it.
    TScopeExit undo([&] {
      // An object passed in is not freed and keeps what was read so far. Its entry goes when an
      // enclosing new object is undone, at the next ReadRootObject or with the reader.
      if (created) {
        TruncateLoaded(mark);
        FreeObj(result);
      }
    });
    result->ReadData(this);
    undo.Dismiss();
  }
  return result;
}

// ---------------------------------------------------------------- TPmPersistent

void TPmPersistent::Assign(TPmPersistent*) { throw PmError(1752, SPmAssignNotImplemented, esFatal); }

void TPmPersistent::LoadFromStream(TStream* stream) {
  // A class id takes at least two bytes, so with fewer left there is no object and this one stays
  // unchanged. With size 1 at position 0 it returns, with size 2 it reads.
  if (stream->GetPosition() >= stream->GetSize() - 1) return;
  TOwned<TPmReader> reader(New<TPmReader>(stream, PmFilerBufferSize));
  reader->ReadRootObject(this);
}

void TPmPersistent::SaveToStream(TStream* stream) {
  TOwned<TPmWriter> writer(New<TPmWriter>(stream, PmFilerBufferSize));
  writer->WriteObject(this);
  // Flushed here and not left to the destructor, which would swallow a write error.
  writer->FlushBuffer();
}

void TPmPersistent::LoadFromBytes(const TBytes& bytes) {
  TOwned<TBytesStream> stream(New<TBytesStream>(bytes));
  LoadFromStream(stream.get());
}

TBytes TPmPersistent::SaveToBytes() {
  TOwned<TBytesStream> stream(New<TBytesStream>());
  SaveToStream(stream.get());
  return stream->Bytes();
}

void TPmPersistent::LoadFromVariant(const Variant& value) {
  TOwned<TPmVariantStream> stream(New<TPmVariantStream>());
  // A variant that holds no bytes leaves the object as it is.
  if (stream->ReadFromVariant(value) > 0) stream->ReadObject(this);
}

Variant TPmPersistent::SaveToVariant() {
  TOwned<TPmVariantStream> stream(New<TPmVariantStream>());
  stream->WriteObject(this);
  Variant result;
  stream->WriteToVariant(result);
  return result;
}

// ---------------------------------------------------------------- TPmVariantStream

namespace {
constexpr Int64 kCopyPiece = Int64{1} << 20;

// Copies the whole of source, from its start, to target at its position, in pieces.
void CopyWhole(TStream* source, TStream* target) {
  source->SetPosition(0);
  const Int64 size = source->GetSize();
  // At least one byte and at most one piece, so a stream of 2.5 MiB is copied in three rounds
  // through a 1 MiB buffer.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(std::max<Int64>(size, 1), kCopyPiece)));
  Int64 done = 0;
  while (done < size) {
    const Int64 n = std::min(size - done, kCopyPiece);
    source->ReadBuffer(buf.data(), n);
    target->WriteBuffer(buf.data(), n);
    done += n;
  }
}

String OSReason(int code) {
  char buf[256];
  // Relies on the GNU strerror_r, which returns a pointer to the text; that need not be buf, so
  // the result is used and not the buffer.
  return UTF8ToString(strerror_r(code, buf, sizeof buf));
}
}  // namespace

// Replaces the content with the bytes of the variant and rewinds, ready for ReadObject. Anything
// but an array empties the stream and returns 0.
Int64 TPmVariantStream::ReadFromVariant(const Variant& value) {
  TBytes bytes;
  Int64 n = 0;
  if (value.IsArray()) {
    // The high bound of a zero-based array is one less than its length: 9 means 10 bytes. The
    // clamp below keeps the copy within the bytes really obtained.
    n = static_cast<Int64>(value.ArrayHighBound(1)) + 1;
    bytes = value.AsBytes();
    n = std::clamp<Int64>(n, 0, static_cast<Int64>(bytes.size()));
  }
  SetSize(n);
  if (n) std::memcpy(Memory(), bytes.data(), static_cast<size_t>(n));
  SetPosition(0);
  return n;
}

// An empty stream gives a cleared variant, not an empty array, and ReadFromVariant turns that back
// into an empty stream.
void TPmVariantStream::WriteToVariant(Variant& value) {
  const Int64 n = GetSize();
  if (n == 0) {
    value.Clear();
  } else {
    const uint8_t* p = static_cast<const uint8_t*>(Memory());
    value = Variant::FromBytes(TBytes(p, p + n));
  }
  SetPosition(0);
}

// With a null obj a new object of the stored class is returned, and nothing here frees it
// afterwards. The reader's destructor then sets the position just behind the object.
TPmPersistent* TPmVariantStream::ReadObject(TPmPersistent* obj) {
  TOwned<TPmReader> reader(New<TPmReader>(this, PmFilerBufferSize));
  return reader->ReadRootObject(obj);
}

void TPmVariantStream::WriteObject(TPmPersistent* obj) {
  TOwned<TPmWriter> writer(New<TPmWriter>(this, PmFilerBufferSize));
  writer->WriteObject(obj);
  writer->FlushBuffer();
}

// Takes the source from its start whatever its position, but writes at this stream's own position
// and clears nothing first.
void TPmVariantStream::LoadFromStream(TStream* stream) { CopyWhole(stream, this); }

void TPmVariantStream::SaveToStream(TStream* stream) { CopyWhole(this, stream); }

void TPmVariantStream::LoadFromFile(const String& fileName) {
  std::FILE* f = std::fopen(ToPosixPath(fileName).c_str(), "rb");
  if (!f) throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {ShownPath(fileName), OSReason(errno)}));
  // The file is first read whole into a separate stream, so a read error leaves this one
  // unchanged.
  TOwned<TMemoryStream> content(New<TMemoryStream>());
  std::vector<uint8_t> buf(static_cast<size_t>(kCopyPiece));
  {
    TScopeExit atEnd([&] { std::fclose(f); });
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) content->WriteBuffer(buf.data(), static_cast<Int64>(n));
    // A count of 0 from fread means either the end of the file or an error; only ferror tells them
    // apart.
    if (std::ferror(f)) throw EReadError();
  }
  LoadFromStream(content.get());
}

void TPmVariantStream::SaveToFile(const String& fileName) {
  std::FILE* f = std::fopen(ToPosixPath(fileName).c_str(), "wb");
  if (!f) throw EFCreateError(Format(u"Cannot create file \"%s\". %s", {ShownPath(fileName), OSReason(errno)}));
  const Int64 size = GetSize();
  const bool ok = size == 0 || std::fwrite(Memory(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  // Buffered data may reach the disk only on closing, so a full disk can show up here first. The
  // file is closed even after a failed write, and the error is raised once that is done.
  const bool closed = std::fclose(f) == 0;
  // Leaves the position at the end, as SaveToStream does.
  SetPosition(size);
  if (!ok || !closed) throw EWriteError();
}
