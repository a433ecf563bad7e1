/*
 * Turns SQL kept in one multi-dialect form into the text for a single server. The text is split
 * into lines; marker lines switch sections on and off and are dropped, and the lines of active
 * sections are rewritten for the server kind. The joined result then gets its collation macros and
 * national character types replaced. The server kind indexes several tables, so both entry points
 * that take it assert its range first.
 */
#include "backend/uDBFunc.h"

#include "runtime/iDBTypes.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

namespace {

const String kCRLF = u"\r\n";

String ReplaceAllText(const String& s, const String& from, const String& to) {
  return StringReplace(s, from, to, rfReplaceAll | rfIgnoreCase);
}

bool ContainsText(const String& s, const String& sub) { return UpperCase(s).find(UpperCase(sub)) != String::npos; }

// Splits at CR, LF and CR LF.
std::vector<String> SplitLines(const String& text) {
  // A line break at the very end adds no empty last line: "a", CR LF, CR LF, "b", CR LF gives "a",
  // "" and "b".
  std::vector<String> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    Char c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(text.substr(start, i - start));
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Strips spaces alone; a tab stays and keeps a marker from matching.
String TrimBlanks(const String& s) {
  size_t b = s.find_first_not_of(u' ');
  if (b == String::npos) return String();
  size_t e = s.find_last_not_of(u' ');
  return s.substr(b, e - b + 1);
}

// A character that can be part of a name (or qualify one) before "old." or "new.".
bool BelongsToName(Char c) {
  // Any character from 0x80 up counts as part of a name, so a word after an accented letter is not
  // taken for a start.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' ||
         c == u'#' || c == u'@' || c == u'.' || c == u':' || c >= 0x80;
}

// Writes ":" and the word in place of every occurrence (case ignored) that starts an
// identifier outside quoted text, so "Hold.x" and 'old.' stay as they are.
String PrefixIdentifierStarts(const String& line, const String& word) {
  const String upperLine = UpperCase(line), upperWord = UpperCase(word);
  String out;
  out.reserve(line.size() + 8);
  Char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    Char c = line[i];
    if (quote) {
      // A doubled quote inside a literal closes it and opens it again at once, so the state after
      // the pair is right.
      if (c == quote) quote = 0;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if ((i == 0 || !BelongsToName(line[i - 1])) && upperLine.compare(i, upperWord.size(), upperWord) == 0) {
      out += u':' + word;
      // Stops on the word's last character, since the loop's own step goes past it: "old.x" gives
      // ":old." and goes on at "x".
      i += word.size() - 1;
      continue;
    }
    out += c;
  }
  return out;
}

String RewriteForOracle(String line, bool setTerm) {
  if (!ContainsText(line, u":old.") && !ContainsText(line, u"gold.")) line = PrefixIdentifierStarts(line, u"old.");
  if (!ContainsText(line, u":new.") && !ContainsText(line, u"gnew.")) line = PrefixIdentifierStarts(line, u"new.");
  line = ReplaceAllText(line, u"exception ", String());
  // These comments carry syntax for Oracle: here they are opened into code, while the other
  // servers get them removed.
  line = ReplaceAllText(line, u"/*end if*/", u"end if;");
  line = ReplaceAllText(line, u"/*:*/", u":");
  // "execute procedure P(1)" becomes "begin", "  P(1);" and "end;" on three lines; the semicolon
  // is added just when the call has none.
  if (ContainsText(line, u"execute procedure ")) {
    line = ReplaceAllText(line, u"execute procedure ", String());
    line = TrimRight(u"begin" + kCRLF + u"  " + line);
    if (line.empty() || line.back() != u';') line += u';';
    line += kCRLF + u"end;";
    // The block has semicolons of its own, so the terminator is changed before it and set back to
    // ";" after it.
    if (setTerm) line = u"#SET TERM \\\\" + kCRLF + kCRLF + line + kCRLF + u"\\\\" + kCRLF + kCRLF + u"#SET TERM ;";
  }
  return line;
}

// The section flag a marker line sets for the server kind; false when the line is no marker.
bool SectionMark(const String& line, Byte serverKind, bool& flag) {
  // The marker must be alone on its line and in capitals. The flag is left as it was when nothing
  // matches, so a section lasts until the next marker.
  const String mark = TrimBlanks(line);
  struct TMark {
    const char16_t* Text;
    bool ForKind[3];  // Firebird, Oracle, SQL Server
  };
  static constexpr TMark kMarks[] = {{u"#ALL", {true, true, true}},
                                     {u"#IB", {true, false, false}},
                                     {u"#ORA", {false, true, false}},
                                     {u"#MS", {false, false, true}},
                                     {u"#ORAMS", {false, true, true}}};
  for (const TMark& m : kMarks) {
    if (mark == m.Text) {
      // For "#ORAMS" this gives false for kind 0 and true for 1 and 2. The caller's assertion
      // keeps the index within the three entries.
      flag = m.ForKind[serverKind];
      return true;
    }
  }
  return false;
}

}  // namespace

String AdaptSQLToDatabaseType(const String& AText, bool ASetTerm) {
  return AdaptSQLToDatabaseType(AText, ASetTerm, iDBTypes::DatabaseServerKind());
}

String AdaptSQLToDatabaseType(const String& AText, bool ASetTerm, Byte AServerKind) {
  PM_ASSERT(AServerKind <= iDBTypes::stMSSQL, u"Unknown database server kind (uDBFunc)");
  String result;
  // Lines before the first marker go to every server.
  bool inSection = true;
  for (const String& line : SplitLines(AText)) {
    if (SectionMark(line, AServerKind, inSection)) continue;
    if (line.empty() || !inSection) continue;
    String rewritten;
    if (AServerKind == iDBTypes::stOracle) {
      rewritten = RewriteForOracle(line, ASetTerm);
    } else {
      rewritten = ReplaceAllText(ReplaceAllText(line, u"/*end if*/", String()), u"/*:*/", String());
    }
    if (!result.empty()) result += kCRLF;
    result += rewritten;
  }
  result = ReplaceCollationMacros(result, AServerKind, CFxLocalization::Kind());
  // Indexed by server kind: "#NVARCHAR(20)" becomes VARCHAR(20) for 0, NVARCHAR2(20) for 1 and
  // NVARCHAR(20) for 2.
  static constexpr const char16_t* kNVarChar[] = {u"VARCHAR", u"NVARCHAR2", u"NVARCHAR"};
  static constexpr const char16_t* kNChar[] = {u"CHAR", u"NCHAR", u"NCHAR"};
  result = ReplaceAllText(result, u"#NVARCHAR", kNVarChar[AServerKind]);
  return ReplaceAllText(result, u"#NCHAR", kNChar[AServerKind]);
}

String ReplaceCollationMacros(const String& AText) {
  return ReplaceCollationMacros(AText, iDBTypes::DatabaseServerKind(), CFxLocalization::Kind());
}

String ReplaceCollationMacros(const String& AText, Byte AServerKind, CFxLocalization::TKind ALocalization) {
  using namespace iDBTypes;
  PM_ASSERT(AServerKind <= stMSSQL, u"Unknown database server kind (uDBFunc)");
  const String ansi =
      AServerKind == stOracle ? String(u"COLLATE USING_NLS_COMP") : CollateClause(cmAnsi, AServerKind, ALocalization);
  const String cs = CollateClause(cmUnicodeCS, AServerKind, ALocalization);
  const String ci = CollateClause(cmUnicodeCI, AServerKind, ALocalization);
  // Longest first: "#COLLATION" begins every other macro.
  String r = ReplaceAllText(AText, u"#COLLATION_ANSI_MS_ORA", AServerKind == stFirebird ? String() : ansi);
  r = ReplaceAllText(r, u"#COLLATION_MS_ORA", AServerKind == stFirebird ? String() : ci);
  r = ReplaceAllText(r, u"#COLLATION_IB_MS", AServerKind == stOracle ? String() : ci);
  // Were the plain macro replaced first, "#COLLATION_CS" would turn into the case-insensitive
  // clause followed by a stray "_CS".
  r = ReplaceAllText(r, u"#COLLATION_CS", cs);
  return ReplaceAllText(r, u"#COLLATION", ci);
}
