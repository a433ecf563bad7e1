// INI files held in memory: the whole file is read when the object is made.
//
// Section and key names match without regard to case. A file without a byte-order
// mark is read in the system's 8-bit code page. Lines are "[section]" headers and
// "key=value" lines (white space around the name and the value is dropped); empty
// lines, comment lines (";" or "#") and lines without "=" are skipped. A section
// written twice is one section; of a key written twice in a section the first wins.
#pragma once

#include <cstdint>
#include <vector>

#include "sys/system/Exceptions.h"

class TStrings;
class TEncoding;

class TCustomIniFile : public TObject {
  PM_CLASS(TCustomIniFile, TObject)
 public:
  explicit TCustomIniFile(const String& fileName) : fFileName(fileName) {}
  const String& FileName() const { return fFileName; }

  // The value of the key, def when the key is missing (an empty value is "").
  virtual String ReadString(const String& section, const String& ident, const String& def) const = 0;
  // Decimal, or hexadecimal after "0x" or "$"; def when missing or not a number.
  virtual Integer ReadInteger(const String& section, const String& ident, Integer def) const;
  // Read as an integer: 0 is false, any other number true; def otherwise.
  virtual bool ReadBool(const String& section, const String& ident, bool def) const;
  // The key names of the section, in file order (cleared first).
  virtual void ReadSection(const String& section, TStrings* strings) const = 0;
  // The section names, in file order (cleared first).
  virtual void ReadSections(TStrings* strings) const = 0;
  virtual bool SectionExists(const String& section) const = 0;
  virtual bool ValueExists(const String& section, const String& ident) const = 0;

 private:
  String fFileName;
};

class TMemIniFile : public TCustomIniFile {
  PM_CLASS(TMemIniFile, TCustomIniFile)
 public:
  // Reads the file now; a missing file gives an empty INI. A file that exists but
  // cannot be read raises EFOpenError. The encoding, when given, is used for a file
  // without a byte-order mark.
  explicit TMemIniFile(const String& fileName, TEncoding* encoding = nullptr);

  // The largest configuration file read: a few MiB hold any real one many times over.
  static constexpr size_t MaxConfigurationSize = 4 * 1024 * 1024;
  struct TBoundedRead {
    size_t Limit = MaxConfigurationSize;
  };
  // Reads the file now only when it is a regular file of at most the limit's bytes, opened
  // without blocking: a FIFO, a device or a link to one never stalls or floods the caller.
  // Anything else of that name but a folder is reported to the debugger output and gives an
  // empty INI, as a missing file does; a folder or a file that cannot be opened raises
  // EFOpenError.
  TMemIniFile(const String& fileName, TBoundedRead read, TEncoding* encoding = nullptr);

  String ReadString(const String& section, const String& ident, const String& def) const override;
  void ReadSection(const String& section, TStrings* strings) const override;
  void ReadSections(TStrings* strings) const override;
  bool SectionExists(const String& section) const override;
  bool ValueExists(const String& section, const String& ident) const override;

  // Replaces the content by the INI text of the given bytes (byte-order mark or the
  // encoding of the file) or lines.
  void LoadFromBytes(const TBytes& bytes);
  void SetStrings(const TStrings* lines);

 private:
  // The text is kept whole and the names and values are spans of it, with two open tables for
  // the look-ups: the parse costs a small multiple of the file, however it is laid out.
  struct TSection {
    uint32_t NameStart, NameLength;
    uint32_t First, Last;  // its entries, chained in file order; kNone when none
    uint32_t Hash;         // of the upper-cased name
  };
  struct TEntry {
    uint32_t KeyStart, KeyLength, ValueStart, ValueLength;
    uint32_t Next;  // the section's next entry
    uint32_t Section;
  };
  static constexpr uint32_t kNone = UINT32_MAX;
  String Span(uint32_t start, uint32_t length) const { return fText.substr(start, length); }
  uint32_t FindSection(const String& upperName, uint32_t hash) const;
  uint32_t FindEntry(uint32_t section, const String& upperKey, uint32_t hash) const;
  uint32_t FindSection(const String& section) const;
  String Decode(const TBytes& bytes) const;
  void Parse(String text);

  TEncoding* fEncoding;
  String fText;
  std::vector<TSection> fSections;
  std::vector<TEntry> fEntries;
  std::vector<uint32_t> fSectionSlots;  // section index + 1; 0 for a free slot
  std::vector<uint32_t> fEntrySlots;    // entry index + 1
};
