/*
 * Gathers small writes in a memory block and passes them to a target stream when more room is
 * needed, on Flush, and before the target or the block is exchanged. Write copies to
 * fBufferPosition and moves it on; Flush hands over the bytes below it and sets it back to 0. The
 * helper functions at the end work on any TStream and store a text as a 32-bit count followed by
 * its data.
 */
#include "profiler/uWriteBufferedStream.h"

#include <cstring>

#include "runtime/iZOZTypeCasts.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(PmWriteBufferedStreamError)
PM_CLASS_IMPL(PmWriteBufferedStreamReadError)
PM_CLASS_IMPL(PmWriteBufferedStreamSeekError)
PM_CLASS_IMPL(PmWriteBufferedStreamSetSizeError)
PM_CLASS_IMPL(TNRLWriteBufferedStream)

namespace {
const String kWbsNotSupported = u"Function not supported";
}  // namespace

// A size of 0 or less becomes 1, because with no room at all the loop in Write would never
// advance. The members are initialised in their order of declaration, so fBufferSize is ready when
// fMemory is allocated.
TNRLWriteBufferedStream::TNRLWriteBufferedStream(Integer ABufferSize, TStream* AStream)
    : fBufferSize(ABufferSize > 0 ? ABufferSize : 1), fMemory(new Byte[fBufferSize]), fStream(AStream) {}

TNRLWriteBufferedStream::TNRLWriteBufferedStream(TStream* AStream)
    : TNRLWriteBufferedStream(kDefaultBufferSize, AStream) {}

TNRLWriteBufferedStream::TNRLWriteBufferedStream() : TNRLWriteBufferedStream(kNoTargetBufferSize, nullptr) {}

TNRLWriteBufferedStream::~TNRLWriteBufferedStream() {
  // An exception leaving a destructor would end the program, so a failure is only logged here and
  // the target is still freed below.
  try {
    Flush();
  } catch (const std::exception& e) {
    OutputDebugString(u"TNRLWriteBufferedStream: the last flush failed: " + UTF8ToString(e.what()));
  } catch (...) {
    OutputDebugString(u"TNRLWriteBufferedStream: the last flush failed");
  }
  fMemory.reset();
  if (fIAmStreamOwner && fStream) {
    try {
      FreeObj(fStream);
    } catch (...) {
    }
  }
  fStream = nullptr;
}

Int64 TNRLWriteBufferedStream::Read(void*, Int64) { throw PmWriteBufferedStreamReadError(kWbsNotSupported); }

Int64 TNRLWriteBufferedStream::Seek(Int64, TSeekOrigin) { throw PmWriteBufferedStreamSeekError(kWbsNotSupported); }

void TNRLWriteBufferedStream::SetSize(Int64) { throw PmWriteBufferedStreamSetSizeError(kWbsNotSupported); }

Int64 TNRLWriteBufferedStream::Write(const void* buffer, Int64 count) {
  if (count <= 0) return 0;
  if (count > fBufferSize) {
    Flush();
    if (fStream) fStream->WriteBuffer(buffer, count);
    return count;
  }
  const Byte* source = static_cast<const Byte*>(buffer);
  Int64 left = count;
  while (left > 0) {
    // With a buffer of 10 and 7 bytes held, a write of 5 copies 3, finds n = 0, flushes, then
    // copies the last 2 to the start.
    Int64 n = fBufferPosition + left <= fBufferSize ? left : fBufferSize - fBufferPosition;
    if (n == 0) {
      // The full buffer goes only now, when more bytes need room.
      Flush();
      continue;
    }
    std::memcpy(fMemory.get() + fBufferPosition, source, static_cast<size_t>(n));
    fBufferPosition += static_cast<NativeInt>(n);
    source += n;
    left -= n;
  }
  return count;
}

void TNRLWriteBufferedStream::Flush() {
  NativeInt n = fBufferPosition;
  // Reset before the hand-over: if WriteBuffer raises, these bytes are given up and a later Flush,
  // such as the destructor's, does not send them again.
  fBufferPosition = 0;
  if (n > 0 && fStream) fStream->WriteBuffer(fMemory.get(), n);
}

void TNRLWriteBufferedStream::Clear() {
  Flush();
  if (fStream) fStream->SetSize(0);
}

TStream* TNRLWriteBufferedStream::GetStream() {
  Flush();
  return fStream;
}

void TNRLWriteBufferedStream::SetStream(TStream* AValue) {
  Flush();
  // Without this test an owned stream set again would be freed and then kept as the target.
  if (AValue == fStream) return;
  if (fStream && fIAmStreamOwner) FreeObj(fStream);
  fStream = AValue;
}

void TNRLWriteBufferedStream::SetBufferSize(Integer AValue) {
  Flush();
  if (AValue == fBufferSize || AValue <= 0) return;
  // The Flush above left the buffer empty, so nothing has to be copied. If the allocation raises,
  // the old block and its size both stay in force.
  fMemory.reset(new Byte[AValue]);
  fBufferSize = AValue;
}

// --- TStreamHelper ---

void TStreamHelper::CheckAvailable(TStream* AStream, Int64 ACount) {
  if (ACount > AStream->GetSize() - AStream->GetPosition()) throw EReadError();
}

void TStreamHelper::WriteUnicodeString(TStream* AStream, const String& S) {
  Integer n = static_cast<Integer>(S.size());
  AStream->WriteBuffer(&n, sizeof n);
  // The count is in code units of two bytes: "ab" is stored as the number 2 and 4 bytes of text.
  if (n > 0) AStream->WriteBuffer(S.data(), Int64(n) * 2);
}

String TStreamHelper::ReadUnicodeString(TStream* AStream) {
  Integer n = 0;
  AStream->ReadBuffer(&n, sizeof n);
  if (n <= 0) return String();
  // Widened before doubling, since a count above 1073741823 would overflow 32 bits.
  CheckAvailable(AStream, Int64(n) * 2);
  String s(static_cast<size_t>(n), u'\0');
  AStream->ReadBuffer(s.data(), Int64(n) * 2);
  return s;
}

void TStreamHelper::WriteRawUTF8(TStream* AStream, const UTF8String& S) {
  Integer n = static_cast<Integer>(S.size());
  AStream->WriteBuffer(&n, sizeof n);
  if (n > 0) AStream->WriteBuffer(S.data(), n);
}

UTF8String TStreamHelper::ReadRawUTF8(TStream* AStream) {
  Integer n = 0;
  AStream->ReadBuffer(&n, sizeof n);
  if (n <= 0) return UTF8String();
  CheckAvailable(AStream, n);
  UTF8String s(static_cast<size_t>(n), '\0');
  AStream->ReadBuffer(s.data(), n);
  return s;
}

void TStreamHelper::WriteUTF8Text(TStream* AStream, const String& S) {
  WriteRawUTF8(AStream, ZOZTypeCast::StringToUTF8String(S));
}

String TStreamHelper::ReadUTF8Text(TStream* AStream) { return ZOZTypeCast::UTF8StringToString(ReadRawUTF8(AStream)); }
