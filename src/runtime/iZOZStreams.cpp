/*
 * Copies, compares, re-encodes and compresses streams, and implements a memory stream with its own
 * allocation policy. Whole-stream work runs through ReadBytes and WriteBytes, with EncodeText and
 * DecodeText between them for text. Compression and decompression wrap one end in a zlib stream
 * and let ZOZStream::Copy move the data. In the memory stream growth goes through Realloc, which
 * compares the wanted capacity with fSize, so callers change fSize only after it returns.
 */
#include "runtime/iZOZStreams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "runtime/PmClasses.h"
#include "runtime/iZOZEncoding.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TNRLCustomZCompressionStream)
PM_CLASS_IMPL(TNRLZCompressionStream)
PM_CLASS_IMPL(TNRLCustomZDecompressionStream)
PM_CLASS_IMPL(TNRLZDecompressionStream)
PM_CLASS_IMPL(TNRLCustomMemoryStream)
PM_CLASS_IMPL(TNRLMemoryStream)

namespace {
// Capacity is kept in a 32-bit Integer, which sets this limit.
constexpr Int64 kMaxMemoryStream = std::numeric_limits<Integer>::max();

[[noreturn]] void RaiseTooLarge() { throw EStreamError(u"Memory stream cannot hold more than 2147483647 bytes"); }
}  // namespace

// --- ZOZStream ---

bool ZOZStream::ContainsUTF16(TStream* aStream, bool& aLittleEndian) {
  PM_ASSERT(aStream != nullptr);
  Int64 pos = aStream->GetPosition();
  uint8_t bom[2] = {};
  aStream->SetPosition(0);
  Int64 n = aStream->Read(bom, 2);
  // The caller's position is put back before the results are judged, so it holds on each return
  // below.
  aStream->SetPosition(pos);
  // Fewer than two bytes cannot hold a mark; as with other unmarked streams, aLittleEndian is left
  // untouched.
  if (n < 2) return false;
  if (bom[0] == 0xFF && bom[1] == 0xFE) {
    aLittleEndian = true;
    return true;
  }
  if (bom[0] == 0xFE && bom[1] == 0xFF) {
    aLittleEndian = false;
    return true;
  }
  return false;
}

bool ZOZStream::ContainsUTF16(TStream* aStream) {
  bool le;
  return ContainsUTF16(aStream, le);
}

TBytes ZOZStream::EncodeText(const String& text, Integer codePage) {
  TOwned<TEncoding> e(ZOZEncoding::NewEncoding(codePage));
  return e->GetBytes(text);
}

String ZOZStream::DecodeText(const TBytes& bytes, Integer codePage) {
  TOwned<TEncoding> e(ZOZEncoding::NewEncoding(codePage));
  return e->GetString(bytes);
}

void ZOZStream::ConvertEncoding(TStream* aStream, Integer aSourceCP, Integer aDestinationCP) {
  // The whole content is read and converted before the stream is emptied, so an error in reading
  // or converting leaves the old content in place.
  TBytes out = EncodeText(DecodeText(ReadBytes(aStream), aSourceCP), aDestinationCP);
  aStream->SetSize(0);
  aStream->SetPosition(0);
  WriteBytes(aStream, out);
}

// Starts at the current positions of both streams and does not rewind. With aCount 1000 and enough
// data it reads 256 bytes; the buffer then grows to 1024 but is cut to the 744 still wanted, and
// the second read ends the loop.
Int64 ZOZStream::Copy(TStream* aSource, TStream* aDestination, Int64 aCount) {
  PM_ASSERT(aSource != nullptr && aDestination != nullptr);
  std::vector<uint8_t> buf(65536);
  Int64 bufSize = 256, total = 0, remaining = aCount;
  for (;;) {
    Int64 want = aCount > 0 ? std::min(remaining, bufSize) : bufSize;
    Int64 n = aSource->Read(buf.data(), want);
    if (n > 0) aDestination->WriteBuffer(buf.data(), n);
    if (n > 0) total += n;
    if (aCount > 0) {
      if (n == remaining) break;
      remaining -= n;
    }
    // A read shorter than the block counts as the end of the source, so a source must fill its
    // blocks while it still has data.
    if (n < bufSize) break;
    if (!(aCount > 0 && remaining < bufSize) && bufSize < 65536) {
      bufSize *= 4;
      if (aCount > 0 && remaining < bufSize) bufSize = remaining;
    }
  }
  return total;
}

bool ZOZStream::Equal(TStream* aStream1, TStream* aStream2, Integer aBlockSize) {
  if (aStream1->GetSize() != aStream2->GetSize()) return false;
  aStream1->SetPosition(0);
  aStream2->SetPosition(0);
  // A block size of 0 or less becomes 1; an empty block would end the loop at once and report
  // equality.
  size_t block = static_cast<size_t>(std::max(aBlockSize, 1));
  std::vector<uint8_t> a(block), b(block);
  for (;;) {
    Int64 n1 = aStream1->Read(a.data(), static_cast<Int64>(block));
    // The sizes are equal, so the end of the first stream without a difference means the second
    // one matched too.
    if (n1 <= 0) return true;
    Int64 n2 = aStream2->Read(b.data(), n1);
    if (n2 != n1 || std::memcmp(a.data(), b.data(), static_cast<size_t>(n1)) != 0) return false;
  }
}

void ZOZStream::WriteBytes(TStream* aStream, const TBytes& aBytes) {
  PM_ASSERT(aStream != nullptr);
  // Skips empty arrays, whose data pointer may be null.
  if (!aBytes.empty()) aStream->WriteBuffer(aBytes.data(), static_cast<Int64>(aBytes.size()));
}

void ZOZStream::WriteString(TStream* aStream, const String& aText, Integer aCodePage) {
  WriteBytes(aStream, EncodeText(aText, aCodePage));
}

TBytes ZOZStream::ReadBytes(TStream* aStream, Int64 aPosition, Integer aCount, bool aReadBuffer) {
  PM_ASSERT(aStream != nullptr);
  if (aCount < 0) throw ERangeError();
  if (aCount == 0) return TBytes();
  Int64 pos = aStream->GetPosition();
  TBytes r(static_cast<size_t>(aCount));
  aStream->SetPosition(aPosition);
  Int64 n = aStream->Read(r.data(), aCount);
  // Restored before the length check, so a short read that raises also leaves the position as it
  // was.
  aStream->SetPosition(pos);
  if (n < aCount) {
    if (aReadBuffer) throw EReadError();
    r.resize(static_cast<size_t>(std::max<Int64>(n, 0)));
  }
  return r;
}

TBytes ZOZStream::ReadBytes(TStream* aStream) {
  PM_ASSERT(aStream != nullptr);
  Int64 size = aStream->GetSize();
  // Checked before the size is narrowed to Integer for the call below, where a larger value would
  // be cut.
  if (size > kMaxMemoryStream) RaiseTooLarge();
  return ReadBytes(aStream, 0, static_cast<Integer>(size), true);
}

String ZOZStream::ReadString(TStream* aStream, Integer aCodePage) { return DecodeText(ReadBytes(aStream), aCodePage); }

// --- zlib ---

NRLZLib::TNRLZCompressionLevel NRLZLib::ConvertZCompressionLevel(Integer aCompressionLevel) {
  if (aCompressionLevel < 0) return zcNone;
  if (aCompressionLevel > 3) return zcFastest;
  return static_cast<TNRLZCompressionLevel>(aCompressionLevel);
}

// Maps to zlib's own levels: -1 is its default setting, and 0 stores the data without compressing
// them.
int TNRLCustomZCompressionStream::ZLibLevel(NRLZLib::TNRLZCompressionLevel level) {
  switch (level) {
    case NRLZLib::zcFastest: return 1;
    case NRLZLib::zcDefault: return -1;
    case NRLZLib::zcMax: return 9;
    default: return 0;
  }
}

TNRLCustomZCompressionStream::TNRLCustomZCompressionStream(TStream* aDest,
                                                           NRLZLib::TNRLZCompressionLevel aCompressionLevel,
                                                           Integer aWindowBits)
    : TZCompressionStream(aDest, ZLibLevel(aCompressionLevel), aWindowBits) {}

Int64 NRLZLibFunc::Compress(TStream* aSource, TStream* aDestination, Int64 aCount, Integer aCompressionLevel) {
  TOwned<TNRLZCompressionStream> z =
      NewOwned<TNRLZCompressionStream>(aDestination, NRLZLib::ConvertZCompressionLevel(aCompressionLevel));
  Int64 n = ZOZStream::Copy(aSource, z.get(), aCount);
  // Writes the data zlib still holds and the closing trailer; without it the destination would be
  // incomplete on return.
  z->Finish();
  return n;
}

Int64 NRLZLibFunc::Decompress(TStream* aSource, TStream* aDestination, Int64 aCount) {
  TOwned<TNRLZDecompressionStream> z = NewOwned<TNRLZDecompressionStream>(aSource);
  // aCount limits the decompressed bytes, not those taken from the source; 0 or less decompresses
  // to the end.
  return ZOZStream::Copy(z.get(), aDestination, aCount);
}

// --- TNRLMemoryStream ---

TNRLMemoryStream::TNRLMemoryStream(const TBytes& aBytes) {
  WriteBuffer(aBytes.data(), static_cast<Int64>(aBytes.size()));
  // Rewinds, so that a reader starts at the first byte.
  fPosition = 0;
}

TNRLMemoryStream::~TNRLMemoryStream() { std::free(fMemory); }

// Does not touch fSize or fPosition. Wanting 100 bytes in an empty stream allocates 8192;
// SetSize(100) on a stream already 100 bytes long asks for exactly its size and so trims the block
// to 100.
void TNRLMemoryStream::Realloc(Int64 newCapacity) {
  if (newCapacity > kMaxMemoryStream) RaiseTooLarge();
  // The upper bound matters near the limit: 2147483647 would round up to 2147483648, which does
  // not fit fCapacity.
  if (newCapacity > 0 && newCapacity != fSize) newCapacity = std::min<Int64>((newCapacity + 0x1FFF) & ~Int64{0x1FFF}, kMaxMemoryStream);
  if (newCapacity == fCapacity) return;
  if (newCapacity <= 0) {
    std::free(fMemory);
    fMemory = nullptr;
    fCapacity = 0;
    return;
  }
  void* p = std::realloc(fMemory, static_cast<size_t>(newCapacity));
  // On failure realloc keeps the old block, and since fMemory and fCapacity are still unchanged
  // the stream stays usable.
  if (!p) throw EStreamError(u"Out of memory while expanding memory stream");
  fMemory = p;
  fCapacity = static_cast<Integer>(newCapacity);
}

Int64 TNRLMemoryStream::Write(const void* buffer, Int64 count) {
  if (fPosition < 0 || count <= 0) return 0;
  // Written as a subtraction so that a huge count cannot overflow the sum.
  if (count > kMaxMemoryStream - fPosition) RaiseTooLarge();
  Int64 end = fPosition + count;
  if (end > fSize) {
    if (end > fCapacity) Realloc(end);
    // Writing past the end fills the gap with zeros: with size 4, position 10 and count 2, bytes 4
    // to 9 are cleared and the size becomes 12.
    if (fPosition > fSize) std::memset(static_cast<uint8_t*>(fMemory) + fSize, 0, static_cast<size_t>(fPosition - fSize));
    fSize = end;
  }
  std::memcpy(static_cast<uint8_t*>(fMemory) + fPosition, buffer, static_cast<size_t>(count));
  fPosition = end;
  return count;
}

void TNRLMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) throw EStreamError(u"Invalid stream size");
  if (newSize > kMaxMemoryStream) RaiseTooLarge();
  Int64 oldSize = fSize;
  Realloc(newSize);
  if (newSize > oldSize) std::memset(static_cast<uint8_t*>(fMemory) + oldSize, 0, static_cast<size_t>(newSize - oldSize));
  // Set after Realloc, which still needs the old size and may raise; in that case size and content
  // remain as they were.
  fSize = newSize;
  if (fPosition > newSize) fPosition = newSize;
}

void TNRLMemoryStream::Clear() {
  Realloc(0);
  fSize = 0;
  fPosition = 0;
}

void TNRLMemoryStream::SaveToFile(const String& fileName) {
  TOwned<TPmFileStream> f = NewOwned<TPmFileStream>(fileName, fmCreate);
  SaveToStream(f.get());
}

void TNRLMemoryStream::LoadFromStream(TStream* stream) {
  // Loads the source from its beginning, whatever its position, and replaces the present content.
  stream->SetPosition(0);
  Int64 count = stream->GetSize();
  if (count > kMaxMemoryStream) RaiseTooLarge();
  SetSize(count);
  if (count) stream->ReadBuffer(fMemory, count);
  fPosition = 0;
}

void TNRLMemoryStream::LoadFromFile(const String& fileName) {
  TOwned<TPmFileStream> f = NewOwned<TPmFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f.get());
}

TBytes TNRLMemoryStream::ToBytes() const {
  const uint8_t* p = static_cast<const uint8_t*>(fMemory);
  // An empty stream may have no block at all, so the pointer is used only when there are bytes.
  return fSize ? TBytes(p, p + fSize) : TBytes();
}

TBytes TNRLMemoryStream::LoadFileToBytes(const String& aFileName) {
  TOwned<TNRLMemoryStream> m = NewOwned<TNRLMemoryStream>();
  m->LoadFromFile(aFileName);
  return m->ToBytes();
}

void TNRLMemoryStream::SaveBytesToFile(const String& aFileName, const TBytes& aBytes) {
  // Goes through a memory stream, so the data are held twice while the file is written.
  TOwned<TNRLMemoryStream> m = NewOwned<TNRLMemoryStream>(aBytes);
  m->SaveToFile(aFileName);
}
