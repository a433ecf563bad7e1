// Compression streams over zlib: a write-only stream that deflates into a destination
// and a read-only stream that inflates from a source.
#pragma once

#include <memory>

#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

PM_DECLARE_EXCEPTION(EZLibError, EStreamError, u"")
PM_DECLARE_EXCEPTION(EZCompressionError, EZLibError, u"")
PM_DECLARE_EXCEPTION(EZDecompressionError, EZLibError, u"")

// zlib's levels: 0 none, 1 fastest, -1 default, 9 best.
class TZCompressionStream : public TStream {
  PM_CLASS(TZCompressionStream, TStream)
 public:
  // windowBits as zlib takes them: 15 for zlib's own format, -15 raw, 31 gzip.
  TZCompressionStream(TStream* dest, int level, int windowBits = 15);
  ~TZCompressionStream() override;
  Int64 Read(void* buffer, Int64 count) override;  // raises: write-only
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;  // only the position can be asked
  // Finishes the compressed data; further writes raise. Freeing the stream finishes too.
  void Finish();

 protected:
  void BeforeDestruction() override;

 private:
  struct TState;
  void Deflate(int flush);
  TStream* fDest;
  std::unique_ptr<TState> fState;
  Int64 fTotalIn = 0;
  bool fFinished = false;
};

class TZDecompressionStream : public TStream {
  PM_CLASS(TZDecompressionStream, TStream)
 public:
  TZDecompressionStream(TStream* source, int windowBits = 15);
  ~TZDecompressionStream() override;
  // Reads inflated bytes; a truncated or corrupt source raises EZDecompressionError.
  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;  // raises: read-only
  // Offset -1 from the current position answers 0; forward seeks read and discard;
  // seeking back from the beginning restarts inflation; offset 0 from the end reads
  // everything; anything else raises "Invalid ZStream operation!".
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;

 private:
  struct TState;
  void Restart();
  void Skip(Int64 count);
  TStream* fSource;
  Int64 fSourceStart;
  std::unique_ptr<TState> fState;
  Int64 fPosition = 0;
  bool fEnded = false;
};
