/*
 * Moves bytes between callers and memory or operating-system handles through one small interface.
 * Descendants supply Read, Write and Seek, which may handle fewer bytes than asked; ReadBuffer and
 * WriteBuffer turn a short count into an exception, and CopyFrom and the load and save methods
 * build on those. Memory streams share a block, a size and a position, and the growing kind keeps
 * a separate capacity. Handle streams leave the position to the system, and file streams add
 * opening and closing.
 */
#include "sys/system/Streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TStream)
PM_CLASS_IMPL(TCustomMemoryStream)
PM_CLASS_IMPL(TMemoryStream)
PM_CLASS_IMPL(TBytesStream)

void TStream::ReadBuffer(void* buffer, Int64 count) {
  // A count of 0 succeeds without calling Read, so a null buffer is fine then.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, Int64 count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError();
}

void TStream::ReadBuffer(TBytes& buffer, Int64 count) {
  if (count < 0) throw EReadError();
  buffer.resize(static_cast<size_t>(count));
  ReadBuffer(buffer.data(), count);
}

void TStream::WriteBuffer(const TBytes& buffer) { WriteBuffer(buffer.data(), static_cast<Int64>(buffer.size())); }

Int64 TStream::GetSize() {
  // Measures by seeking to the end, then puts the position back where it was.
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) { throw EStreamError(u"Stream size cannot be changed"); }

Int64 TStream::CopyFrom(TStream* source, Int64 count) {
  // Only this case rewinds the source; any other count copies from its current position.
  if (count == 0) {
    source->SetPosition(0);
    count = source->GetSize();
  }
  const Int64 kBuf = 1 << 20;
  // The buffer is at most 1 MiB, so a copy of 2.5 MiB takes three rounds: 1, 1 and 0.5 MiB. If the
  // source runs short, ReadBuffer raises and the rounds already written stay in the target.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<Int64>(std::max<Int64>(count, 1), kBuf)));
  Int64 done = 0;
  while (done < count) {
    Int64 n = std::min<Int64>(count - done, static_cast<Int64>(buf.size()));
    source->ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

Int64 TCustomMemoryStream::Read(void* buffer, Int64 count) {
  if (fPosition >= 0 && count > 0) {
    // Zero or negative when the position is at or past the end, in which case nothing is read.
    Int64 n = fSize - fPosition;
    if (n > 0) {
      if (n > count) n = count;
      std::memcpy(buffer, static_cast<uint8_t*>(fMemory) + fPosition, static_cast<size_t>(n));
      fPosition += n;
      return n;
    }
  }
  return 0;
}

Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  switch (origin) {
    // The position is not limited to the content: Read returns 0 beyond the end, and a negative
    // position makes Read and Write return 0.
    case soBeginning: fPosition = offset; break;
    case soCurrent: fPosition += offset; break;
    case soEnd: fPosition = fSize + offset; break;
  }
  return fPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
  if (fSize) stream->WriteBuffer(fMemory, fSize);
}

TMemoryStream::~TMemoryStream() { std::free(fMemory); }

Int64 TMemoryStream::CalcCapacity(Int64 requested) {
  // Rounds up to a multiple of 8192: 1 gives 8192, 8192 stays, and 10000 gives 16384.
  if (requested > 0 && requested != fSize) return (requested + 0x1FFF) & ~static_cast<Int64>(0x1FFF);
  return fCapacity;
}

void TMemoryStream::SetCapacity(Int64 newCapacity) {
  if (newCapacity == fCapacity) return;
  if (newCapacity <= 0) {
    std::free(fMemory);
    fMemory = nullptr;
    fCapacity = 0;
    return;
  }
  if (static_cast<UInt64>(newCapacity) > std::numeric_limits<size_t>::max() / 2) throw EOutOfMemory();
  void* p = std::realloc(fMemory, static_cast<size_t>(newCapacity));
  if (!p) throw EOutOfMemory();
  // Stored only after realloc succeeds; on failure the old block is still valid and still held by
  // fMemory.
  fMemory = p;
  fCapacity = newCapacity;
}

void TMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) throw EStreamError(u"Invalid stream size");
  Int64 oldPos = fPosition;
  // Shrinking to a nonzero size keeps the block; only size 0 releases it.
  if (newSize > fCapacity || newSize == 0) SetCapacity(newSize == 0 ? 0 : CalcCapacity(newSize));
  fSize = newSize;
  // A position beyond the new end is pulled back to it.
  if (oldPos > newSize) Seek(0, soEnd);
}

Int64 TMemoryStream::Write(const void* buffer, Int64 count) {
  if (fPosition < 0 || count <= 0) return 0;
  Int64 end = fPosition + count;
  if (end > fSize) {
    // Capacity must cover the end before memcpy runs, since SetCapacity may move the block.
    if (end > fCapacity) SetCapacity(CalcCapacity(end));
    fSize = end;
  }
  std::memcpy(static_cast<uint8_t*>(fMemory) + fPosition, buffer, static_cast<size_t>(count));
  fPosition = end;
  return count;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  fSize = 0;
  fPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
  stream->SetPosition(0);
  Int64 count = stream->GetSize();
  SetSize(count);
  if (count) stream->ReadBuffer(fMemory, count);
  fPosition = 0;
}

TBytesStream::TBytesStream(const TBytes& bytes) {
  WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  fPosition = 0;
}

TBytes TBytesStream::Bytes() const {
  const uint8_t* p = static_cast<const uint8_t*>(fMemory);
  return TBytes(p, p + fSize);
}

PM_CLASS_IMPL(THandleStream)
PM_CLASS_IMPL(TFileStream)

namespace {
// Bounds each transfer so that its length fits the Integer passed to FileRead and FileWrite.
constexpr Int64 kChunk = 1 << 30;
}

Int64 THandleStream::Read(void* buffer, Int64 count) {
  Int64 done = 0;
  while (done < count) {
    Integer n = FileRead(fHandle, static_cast<uint8_t*>(buffer) + done, static_cast<Integer>(std::min(count - done, kChunk)));
    // End of file and an error both end the loop, and the caller gets the bytes read so far.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 THandleStream::Write(const void* buffer, Int64 count) {
  Int64 done = 0;
  while (done < count) {
    Integer n = FileWrite(fHandle, static_cast<const uint8_t*>(buffer) + done,
                          static_cast<Integer>(std::min(count - done, kChunk)));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 THandleStream::Seek(Int64 offset, TSeekOrigin origin) { return FileSeek(fHandle, offset, origin); }

void THandleStream::SetSize(Int64 newSize) {
  Seek(newSize, soBeginning);
  if (!FileTruncate(fHandle, newSize)) RaiseLastOSError(GetLastOSError());
}

void RaiseFileCreateError(const String& fileName, int osError) {
  throw EFCreateError(u"Cannot create file \"" + ShownPath(ExpandFileName(fileName)) + u"\". " + SysErrorMessage(osError));
}

void RaiseFileOpenError(const String& fileName, int osError) {
  throw EFOpenError(u"Cannot open file \"" + ShownPath(ExpandFileName(fileName)) + u"\". " + SysErrorMessage(osError));
}

TFileStream::TFileStream(const String& fileName, Word mode) : TFileStream(fileName, mode, 0) {}

TFileStream::TFileStream(const String& fileName, Word mode, Cardinal rights)
    : THandleStream(INVALID_HANDLE_VALUE), fFileName(fileName) {
  // Compares with the whole mask, because a mode sharing just some bits of fmCreate must open an
  // existing file.
  if ((mode & fmCreate) == fmCreate) {
    fHandle = FileCreate(fileName, rights, mode & (fmExclusive | fmNoFollow));
    if (fHandle == INVALID_HANDLE_VALUE) RaiseFileCreateError(fileName, GetLastOSError());
  } else {
    fHandle = FileOpen(fileName, mode);
    if (fHandle == INVALID_HANDLE_VALUE) RaiseFileOpenError(fileName, GetLastOSError());
  }
}

TFileStream::~TFileStream() {
  // The handle may be invalid if a descendant passed one in that way.
  if (fHandle != INVALID_HANDLE_VALUE) FileClose(fHandle);
}
