// Encodings of the platform: single-byte pages with a character table (the Czech DOS
// page 895 among them), the encoding factory and conversions, the national encoding
// (code page 1250), text normalisations and the national localization of the build.
#pragma once

#include "sys/system/Encoding.h"

class TStream;

PM_DECLARE_EXCEPTION(ENRLEncoding, Exception, u"")

// A single-byte page: bytes below 128 are ASCII, the upper half comes from a table.
class TPmCustomEncoding : public TEncoding {
  PM_CLASS(TPmCustomEncoding, TEncoding)
 public:
  Integer GetMaxByteCount(Integer charCount) const override { return charCount; }
  Integer GetMaxCharCount(Integer byteCount) const override { return byteCount; }
  TBytes GetPreamble() const override { return {}; }
  bool IsSingleByte() const override { return true; }

 protected:
  TBytes DoGetBytes(std::u16string_view s) const override;
  String DoGetString(const Byte* bytes, size_t count) const override;
  // Fills the 128 characters of bytes 80..FF.
  virtual void GetTable(Char (&table)[128]) const = 0;
  // The byte for a character the table lacks; by default its low 8 bits.
  virtual Byte ReplaceUnmapped(Char c) const { return static_cast<Byte>(c & 0xFF); }
};

class TPmEncodingCP895 : public TPmCustomEncoding {
  PM_CLASS(TPmEncodingCP895, TPmCustomEncoding)
 public:
  Integer CodePage() const override { return 895; }
  String EncodingName() const override { return u"895   (Kamenicky)"; }
  TEncoding* Clone() const override;

 protected:
  void GetTable(Char (&table)[128]) const override;
};

class ZOZEncoding {
 public:
  ZOZEncoding() = delete;
  // Set to 1250 when the unit starts.
  static Integer NationalCodePage;

  // New encodings the caller frees; failures raise ENRLEncoding.
  static TEncoding* NewEncoding(Integer codePage);
  static TEncoding* NewEncoding(const String& encodingName);
  static TEncoding* NewEncodingByName(const String& encodingName) { return NewEncoding(encodingName); }

  static TBytes Convert(const TBytes& bytes, const TEncoding* source, const TEncoding* destination);
  static TBytes Convert(const TBytes& bytes, Integer sourceCodePage, Integer destinationCodePage);
  static TBytes Convert(const String& s, Integer destinationCodePage);
  static TBytes Convert(const String& s, const TEncoding* encoding);

  // Writes the page's byte-order mark to an empty stream at position 0.
  static void WritePreamble(TStream* stream, Integer codePage);
  // The code page of console programs' output: UTF-8 (65001) on this system.
  static Integer ConsoleCodePage();
  static String RemoveDiacritics(const String& s);
  // Composes the text and passes it through the national encoding.
  static String CorrectToAnsiCharacters(const String& s);
  // Shared; never freed by users.
  static TEncoding* NationalEncoding();
  static TEncoding* ASCII() { return TEncoding::ASCII(); }
};

class CFxLocalization {
 public:
  CFxLocalization() = delete;
  enum TKind { lkCzech, lkSlovak, lkSwitzer };
  using TKindSet = unsigned;  // bit (1 << kind)
  static TKind Kind() { return lkCzech; }
  static String CountryCode();
  static String CountryCode(TKind kind);
  static String UnknownLocalizationText();
  static Integer CodePage() { return 1250; }
};

void InitializeZOZEncoding();
void FinalizeZOZEncoding();
