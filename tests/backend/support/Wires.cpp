/*
 * Carries backend messages for tests in two forms: a list of typed entries kept in memory, and a
 * flat little-endian run of bytes. In both, a value is stored with its kind, and the reader must
 * ask for values in the order and with the kinds in which they were written; anything else raises
 * ETCPError. The byte writer appends to one growing block, which can be moved to a reader that
 * walks it with a position. Variants pass through a recursive payload method on each side, and the
 * two must agree on the width of every type.
 */
#include "backend/support/Wires.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/iZOZGuids.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

void TWireBase::NotOnThisWire(const char16_t* what) {
  throw ETCPError(String(what) + u" is not supported by the stand-in wire.");
}

String WireKindName(TWireKind kind) {
  // Indexed by the numeric value of TWireKind, so the order here must follow the enum. Slot 0 has
  // no kind: 7 gives "Guid", while 0 and anything from 11 up give "?".
  static const char16_t* const names[] = {u"?",       u"Integer", u"String",     u"Float", u"Binary", u"Boolean",
                                          u"Params",  u"Guid",    u"OleVariant", u"Int64", u"Bytes"};
  auto i = static_cast<size_t>(kind);
  return i < std::size(names) ? names[i] : u"?";
}

// --- Recording wire ---

void TRecordingWriter::WriteBinary(const void* buffer, Integer size) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  // The bytes are copied into the entry, so the caller may reuse its buffer at once.
  Add(TWireKind::Binary, Variant::FromBytes(TBytes(p, p + size)));
}

void TRecordingWriter::WriteGuid(const TGUID& v) { Add(TWireKind::Guid, ZOZGuid::ToString(v)); }

String TRecordingWriter::Trace() const {
  String s;
  for (const TWireEntry& e : fEntries) {
    s += WireKindName(e.Kind);
    // An array has no plain text, so its line holds the kind alone.
    if (!e.Value.IsArray()) s += u" " + VarToStr(e.Value);
    s += u"\n";
  }
  return s;
}

// The position moves on before the kind is compared, so a mismatch consumes the entry too. The
// typed reads and the end-of-message tests all rest on this one position.
Variant TRecordingReader::Next(TWireKind kind) {
  if (fPos >= fEntries.size()) throw ETCPError(u"Read past the end of the recorded message.");
  const TWireEntry& e = fEntries[fPos++];
  if (e.Kind != kind) throw ETCPError(u"Expected " + WireKindName(kind) + u", recorded " + WireKindName(e.Kind) + u".");
  return e.Value;
}

void TRecordingReader::ReadBinary(void* buffer, Integer size) {
  TBytes b = Next(TWireKind::Binary).AsBytes();
  // The size must match exactly. A negative size becomes a huge unsigned number here and so
  // matches nothing.
  if (b.size() != static_cast<size_t>(size)) throw ETCPError(u"Recorded binary of another size.");
  if (size > 0) std::memcpy(buffer, b.data(), b.size());
}

TGUID TRecordingReader::ReadGuid() { return ZOZGuid::ToGuid(Next(TWireKind::Guid).AsString()); }

// --- Byte wire ---

namespace {
// The outermost variant has depth 0 and each array level adds one, so depths 0 to 16 pass and 17
// is refused. Both sides use the same bound, which also limits the recursion.
constexpr int kMaxVariantDepth = 16;

template <class T>
T Load(const uint8_t* p) {
  // Values follow one-byte tags and can start at odd addresses, so they are copied out rather than
  // read through a cast pointer.
  T v;
  std::memcpy(&v, p, sizeof v);  // the machine is little-endian, as the wire
  return v;
}
}  // namespace

void TWireBlock::Grow(size_t n) {
  // Doubling keeps the number of moves low when many small values are appended. With 4000 bytes
  // used of 4096, a request for 200 gives max(4200, 8192, 4096) = 8192.
  size_t capacity = std::max<size_t>({fSize + n, 2 * fCapacity, 4096});
  void* p = std::realloc(fData, capacity);
  // fData is replaced only after this test: when realloc fails the old block stays allocated, and
  // the destructor still frees it.
  if (!p) throw std::bad_alloc();
  fData = static_cast<uint8_t*>(p);
  fCapacity = capacity;
}

// Closes a gap of n bytes by moving the tail down. The caller must keep at + n within the size;
// the capacity does not change.
void TWireBlock::Erase(size_t at, size_t n) {
  std::memmove(fData + at, fData + at + n, fSize - at - n);
  fSize -= n;
}

void TByteWriter::WriteInteger(Integer v) {
  // Tag and value take their room in one step. The pointer holds only until the next Extend, which
  // may move the block.
  uint8_t* at = fBytes.Extend(5);
  *at = static_cast<uint8_t>(TWireKind::Integer);
  std::memcpy(at + 1, &v, 4);
}

void TByteWriter::WriteString(const String& v) {
  Tag(TWireKind::String);
  // The length counts UTF-16 units, not bytes: "abc" travels as a tag, the number 3 and 6 bytes,
  // 11 in all.
  auto n = static_cast<int32_t>(v.size());
  Raw(&n, 4);
  Raw(v.data(), v.size() * 2);
}

void TByteWriter::WriteFloat(double v) {
  Tag(TWireKind::Float);
  Raw(&v, 8);
}

void TByteWriter::WriteBinary(const void* buffer, Integer size) {
  // Refused before the block is touched, since the cast to size_t below would turn a negative size
  // into an enormous request.
  if (size < 0) throw ERangeError();
  // One step for the tag, the length and the bytes: rows pass here one by one.
  uint8_t* at = fBytes.Extend(5 + static_cast<size_t>(size));
  *at = static_cast<uint8_t>(TWireKind::Binary);
  std::memcpy(at + 1, &size, 4);
  if (size) std::memcpy(at + 5, buffer, static_cast<size_t>(size));
}

void TByteWriter::WriteBoolean(bool v) {
  uint8_t* at = fBytes.Extend(2);
  at[0] = static_cast<uint8_t>(TWireKind::Boolean);
  at[1] = v ? 1 : 0;
}

void TByteWriter::WriteGuid(const TGUID& v) {
  Tag(TWireKind::Guid);
  Raw(&v, 16);
}

void TByteWriter::WriteInt64(Int64 v) {
  Tag(TWireKind::Int64);
  Raw(&v, 8);
}

void TByteWriter::WriteBytes(const TBytes& v) {
  Tag(TWireKind::Bytes);
  auto n = static_cast<int32_t>(v.size());
  Raw(&n, 4);
  Raw(v.data(), v.size());
}

void TByteWriter::WriteOleVariant(const OleVariant& v) {
  Tag(TWireKind::OleVariant);
  VariantPayload(v, 0);
}

// Writes a two-byte type code and then the value. An array puts its low bound and element count
// between the code and the elements; TByteReader::VariantOfType reads them in the same order.
void TByteWriter::VariantPayload(const Variant& v, int depth) {
  if (depth > kMaxVariantDepth) throw ETCPError(u"Variant nested too deeply.");
  TVarType vt = v.VarType();
  Raw(&vt, 2);
  const TVarData& d = v.Data();
  if (vt & varArray) {
    if (v.ArrayDimCount() != 1) throw ETCPError(u"Only one-dimensional variant arrays travel.");
    int32_t low = v.ArrayLowBound(1);
    // Bounds 1 to 3 give 3 elements; an empty array with bounds 0 to -1 gives 0.
    int32_t count = v.ArrayHighBound(1) - low + 1;
    Raw(&low, 4);
    Raw(&count, 4);
    TVarType elem = vt & varTypeMask;
    // Byte arrays go out as one run instead of element by element.
    if (elem == varByte) {
      TBytes b = v.AsBytes();
      Raw(b.data(), b.size());
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      Variant e = v.GetElement({low + i});
      if (elem == varVariant) {
        VariantPayload(e, depth + 1);
      } else {
        // Elements of a typed array: the payload without the type code.
        size_t mark = fBytes.Size();
        // AsType makes the element carry exactly the array's element type, so the payload has the
        // width the reader derives from the array's code.
        VariantPayload(e.AsType(elem), depth + 1);
        // The recursive call began with its two-byte code at mark. Cutting it out leaves, for an
        // integer element, 4 of the 6 bytes written.
        fBytes.Erase(mark, 2);
      }
    }
    return;
  }
  switch (vt) {
    case varEmpty:
    case varNull: return;
    case varSmallint: Raw(&d.VSmallInt, 2); return;
    case varInteger:
    case varError: Raw(&d.VInteger, 4); return;
    case varSingle: Raw(&d.VSingle, 4); return;
    case varDouble: Raw(&d.VDouble, 8); return;
    case varDate: Raw(&d.VDate, 8); return;
    case varCurrency: Raw(&d.VCurrency, 8); return;
    case varBoolean: *fBytes.Extend(1) = d.VBoolean ? 1 : 0; return;
    case varShortInt: Raw(&d.VShortInt, 1); return;
    case varByte: Raw(&d.VByte, 1); return;
    case varWord: Raw(&d.VWord, 2); return;
    case varLongWord: Raw(&d.VLongWord, 4); return;
    case varInt64: Raw(&d.VInt64, 8); return;
    case varUInt64: Raw(&d.VUInt64, 8); return;
    // Both string types share one payload; only the type code written above tells them apart.
    case varOleStr:
    case varUString: {
      String s = v.AsString();
      auto n = static_cast<int32_t>(s.size());
      Raw(&n, 4);
      Raw(s.data(), s.size() * 2);
      return;
    }
    case varString: {
      AnsiString s = v.AsAnsiString();
      auto n = static_cast<int32_t>(s.size());
      Raw(&n, 4);
      Raw(s.data(), s.size());
      return;
    }
    default: throw ETCPError(Format(u"Variant type %d cannot travel.", {Integer(vt)}));
  }
}

void TByteReader::Truncated() { throw ETCPError(u"Backend message truncated."); }

// The tag found is reported as a number because it need not be a known kind.
void TByteReader::WrongTag(TWireKind kind, uint8_t got) {
  throw ETCPError(u"Expected " + WireKindName(kind) + u", found tag " + IntToStr(Integer(got)) + u".");
}

void TByteReader::BadLength(int32_t n) {
  if (n < 0) throw ETCPError(u"Negative length in backend message.");
  throw ETCPError(u"Length beyond the backend message.");
}

Integer TByteReader::ReadInteger() {
  Expect(TWireKind::Integer);
  return Load<int32_t>(Take(4));
}

String TByteReader::ReadString() {
  Expect(TWireKind::String);
  // The unit of 2 makes Length demand two bytes a character: a count of 3 needs 6 bytes left.
  uint32_t n = Length(2);
  String s(n, u'\0');
  if (n) std::memcpy(s.data(), Take(n * 2u), n * 2u);
  return s;
}

double TByteReader::ReadFloat() {
  Expect(TWireKind::Float);
  return Load<double>(Take(8));
}

void TByteReader::ReadBinary(void* buffer, Integer size) {
  Expect(TWireKind::Binary);
  uint32_t n = Length(1);
  // The stored length must equal the caller's size, so the buffer is neither overrun nor left
  // partly filled.
  if (size < 0 || n != static_cast<uint32_t>(size)) throw ETCPError(u"Binary of another size in backend message.");
  if (n) std::memcpy(buffer, Take(n), n);
}

bool TByteReader::ReadBoolean() {
  Expect(TWireKind::Boolean);
  uint8_t b = *Take(1);
  if (b > 1) throw ETCPError(u"Bad Boolean in backend message.");
  return b == 1;
}

TGUID TByteReader::ReadGuid() {
  Expect(TWireKind::Guid);
  return Load<TGUID>(Take(16));
}

Int64 TByteReader::ReadInt64() {
  Expect(TWireKind::Int64);
  return Load<int64_t>(Take(8));
}

TBytes TByteReader::ReadBytes() {
  Expect(TWireKind::Bytes);
  uint32_t n = Length(1);
  const uint8_t* p = Take(n);
  return TBytes(p, p + n);
}

OleVariant TByteReader::ReadOleVariant() {
  Expect(TWireKind::OleVariant);
  return VariantPayload(0);
}

// Split from VariantOfType because elements of a typed array have no code of their own: they enter
// there directly, with the type taken from the array.
Variant TByteReader::VariantPayload(int depth) { return VariantOfType(Load<uint16_t>(Take(2)), depth); }

Variant TByteReader::VariantOfType(TVarType vt, int depth) {
  if (depth > kMaxVariantDepth) throw ETCPError(u"Variant nested too deeply.");
  if (vt & varArray) {
    TVarType elem = vt & varTypeMask;
    // Refuses a code with flag bits beyond the array flag and the element type.
    if (vt != (varArray | elem)) throw ETCPError(u"Bad variant array type.");
    int32_t low = Load<int32_t>(Take(4));
    if (elem == varByte) {
      uint32_t n = Length(1);
      const uint8_t* p = Take(n);
      // FromBytes takes no bounds, so another low bound would be lost.
      if (low != 0) throw ETCPError(u"Byte arrays travel with the low bound 0.");
      return Variant::FromBytes(TBytes(p, p + n));
    }
    // An element takes at least one byte (two with its type code).
    uint32_t count = Length(elem == varVariant ? 2 : 1);
    // Widened to 64 bits before adding. Low bound 2147483647 passes with one element but not with
    // two.
    if (static_cast<int64_t>(low) + count - 1 > INT32_MAX) throw ETCPError(u"Bad variant array bounds.");
    if (elem != varVariant) {
      // Check the element type before the array is made.
      static const TVarType typed[] = {varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate,
                                       varOleStr,   varBoolean, varShortInt, varWord,   varLongWord, varInt64,
                                       varUInt64,   varError,   varUString};
      // Types without payload bytes, such as varEmpty, are not in the list, so the check of one
      // byte an element really limits the count.
      if (std::find(std::begin(typed), std::end(typed), elem) == std::end(typed))
        throw ETCPError(u"Bad variant array element type.");
    }
    Variant a = Variant::CreateArray({{low, static_cast<Integer>(count)}}, elem);
    for (uint32_t i = 0; i < count; ++i) {
      Variant e;
      if (elem == varVariant) {
        e = VariantPayload(depth + 1);
      } else {
        // Typed elements count as a level here as in the writer, so both sides refuse the same
        // nesting.
        e = VariantOfType(elem, depth + 1);
      }
      a.PutElement({low + static_cast<Integer>(i)}, e);
    }
    return a;
  }
  Variant v;
  TVarData& d = v.Data();
  switch (vt) {
    case varEmpty: return v;
    case varNull: return Variant::Null();
    case varSmallint: return Variant(Load<int16_t>(Take(2)));
    case varInteger: return Variant(Load<int32_t>(Take(4)));
    // Same four bytes as an integer, but built so that the variant stays an error code.
    case varError: return Variant::FromError(Load<int32_t>(Take(4)));
    case varSingle: return Variant(Load<float>(Take(4)));
    case varDouble: return Variant(Load<double>(Take(8)));
    case varDate: return Variant(TDateTime{Load<double>(Take(8))});
    case varCurrency: {
      Currency c;
      // The raw eight bytes are copied as the writer took them, with no conversion through a
      // floating-point value.
      std::memcpy(&c, Take(8), 8);
      return Variant(c);
    }
    case varBoolean: {
      uint8_t b = *Take(1);
      if (b > 1) throw ETCPError(u"Bad Boolean in backend message.");
      return Variant(b == 1);
    }
    case varShortInt: return Variant(Load<int8_t>(Take(1)));
    case varByte: return Variant(Load<uint8_t>(Take(1)));
    case varWord: return Variant(Load<uint16_t>(Take(2)));
    case varLongWord: return Variant(Load<uint32_t>(Take(4)));
    case varInt64: return Variant(static_cast<long long>(Load<int64_t>(Take(8))));
    case varUInt64: return Variant(static_cast<unsigned long long>(Load<uint64_t>(Take(8))));
    case varOleStr:
    case varUString: {
      uint32_t n = Length(2);
      String s(n, u'\0');
      if (n) std::memcpy(s.data(), Take(n * 2u), n * 2u);
      Variant r(s);
      // A variant made from a String is converted back, so the type code survives the round trip.
      if (vt == varOleStr) r = r.AsType(varOleStr);
      return r;
    }
    case varString: {
      uint32_t n = Length(1);
      const uint8_t* p = Take(n);
      return Variant::FromAnsi(AnsiString(reinterpret_cast<const char*>(p), n));
    }
    default: (void)d; throw ETCPError(Format(u"Variant type %d cannot travel.", {Integer(vt)}));
  }
}
