// The script tokenizer: reads one token at a time from the current position, which the
// grammar interpreter saves and restores freely while it tries alternatives. Its lexical
// settings come from the language grammar. No read raises: a read that does not match
// returns '' (or false) and leaves the position where it was.
#pragma once

#include <bitset>
#include <memory>
#include <vector>

#include "sys/system/Object.h"
#include "sys/system/StringList.h"
#include "sys/system/Types.h"
#include "sys/vcl/win/WinTypes.h"

class TscParser : public TObject {
  PM_CLASS(TscParser, TObject)
 public:
  using TCharset = std::bitset<256>;

  TscParser();
  ~TscParser() override;

  // Restores the lexical defaults; the text, position, line table, CaseSensitive,
  // CommentLine2 and UseY stay.
  void Clear();
  // The identifier characters := the codes of s's characters, each modulo 256.
  void ConstructCharset(const String& s);
  bool IsKeyWord(const String& s) const;

  void SkipSpaces();
  bool GetEOL();
  String GetIdent();
  String GetWord();
  String GetChar();
  // The parts' values between single quotes, whatever the grammar's quote.
  String GetString();
  // A hexadecimal prefix other than "$" comes back as "$".
  String GetNumber();
  // The text up to the bracket that closes one the caller has read; the position stays on it.
  String GetFRString();
  // "line:column" of the position, both 1-based.
  String GetXYPosition() const;
  // The position of column x on line y, -1 when there is no such line.
  Integer GetPlainPosition(TPoint p) const;

  const String& Text() const { return FText; }  // with the end mark #0
  void SetText(const String& value);
  Integer Position() const { return FPosition; }
  void SetPosition(Integer value) { FPosition = FLastPosition = value; }
  Integer Size() const { return FSize; }

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool v) { FCaseSensitive = v; }
  const String& CommentBlock1() const { return FCommentBlock1; }
  void SetCommentBlock1(const String& v);
  const String& CommentBlock2() const { return FCommentBlock2; }
  void SetCommentBlock2(const String& v);
  const String& CommentLine1() const { return FCommentLine1; }
  void SetCommentLine1(const String& v) { FCommentLine1 = v; }
  const String& CommentLine2() const { return FCommentLine2; }
  void SetCommentLine2(const String& v) { FCommentLine2 = v; }
  const String& HexSequence() const { return FHexSequence; }
  void SetHexSequence(const String& v) { FHexSequence = v; }
  const TCharset& IdentifierCharset() const { return FIdentifierCharset; }
  void SetIdentifierCharset(const TCharset& v) { FIdentifierCharset = v; }
  TStringList* Keywords() const { return FKeywords.get(); }
  const String& SkiPChar() const { return FSkiPChar; }
  void SetSkiPChar(const String& v) { FSkiPChar = v; }
  bool SkipEOL() const { return FSkipEOL; }
  void SetSkipEOL(bool v) { FSkipEOL = v; }
  bool SkipSpace() const { return FSkipSpace; }
  void SetSkipSpace(bool v) { FSkipSpace = v; }
  const String& StringQuotes() const { return FStringQuotes; }
  void SetStringQuotes(const String& v) { FStringQuotes = v; }
  bool SpecStrChar() const { return FSpecStrChar; }
  void SetSpecStrChar(bool v) { FSpecStrChar = v; }
  bool UseY() const { return FUseY; }
  void SetUseY(bool v) { FUseY = v; }

 private:
  // The character at a 1-based position; the end mark outside the text.
  Char Ch(Integer pos) const { return pos >= 1 && pos <= FSize ? FText[static_cast<size_t>(pos - 1)] : Char(0); }
  bool StartsAt(const String& s, Integer pos) const;
  bool IsWhite(Char c) const { return c <= 32 && (FSkipEOL || c != 13); }
  bool IsIdentStart(Char c) const;
  bool IsIdentPart(Char c) const;
  bool ReadInteger(Integer& pos, uint32_t* value) const;
  String Token(Integer from) const;

  String FText;
  Integer FSize = 0;
  Integer FPosition = 1;
  Integer FLastPosition = 1;
  std::vector<Integer> FYList{0};
  bool FUseY = true;
  TCharset FIdentifierCharset;
  std::unique_ptr<TStringList> FKeywords;
  bool FCaseSensitive = false;
  String FCommentLine1, FCommentLine2;
  String FCommentBlock1, FCommentBlock2;
  String FCommentBlock11, FCommentBlock12, FCommentBlock21, FCommentBlock22;
  String FHexSequence;
  String FStringQuotes;
  bool FSpecStrChar = false;
  String FSkiPChar;
  bool FSkipEOL = true;
  bool FSkipSpace = true;
};
