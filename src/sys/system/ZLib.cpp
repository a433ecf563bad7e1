/*
 * Deflates written bytes into a destination stream and inflates bytes read from a source stream,
 * each through a 64 KB buffer beside its zlib state. Write and Finish both go through Deflate,
 * which drains zlib's output into the destination; the data are complete only after Finish. On the
 * reading side, Read does all the inflating, and Seek is built on it: forward by discarding
 * output, backward by starting again from the place where the source stood at construction.
 */
#include "sys/system/ZLib.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sys/system/Strings.h"

PM_CLASS_IMPL(EZLibError)
PM_CLASS_IMPL(EZCompressionError)
PM_CLASS_IMPL(EZDecompressionError)
PM_CLASS_IMPL(TZCompressionStream)
PM_CLASS_IMPL(TZDecompressionStream)

namespace {
constexpr size_t kBufSize = 65536;
constexpr const char16_t* kInvalidOp = u"Invalid ZStream operation!";

String ZMessage(int code, const z_stream& z) {
  if (z.msg) return UTF8ToString(z.msg);
  return UTF8ToString(zError(code));
}
}  // namespace

struct TZCompressionStream::TState {
  z_stream Z{};
  std::vector<uint8_t> Out = std::vector<uint8_t>(kBufSize);
};

TZCompressionStream::TZCompressionStream(TStream* dest, int level, int windowBits) : fDest(dest), fState(new TState) {
  int rc = deflateInit2(&fState->Z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) {
    // The text is taken before the state is released, because ZMessage reads it from that state.
    String msg = ZMessage(rc, fState->Z);
    fState.reset();
    throw EZCompressionError(msg);
  }
}

TZCompressionStream::~TZCompressionStream() {
  if (fState) deflateEnd(&fState->Z);
}

// The compressed tail is written here; the destructor only ends zlib's state and writes nothing,
// so the destination must still be alive at this point.
void TZCompressionStream::BeforeDestruction() {
  Finish();
  inherited::BeforeDestruction();
}

void TZCompressionStream::Deflate(int flush) {
  z_stream& z = fState->Z;
  for (;;) {
    z.next_out = fState->Out.data();
    z.avail_out = static_cast<uInt>(kBufSize);
    int rc = deflate(&z, flush);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw EZCompressionError(ZMessage(rc, z));
    size_t have = kBufSize - z.avail_out;
    if (have) fDest->WriteBuffer(fState->Out.data(), static_cast<Int64>(have));
    // When finishing, only Z_STREAM_END ends the loop. Otherwise the input must be used up and the
    // buffer not full, since a full buffer may mean that more output is waiting. If it was exactly
    // full with nothing behind it, the next round gives Z_BUF_ERROR and no bytes, which is
    // harmless and ends the loop.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
  }
}

Int64 TZCompressionStream::Write(const void* buffer, Int64 count) {
  if (fFinished) throw EZCompressionError(kInvalidOp);
  if (count <= 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  Int64 left = count;
  while (left > 0) {
    // zlib counts input in a 32-bit uInt, so large writes go in slices of at most 1 GiB: 2.5 GiB
    // takes three rounds.
    uInt n = static_cast<uInt>(std::min<Int64>(left, 1 << 30));
    fState->Z.next_in = const_cast<Bytef*>(p);
    fState->Z.avail_in = n;
    Deflate(Z_NO_FLUSH);
    p += n;
    left -= n;
  }
  fTotalIn += count;
  return count;
}

void TZCompressionStream::Finish() {
  if (fFinished || !fState) return;
  // Set before the last Deflate, so that if the destination raises, a second Finish on destruction
  // does not try again.
  fFinished = true;
  fState->Z.next_in = nullptr;
  fState->Z.avail_in = 0;
  Deflate(Z_FINISH);
}

Int64 TZCompressionStream::Read(void*, Int64) { throw EZCompressionError(kInvalidOp); }

Int64 TZCompressionStream::Seek(Int64 offset, TSeekOrigin origin) {
  // The position counts the uncompressed bytes accepted, not the bytes that reached the
  // destination.
  if (offset == 0 && origin == soCurrent) return fTotalIn;
  throw EZCompressionError(kInvalidOp);
}

struct TZDecompressionStream::TState {
  z_stream Z{};
  int WindowBits = 15;
  std::vector<uint8_t> In = std::vector<uint8_t>(kBufSize);
};

TZDecompressionStream::TZDecompressionStream(TStream* source, int windowBits)
    : fSource(source), fSourceStart(source->GetPosition()), fState(new TState) {
  fState->WindowBits = windowBits;
  int rc = inflateInit2(&fState->Z, windowBits);
  if (rc != Z_OK) {
    String msg = ZMessage(rc, fState->Z);
    fState.reset();
    throw EZDecompressionError(msg);
  }
}

TZDecompressionStream::~TZDecompressionStream() {
  if (fState) inflateEnd(&fState->Z);
}

Int64 TZDecompressionStream::Read(void* buffer, Int64 count) {
  if (count <= 0 || fEnded) return 0;
  z_stream& z = fState->Z;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  Int64 done = 0;
  while (done < count && !fEnded) {
    if (z.avail_in == 0) {
      Int64 n = fSource->Read(fState->In.data(), static_cast<Int64>(kBufSize));
      // The source ran dry before zlib saw its end mark; a proper end sets fEnded and leaves the
      // loop first.
      if (n <= 0) throw EZDecompressionError(u"Compressed data are incomplete");
      z.next_in = fState->In.data();
      z.avail_in = static_cast<uInt>(n);
    }
    uInt want = static_cast<uInt>(std::min<Int64>(count - done, 1 << 30));
    z.next_out = out + done;
    z.avail_out = want;
    int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
      throw EZDecompressionError(ZMessage(rc == Z_NEED_DICT ? Z_DATA_ERROR : rc, z));
    done += want - z.avail_out;
    // If the data end 1000 bytes into a block of 65536, the source is moved back by 64536. It must
    // therefore be able to seek backward.
    if (rc == Z_STREAM_END) {
      fEnded = true;
      // Give back what was read past the end, so the source stands after the data.
      if (z.avail_in) fSource->Seek(-static_cast<Int64>(z.avail_in), soCurrent);
      z.avail_in = 0;
    }
  }
  fPosition += done;
  return done;
}

Int64 TZDecompressionStream::Write(const void*, Int64) { throw EZDecompressionError(kInvalidOp); }

void TZDecompressionStream::Restart() {
  fSource->Seek(fSourceStart, soBeginning);
  // Resetting keeps zlib's memory and window setting. The input still buffered belongs to the old
  // source position, so it is dropped as well.
  inflateReset(&fState->Z);
  fState->Z.avail_in = 0;
  fPosition = 0;
  fEnded = false;
}

void TZDecompressionStream::Skip(Int64 count) {
  std::vector<uint8_t> buf(8192);
  while (count > 0) {
    Int64 n = Read(buf.data(), std::min<Int64>(count, 8192));
    // Stops at the end of the data, so a seek beyond it returns the real end instead of raising.
    if (n <= 0) break;
    count -= n;
  }
}

Int64 TZDecompressionStream::Seek(Int64 offset, TSeekOrigin origin) {
  if (origin == soCurrent && offset == -1) return 0;
  if (origin == soBeginning && offset >= 0) {
    // From position 5000, a seek to 7000 skips 2000 bytes, while a seek to 2000 restarts and skips
    // 2000 from zero. Restart clears fPosition, so the subtraction below holds in both cases.
    if (offset < fPosition) Restart();
    Skip(offset - fPosition);
    return fPosition;
  }
  if (origin == soCurrent && offset >= 0) {
    Skip(offset);
    return fPosition;
  }
  if (origin == soEnd && offset == 0) {
    std::vector<uint8_t> buf(8192);
    while (Read(buf.data(), 8192) > 0) {
    }
    return fPosition;
  }
  throw EZDecompressionError(kInvalidOp);
}
