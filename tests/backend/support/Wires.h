// The stand-in host's wires: a recording wire whose writer keeps (kind, value) entries and
// whose reader replays them, and a byte wire with the encoding of docs/backend-wire.md.
#pragma once

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "backend/iTCPComm.h"

enum class TWireKind : uint8_t {
  Integer = 1,
  String = 2,
  Float = 3,
  Binary = 4,
  Boolean = 5,
  Parameters = 6,
  Guid = 7,
  OleVariant = 8,
  Int64 = 9,
  Bytes = 10
};

String WireKindName(TWireKind kind);

struct TWireEntry {
  TWireKind Kind;
  Variant Value;  // Guid as its braced text, Binary and Bytes as a byte array
};

// Answers the host operations that the system never calls: raise.
class TWireBase : public TInterfacedObject {
 protected:
  [[noreturn]] static void NotOnThisWire(const char16_t* what);
};

class TRecordingWriter : public TImplements<TWireBase, IPmTCPWriter> {
  PM_CLASS_INLINE(TRecordingWriter, u"TRecordingWriter", TImplements<TWireBase, IPmTCPWriter>)
 public:
  void BeginWrite() override {}
  void EndWrite() override {}
  void Send() override {}
  void WriteInteger(Integer v) override { Add(TWireKind::Integer, v); }
  void WriteString(const String& v) override { Add(TWireKind::String, v); }
  void WriteFloat(double v) override { Add(TWireKind::Float, v); }
  void WriteBinary(const void* buffer, Integer size) override;
  void WriteBoolean(bool v) override { Add(TWireKind::Boolean, v); }
  void WriteParameters(TPmParameters*) override { NotOnThisWire(u"WriteParameters"); }
  void WriteGuid(const TGUID& v) override;
  void WriteOleVariant(const OleVariant& v) override { Add(TWireKind::OleVariant, v); }
  void WriteInt64(Int64 v) override { Add(TWireKind::Int64, static_cast<long long>(v)); }
  void WriteBytes(const TBytes& v) override { Add(TWireKind::Bytes, Variant::FromBytes(v)); }
  void HandleException(const Exception&) override {}
  Integer GetBytesSent() override { return 0; }

  const std::vector<TWireEntry>& Entries() const { return fEntries; }
  // One line an entry: "Kind value".
  String Trace() const;

 private:
  void Add(TWireKind kind, const Variant& v) { fEntries.push_back({kind, v}); }
  std::vector<TWireEntry> fEntries;
};

class TRecordingReader : public TImplements<TWireBase, IPmTCPReader> {
  PM_CLASS_INLINE(TRecordingReader, u"TRecordingReader", TImplements<TWireBase, IPmTCPReader>)
 public:
  TRecordingReader() = default;
  explicit TRecordingReader(std::vector<TWireEntry> entries) : fEntries(std::move(entries)) {}
  void BeginRead() override {}
  void EndRead() override {}
  void ReadException() override { NotOnThisWire(u"ReadException"); }
  Integer ReadInteger() override { return Next(TWireKind::Integer).AsInteger(); }
  String ReadString() override { return Next(TWireKind::String).AsString(); }
  double ReadFloat() override { return Next(TWireKind::Float).AsDouble(); }
  void ReadBinary(void* buffer, Integer size) override;
  bool ReadBoolean() override { return Next(TWireKind::Boolean).AsBoolean(); }
  void ReadParameters(TPmParameters*) override { NotOnThisWire(u"ReadParameters"); }
  TGUID ReadGuid() override;
  OleVariant ReadOleVariant() override { return Next(TWireKind::OleVariant); }
  Int64 ReadInt64() override { return Next(TWireKind::Int64).AsInt64(); }
  void ReadEndTag() override { NotOnThisWire(u"ReadEndTag"); }
  TBytes ReadBytes() override { return Next(TWireKind::Bytes).AsBytes(); }
  Integer GetBytesRecv() override { return 0; }
  bool CanRead(Integer) override { return fPos < fEntries.size(); }
  bool AtEnd() const { return fPos == fEntries.size(); }

 private:
  Variant Next(TWireKind kind);
  std::vector<TWireEntry> fEntries;
  size_t fPos = 0;
};

// The byte wire's message: one heap block grown with realloc, which moves the pages of a
// large block rather than copying them as a vector's growth does.
class TWireBlock {
 public:
  TWireBlock() = default;
  TWireBlock(const uint8_t* p, size_t n) { Append(p, n); }
  TWireBlock(TWireBlock&& o) noexcept { Swap(o); }
  TWireBlock& operator=(TWireBlock&& o) noexcept {
    TWireBlock gone(std::move(o));
    Swap(gone);
    return *this;
  }
  TWireBlock(const TWireBlock&) = delete;
  TWireBlock& operator=(const TWireBlock&) = delete;
  ~TWireBlock() { std::free(fData); }
  const uint8_t* Data() const { return fData; }
  size_t Size() const { return fSize; }
  // Room for n more bytes at the end; returns where they go.
  uint8_t* Extend(size_t n) {
    if (fCapacity - fSize < n) Grow(n);
    uint8_t* at = fData + fSize;
    fSize += n;
    return at;
  }
  void Append(const void* p, size_t n) {
    if (n) std::memcpy(Extend(n), p, n);
  }
  void Erase(size_t at, size_t n);
  // Room for n bytes in all, taken at once.
  void Reserve(size_t n) {
    if (n > fCapacity) Grow(n - fSize);
  }
  TBytes ToBytes() const { return fSize ? TBytes(fData, fData + fSize) : TBytes(); }
  // Empty, its room kept.
  void Clear() { fSize = 0; }

 private:
  void Grow(size_t n);
  void Swap(TWireBlock& o) noexcept {
    std::swap(fData, o.fData);
    std::swap(fSize, o.fSize);
    std::swap(fCapacity, o.fCapacity);
  }
  uint8_t* fData = nullptr;
  size_t fSize = 0;
  size_t fCapacity = 0;
};

class TByteWriter : public TImplements<TWireBase, IPmTCPWriter> {
  PM_CLASS_INLINE(TByteWriter, u"TByteWriter", TImplements<TWireBase, IPmTCPWriter>)
 public:
  void BeginWrite() override {}
  void EndWrite() override {}
  void Send() override {}
  void WriteInteger(Integer v) override;
  void WriteString(const String& v) override;
  void WriteFloat(double v) override;
  void WriteBinary(const void* buffer, Integer size) override;
  void WriteBoolean(bool v) override;
  void WriteParameters(TPmParameters*) override { NotOnThisWire(u"WriteParameters"); }
  void WriteGuid(const TGUID& v) override;
  void WriteOleVariant(const OleVariant& v) override;
  void WriteInt64(Int64 v) override;
  void WriteBytes(const TBytes& v) override;
  void HandleException(const Exception&) override {}
  Integer GetBytesSent() override { return static_cast<Integer>(fBytes.Size()); }

  TBytes Bytes() const { return fBytes.ToBytes(); }
  // Room for a message of n bytes, as a sender that knows its size would take it.
  void Reserve(size_t n) { fBytes.Reserve(n); }
  // Hands the message over without a copy; the writer is empty afterwards.
  TWireBlock TakeBytes() { return std::move(fBytes); }
  // Writes the next message into a block given back (by a reader done with it), its room kept.
  void Reuse(TWireBlock bytes) {
    fBytes = std::move(bytes);
    fBytes.Clear();
  }

 private:
  void Tag(TWireKind kind) { *fBytes.Extend(1) = static_cast<uint8_t>(kind); }
  void Raw(const void* p, size_t n) { fBytes.Append(p, n); }
  void VariantPayload(const Variant& v, int depth);
  TWireBlock fBytes;
};

// Every read checks the tag and that the message holds what a length or count announces
// before anything is allocated; a violation raises ETCPError.
class TByteReader : public TImplements<TWireBase, IPmTCPReader> {
  PM_CLASS_INLINE(TByteReader, u"TByteReader", TImplements<TWireBase, IPmTCPReader>)
 public:
  TByteReader() = default;
  explicit TByteReader(const TBytes& bytes) : fBytes(bytes.data(), bytes.size()) {}
  explicit TByteReader(TWireBlock bytes) : fBytes(std::move(bytes)) {}
  void BeginRead() override {}
  void EndRead() override {}
  void ReadException() override { NotOnThisWire(u"ReadException"); }
  Integer ReadInteger() override;
  String ReadString() override;
  double ReadFloat() override;
  void ReadBinary(void* buffer, Integer size) override;
  bool ReadBoolean() override;
  void ReadParameters(TPmParameters*) override { NotOnThisWire(u"ReadParameters"); }
  TGUID ReadGuid() override;
  OleVariant ReadOleVariant() override;
  Int64 ReadInt64() override;
  void ReadEndTag() override { NotOnThisWire(u"ReadEndTag"); }
  TBytes ReadBytes() override;
  Integer GetBytesRecv() override { return static_cast<Integer>(fPos); }
  bool CanRead(Integer) override { return fPos < fBytes.Size(); }
  bool AtEnd() const { return fPos == fBytes.Size(); }
  // Hands the message back (to a writer that reuses its room); the reader is empty afterwards.
  TWireBlock TakeBytes() {
    fPos = 0;
    return std::move(fBytes);
  }

 private:
  // Inline: every value of a row passes here; the failures are out of line.
  void Expect(TWireKind kind) {
    const uint8_t got = *Take(1);
    if (got != static_cast<uint8_t>(kind)) WrongTag(kind, got);
  }
  const uint8_t* Take(size_t n) {
    if (fBytes.Size() - fPos < n) Truncated();
    const uint8_t* p = fBytes.Data() + fPos;
    fPos += n;
    return p;
  }
  uint32_t Length(size_t unit) {
    int32_t n;
    std::memcpy(&n, Take(4), 4);
    if (n < 0 || static_cast<uint64_t>(n) * unit > fBytes.Size() - fPos) BadLength(n);
    return static_cast<uint32_t>(n);
  }
  [[noreturn]] static void WrongTag(TWireKind kind, uint8_t got);
  [[noreturn]] static void Truncated();
  [[noreturn]] static void BadLength(int32_t n);
  Variant VariantPayload(int depth);
  Variant VariantOfType(TVarType vt, int depth);
  TWireBlock fBytes;
  size_t fPos = 0;
};
