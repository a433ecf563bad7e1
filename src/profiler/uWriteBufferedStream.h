// A write-only stream that gathers small writes in a buffer and hands them to its target
// in whole blocks, and the length-prefixed text forms of the profiler's records.
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

class PmWriteBufferedStreamError : public Exception {
  PM_EXCEPTION(PmWriteBufferedStreamError, Exception)
};
class PmWriteBufferedStreamReadError : public PmWriteBufferedStreamError {
  PM_EXCEPTION(PmWriteBufferedStreamReadError, PmWriteBufferedStreamError)
};
class PmWriteBufferedStreamSeekError : public PmWriteBufferedStreamError {
  PM_EXCEPTION(PmWriteBufferedStreamSeekError, PmWriteBufferedStreamError)
};
class PmWriteBufferedStreamSetSizeError : public PmWriteBufferedStreamError {
  PM_EXCEPTION(PmWriteBufferedStreamSetSizeError, PmWriteBufferedStreamError)
};

// Bytes reach the target in the order written: a write that does not fit fills the buffer
// up, the full buffer is handed over on the next write or Flush, and a write longer than the
// buffer goes to the target directly after a Flush. A target that takes a hand-over short
// raises EWriteError. Without a target the bytes are counted as written and dropped.
// Read, Seek (so also Position and Size) and SetSize raise "Function not supported".
class TNRLWriteBufferedStream : public TStream {
  PM_CLASS(TNRLWriteBufferedStream, TStream)
 public:
  static constexpr Integer kDefaultBufferSize = 10240;
  static constexpr Integer kNoTargetBufferSize = 4096;

  // Owns AStream.
  TNRLWriteBufferedStream(Integer ABufferSize, TStream* AStream);
  explicit TNRLWriteBufferedStream(TStream* AStream);
  TNRLWriteBufferedStream();
  // Flushes and frees the target; a failing last flush goes to the debugger output (flush
  // first to see the error).
  ~TNRLWriteBufferedStream() override;

  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 newSize) override;

  void Flush();
  // Drops the bytes not yet handed to the target.
  void Discard() { fBufferPosition = 0; }
  // Flush, then truncates the target.
  void Clear();
  // Flushes first, so the target holds every byte written.
  TStream* GetStream();
  // Flushes; frees the old target when owned (keeps it when it is the same one).
  void SetStream(TStream* AValue);
  Integer GetBufferSize() const { return fBufferSize; }
  void SetBufferSize(Integer AValue);

 private:
  Integer fBufferSize = 0;
  std::unique_ptr<Byte[]> fMemory;
  NativeInt fBufferPosition = 0;
  TStream* fStream = nullptr;
  bool fIAmStreamOwner = true;
};

// Texts as an Int32 count followed by the text: UTF-16 code units, or UTF-8 bytes. A count
// of 0 or less reads as the empty text; a count beyond the bytes left raises EReadError
// before anything is allocated.
class TStreamHelper {
 public:
  TStreamHelper() = delete;
  static void WriteUnicodeString(TStream* AStream, const String& S);
  static String ReadUnicodeString(TStream* AStream);
  static void WriteRawUTF8(TStream* AStream, const UTF8String& S);
  static UTF8String ReadRawUTF8(TStream* AStream);
  static void WriteUTF8Text(TStream* AStream, const String& S);
  static String ReadUTF8Text(TStream* AStream);
  // The bytes between the position and the end; raises EReadError when ACount is more.
  static void CheckAvailable(TStream* AStream, Int64 ACount);
};
