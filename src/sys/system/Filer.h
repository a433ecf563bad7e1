// Component streaming, as far as objects that store properties of their own need it: a
// property list of named values, each value behind the one-byte tag that the persistent
// object stream uses for it too.
#pragma once

#include <functional>

#include "sys/system/Streams.h"

class TReader;
class TWriter;
class TStrings;

// The tags used here; their values are those of the persistent stream's tags.
enum class TFilerValue : uint8_t { Null = 0, List = 1, String = 6, LString = 12, WString = 18, UTF8String = 20 };

using TReaderProc = std::function<void(TReader*)>;
using TWriterProc = std::function<void(TWriter*)>;

class TFiler : public TObject {
  PM_CLASS(TFiler, TObject)
 public:
  // The stream is not owned.
  explicit TFiler(TStream* AStream) : fStream(AStream) {}
  // A property that the object stores itself. The writer writes it (its name, then
  // AWriteData) when AHasData; the reader runs AReadData when the name read is this one.
  virtual void DefineProperty(const String& AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                              bool AHasData) = 0;

 protected:
  TStream* fStream;
};

// What an object declares to a filer: its DefineProperties.
using TDefineProperties = std::function<void(TFiler*)>;

class TWriter : public TFiler {
  PM_CLASS(TWriter, TFiler)
 public:
  using TFiler::TFiler;
  void WriteListBegin() { WriteValue(TFilerValue::List); }
  void WriteListEnd() { WriteValue(TFilerValue::Null); }
  void WriteString(const String& AValue);
  // The properties that ADefine declares, closed by the end-of-list tag.
  void WriteProperties(const TDefineProperties& ADefine);
  void DefineProperty(const String& AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                      bool AHasData) override;

 private:
  void WriteValue(TFilerValue AValue);
};

// Every malformed or truncated input raises EReadError.
class TReader : public TFiler {
  PM_CLASS(TReader, TFiler)
 public:
  using TFiler::TFiler;
  void ReadListBegin() { CheckValue(TFilerValue::List); }
  bool EndOfList() { return NextValue() == static_cast<uint8_t>(TFilerValue::Null); }
  void ReadListEnd() { CheckValue(TFilerValue::Null); }
  String ReadString();
  // Reads a property list written by WriteProperties; a name that ADefine does not declare
  // raises "Property %s does not exist".
  void ReadProperties(const TDefineProperties& ADefine);
  void DefineProperty(const String& AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                      bool AHasData) override;

 private:
  uint8_t ReadByte();
  uint8_t NextValue();
  void CheckValue(TFilerValue AValue);
  Int64 ReadLength();
  String fPropName;
  bool fPropFound = false;
};

// The lines of a string list as the property "Strings" (stored when there are any).
void DefineStringsProperty(TFiler* AFiler, TStrings* AStrings);
