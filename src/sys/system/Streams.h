// Streams: the abstract stream and the memory streams. File, handle, string and
// compression streams build on these.
#pragma once

#include "sys/system/Object.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
  PM_CLASS(TStream, TObject)
 public:
  // Reads up to count bytes; returns how many were read.
  virtual Int64 Read(void* buffer, Int64 count) = 0;
  // Writes up to count bytes; returns how many were written.
  virtual Int64 Write(const void* buffer, Int64 count) = 0;
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

  // Read/write exactly count bytes or raise EReadError "Stream read error" /
  // EWriteError "Stream write error".
  void ReadBuffer(void* buffer, Int64 count);
  void WriteBuffer(const void* buffer, Int64 count);
  void ReadBuffer(TBytes& buffer, Int64 count);
  void WriteBuffer(const TBytes& buffer);

  Int64 GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(Int64 pos) { Seek(pos, soBeginning); }
  virtual Int64 GetSize();
  virtual void SetSize(Int64 newSize);

  // Copies count bytes from source (all of it from its start when count is 0);
  // returns the number copied.
  Int64 CopyFrom(TStream* source, Int64 count = 0);
};

class TCustomMemoryStream : public TStream {
  PM_CLASS(TCustomMemoryStream, TStream)
 public:
  Int64 Read(void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override { return fSize; }
  void* Memory() const { return fMemory; }
  void SaveToStream(TStream* stream);

 protected:
  void SetPointer(void* ptr, Int64 size) {
    fMemory = ptr;
    fSize = size;
  }
  void* fMemory = nullptr;
  Int64 fSize = 0;
  Int64 fPosition = 0;
};

// Grows in steps of 8 KiB, as the classic memory stream does.
class TMemoryStream : public TCustomMemoryStream {
  PM_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  Int64 Write(const void* buffer, Int64 count) override;
  void SetSize(Int64 newSize) override;
  void Clear();
  void LoadFromStream(TStream* stream);
  Int64 Capacity() const { return fCapacity; }
  void SetCapacity(Int64 newCapacity);

 protected:
  // Returns the capacity to allocate for a request; descendants may change the rule.
  virtual Int64 CalcCapacity(Int64 requested);

 private:
  Int64 fCapacity = 0;
};

// A memory stream made from a byte array; Bytes() copies its content.
class TBytesStream : public TMemoryStream {
  PM_CLASS(TBytesStream, TMemoryStream)
 public:
  TBytesStream() = default;
  explicit TBytesStream(const TBytes& bytes);
  TBytes Bytes() const;
};

// A stream over an operating-system file handle; it does not own the handle.
class THandleStream : public TStream {
  PM_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(intptr_t handle) : fHandle(handle) {}
  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 newSize) override;
  intptr_t Handle() const { return fHandle; }

 protected:
  intptr_t fHandle;
};

// A file stream that owns its handle. A mode that contains all bits of fmCreate creates
// or truncates the file (with fmExclusive: only a new file); any other mode opens an
// existing file. Failures raise EFCreateError "Cannot create file \"%s\". %s" or
// EFOpenError "Cannot open file \"%s\". %s".
class TFileStream : public THandleStream {
  PM_CLASS(TFileStream, THandleStream)
 public:
  TFileStream(const String& fileName, Word mode);
  TFileStream(const String& fileName, Word mode, Cardinal rights);
  ~TFileStream() override;
  const String& FileName() const { return fFileName; }

 protected:
  // For descendants that open the handle themselves.
  struct TAdoptHandle {};
  TFileStream(const String& fileName, intptr_t handle, TAdoptHandle) : THandleStream(handle), fFileName(fileName) {}

 private:
  String fFileName;
};

[[noreturn]] void RaiseFileCreateError(const String& fileName, int osError);
[[noreturn]] void RaiseFileOpenError(const String& fileName, int osError);
