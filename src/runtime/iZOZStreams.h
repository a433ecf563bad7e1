// Stream helpers, zlib compression of streams and the platform memory stream.
#pragma once

#include "sys/system/Streams.h"
#include "sys/system/Types.h"
#include "sys/system/ZLib.h"

class ZOZStream {
 public:
  ZOZStream() = delete;
  // True when the stream starts with a UTF-16 byte-order mark; the position is restored.
  static bool ContainsUTF16(TStream* aStream, bool& aLittleEndian);
  static bool ContainsUTF16(TStream* aStream);
  // Re-encodes the whole stream from one code page to another.
  static void ConvertEncoding(TStream* aStream, Integer aSourceCP, Integer aDestinationCP);
  // Copies aCount bytes (everything up to the end when aCount <= 0) through a buffer
  // that starts at 256 bytes and grows by 4 up to 64 KiB; returns the bytes copied.
  static Int64 Copy(TStream* aSource, TStream* aDestination, Int64 aCount);
  // Same size and bytes, compared from position 0 in blocks; positions are not restored.
  static bool Equal(TStream* aStream1, TStream* aStream2, Integer aBlockSize);
  static void WriteBytes(TStream* aStream, const TBytes& aBytes);
  static void WriteString(TStream* aStream, const String& aText, Integer aCodePage);
  // aCount bytes from aPosition (position restored). With aReadBuffer a short read raises
  // EReadError, without it the array is cut; a negative count raises ERangeError.
  static TBytes ReadBytes(TStream* aStream, Int64 aPosition, Integer aCount, bool aReadBuffer);
  static TBytes ReadBytes(TStream* aStream);
  static String ReadString(TStream* aStream, Integer aCodePage);

  // Text in a code page without byte-order mark, and back (encodings of ZOZEncoding;
  // an unknown page raises ENRLEncoding).
  static TBytes EncodeText(const String& text, Integer codePage);
  static String DecodeText(const TBytes& bytes, Integer codePage);
};

class NRLZLib {
 public:
  NRLZLib() = delete;
  enum TNRLZCompressionLevel { zcNone = 0, zcFastest = 1, zcDefault = 2, zcMax = 3 };
  // Below 0 gives zcNone, above 3 gives zcFastest.
  static TNRLZCompressionLevel ConvertZCompressionLevel(Integer aCompressionLevel);
};

class TNRLCustomZCompressionStream : public TZCompressionStream {
  PM_CLASS(TNRLCustomZCompressionStream, TZCompressionStream)
 public:
  TNRLCustomZCompressionStream(TStream* aDest, NRLZLib::TNRLZCompressionLevel aCompressionLevel,
                               Integer aWindowBits = 15);
  static int ZLibLevel(NRLZLib::TNRLZCompressionLevel level);
};

class TNRLZCompressionStream : public TNRLCustomZCompressionStream {
  PM_CLASS(TNRLZCompressionStream, TNRLCustomZCompressionStream)
 public:
  using TNRLCustomZCompressionStream::TNRLCustomZCompressionStream;
};

class TNRLCustomZDecompressionStream : public TZDecompressionStream {
  PM_CLASS(TNRLCustomZDecompressionStream, TZDecompressionStream)
 public:
  explicit TNRLCustomZDecompressionStream(TStream* aSource, Integer aWindowBits = 15)
      : TZDecompressionStream(aSource, aWindowBits) {}
};

class TNRLZDecompressionStream : public TNRLCustomZDecompressionStream {
  PM_CLASS(TNRLZDecompressionStream, TNRLCustomZDecompressionStream)
 public:
  using TNRLCustomZDecompressionStream::TNRLCustomZDecompressionStream;
};

// zlib's own format (2-byte header, Adler-32 trailer, window bits 15).
class NRLZLibFunc {
 public:
  NRLZLibFunc() = delete;
  // Returns the uncompressed bytes taken from the source; the compressed data are complete
  // in the destination on return.
  static Int64 Compress(TStream* aSource, TStream* aDestination, Int64 aCount, Integer aCompressionLevel);
  // Returns the decompressed bytes written; corrupt or truncated input raises
  // EZDecompressionError.
  static Int64 Decompress(TStream* aSource, TStream* aDestination, Int64 aCount);
};

class TNRLCustomMemoryStream : public TCustomMemoryStream {
  PM_CLASS(TNRLCustomMemoryStream, TCustomMemoryStream)
};

// The platform memory stream: at most 2,147,483,647 bytes (a write or size beyond that
// raises EStreamError), capacity in steps of 8 KiB by the Realloc policy.
class TNRLMemoryStream : public TNRLCustomMemoryStream {
  PM_CLASS(TNRLMemoryStream, TNRLCustomMemoryStream)
 public:
  TNRLMemoryStream() = default;
  explicit TNRLMemoryStream(const TBytes& aBytes);
  ~TNRLMemoryStream() override;
  Int64 Write(const void* buffer, Int64 count) override;
  void SetSize(Int64 newSize) override;
  void Clear();
  void SaveToFile(const String& fileName);
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const String& fileName);
  TBytes ToBytes() const;
  Integer Capacity() const { return fCapacity; }
  static TBytes LoadFileToBytes(const String& aFileName);
  static void SaveBytesToFile(const String& aFileName, const TBytes& aBytes);

 protected:
  // Capacity policy: a wanted capacity above 0 that differs from the size is rounded up
  // to 8 KiB, one equal to the size is kept exact, 0 frees the block.
  virtual void Realloc(Int64 newCapacity);

 private:
  Integer fCapacity = 0;
};
