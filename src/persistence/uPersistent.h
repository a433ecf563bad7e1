// The persistent object stream: the tagged value layer (TPmWriter, TPmReader), the
// registry of persistent classes by id, the streamable base TPmPersistent and the
// memory stream that carries objects to and from byte-array variants and files.
#pragma once

#include <vector>

#include "sys/system/Streams.h"
#include "sys/system/Variant.h"

// One-byte tags in front of every value.
enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// The 80-bit extended float: bytes 0-7 the significand with its explicit leading bit,
// bytes 8-9 the sign and the exponent biased by 16383.
void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

class TPmPersistent;

constexpr Integer PmFilerBufferSize = 4096;

class TPmWriter : public TObject {
  PM_CLASS(TPmWriter, TObject)
 public:
  // The stream is not owned.
  TPmWriter(TStream* stream, Integer bufSize);
  // Best effort: hands what is left in the buffer to the stream, swallowing a failure
  // (callers that must know call FlushBuffer first).
  ~TPmWriter() override;

  // Writes the object record of obj: its class id, then its WriteData.
  virtual void WriteObject(TPmPersistent* obj);

  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteValue(TValueType value);
  void WriteInteger(Integer value);
  void WriteInteger(Int64 value);
  void WriteBoolean(bool value);
  void WriteString(const String& value);
  void WriteFloat(double value);
  void WriteDate(TDateTime value);
  // Raw bytes, without a tag.
  void Write(const void* buffer, Int64 count);
  void FlushBuffer();

 private:
  void WriteByte(uint8_t b) {
    if (fBufPos == fBuffer.size()) FlushBuffer();
    fBuffer[fBufPos++] = b;
  }
  TStream* fStream;
  std::vector<uint8_t> fBuffer;
  size_t fBufPos = 0;
};

class TPmReader : public TObject {
  PM_CLASS(TPmReader, TObject)
 public:
  TPmReader(TStream* stream, Integer bufSize);
  // Moves the stream back by what was buffered but not consumed.
  ~TPmReader() override;

  // Reads one object record with the objects nested in it, then runs Loaded on every
  // object read, in read order. With null a new object is created.
  virtual TPmPersistent* ReadRootObject(TPmPersistent* obj);
  // Reads one object record; a given obj must be exactly of the class registered under
  // the id read.
  virtual TPmPersistent* ReadObject(TPmPersistent* obj);

  bool Perform64IO() const { return fPerform64IO; }

  // The class of the object record that follows, without reading it; the errors are
  // those of ReadObject.
  TClass NextClass();

  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList() { return NextValue() == vaNull; }
  void CheckValue(TValueType value);
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  Integer ReadInteger();
  Int64 ReadInt64();
  bool ReadBoolean();
  String ReadString();
  // The same into an existing text, whose room is used again.
  void ReadString(String& into);
  double ReadFloat();
  TDateTime ReadDate();
  // Raw bytes, without a tag.
  void Read(void* buffer, Int64 count);
  // count raw bytes; raises "Stream read error" before allocating when the stream
  // holds fewer.
  TBytes ReadBytes(Int64 count);
  // What is left to read: the buffered bytes and the rest of the stream.
  Int64 BytesLeft() const;

  // Objects nest no deeper than this, nor deeper than the calling thread's stack allows;
  // deeper data is refused as invalid.
  static constexpr Integer MaxNesting = 1000;

 private:
  uint8_t ReadByte() {
    if (fBufPos == fBufEnd) FillBuffer();
    return fBuffer[fBufPos++];
  }
  void StepBack() { --fBufPos; }
  void FillBuffer();
  // Raises "Stream read error" unless count more bytes can be read.
  void EnsureAvailable(Int64 count);
  // At least count bytes in the buffer unless the stream ends first; false then.
  bool Buffer(size_t count);
  // The registered class, those found kept by id: a tree's members repeat a few classes.
  TClass ClassOf(Integer id);
  std::string ReadRaw(Int64 count);
  String ReadAnsiString(Int64 count);

  TStream* fStream;
  std::vector<uint8_t> fBuffer;
  size_t fBufPos = 0;
  size_t fBufEnd = 0;
  // The objects read, in read order (not owned), in a chain of small blocks: the large
  // blocks of a growing vector would make the heap merge every block freed just before,
  // as reloading a tree frees the old one.
  struct TLoadedBlock;
  void PushLoaded(TPmPersistent* obj);
  TLoadedBlock* AddLoadedBlock();
  void TruncateLoaded(size_t count);
  static void FreeLoaded(TLoadedBlock* block);
  TLoadedBlock* fLoadedHead = nullptr;
  TLoadedBlock* fLoadedTail = nullptr;
  size_t fLoadedCount = 0;
  struct TClassSlot {
    Integer Id = 0;
    TClass Cls = nullptr;
  };
  TClassSlot fClasses[8];
  bool fPerform64IO = false;
  Integer fDepth = 0;
};

// The reader's errors.
[[noreturn]] void RaiseInvalidPropertyValue();  // EReadError "Invalid property value"
[[noreturn]] void RaiseStreamReadError();       // EReadError "Stream read error"

class TPmPersistent : public TObject {
  PM_CLASS(TPmPersistent, TObject)
 public:
  TPmPersistent() = default;

  virtual void Clear() {}
  // Copies another object's content; the base raises PmError 1752.
  virtual void Assign(TPmPersistent* source);
  virtual void ReadData(TPmReader* reader) { (void)reader; }
  virtual void WriteData(TPmWriter* writer) { (void)writer; }
  // Runs after the whole root object has been read.
  virtual void Loaded() { fState &= static_cast<uint8_t>(~Loading); }

  static constexpr uint8_t Loading = 1;  // the one member of the state set
  uint8_t State() const { return fState; }

  // Reads this object from the stream's position when at least two bytes remain there;
  // otherwise does nothing.
  void LoadFromStream(TStream* stream);
  // Writes this object at the stream's position; the stream is not emptied first.
  void SaveToStream(TStream* stream);
  void LoadFromBytes(const TBytes& bytes);
  TBytes SaveToBytes();
  void LoadFromVariant(const Variant& value);
  Variant SaveToVariant();

 protected:
  friend class TPmReader;
  uint8_t fState = 0;
};

using TPmPersistentClass = TClass;

void RegisterPersistentClass(Integer id, TPmPersistentClass cls);
// The class registered first under id; PmError 1750 when there is none.
TPmPersistentClass FindPersistentClass(Integer id);
// The id registered first for exactly cls; PmError 1750 when there is none.
Integer GetPersistentClassID(TPmPersistentClass cls);

// A memory stream that carries one object to and from byte-array variants and files.
class TPmVariantStream : public TMemoryStream {
  PM_CLASS(TPmVariantStream, TMemoryStream)
 public:
  TPmVariantStream() = default;
  // Takes the bytes of a byte-array variant (none when it holds no array); position 0.
  Int64 ReadFromVariant(const Variant& value);
  // Puts the whole content into value as a byte array (clears it when empty); position 0.
  void WriteToVariant(Variant& value);
  virtual TPmPersistent* ReadObject(TPmPersistent* obj);
  virtual void WriteObject(TPmPersistent* obj);
  void Clear() { SetSize(0); }
  // Copies the whole source, from its start, at this stream's position.
  void LoadFromStream(TStream* stream);
  // Copies the whole of this stream, from its start, at the target's position.
  virtual void SaveToStream(TStream* stream);
  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName);
};

// The persistence unit's resource texts.
extern const char16_t* const SPmPersistentClassNotRegistered;  // 1750
extern const char16_t* const SPmWrongDataStream;               // 1751
extern const char16_t* const SPmAssignNotImplemented;          // 1752

void InitializePersistent();
void FinalizePersistent();
