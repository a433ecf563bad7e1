// The style file reader and the name tables of elements, style colours and font colours.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "sys/system/Strings.h"
#include "sys/vcl/style/Themes.h"

// Each fault found in a style file is thrown as this class from TReader::Fail, with the source
// name and, where one is known, the line number.
PM_CLASS_IMPL(ECustomStyleException)
PM_CLASS_IMPL(EStyleEngineException)

namespace {

// 1 << 20 is 1,048,576 bytes. A text of exactly that size is still read; the message in Read
// states the same limit in words and has to change with it.
constexpr size_t kMaxStyleFileSize = 1 << 20;
// The largest value three digits can give, and three digits is the longest text Number takes, so
// the two limits belong together.
constexpr Integer kMaxNumber = 999;

// A position in this table is used as the TThemedElement value, both in FromName and in the keys
// of Elements, so the names must stay in the order of the enumerators.
const char* const kElementNames[] = {
#define PM_TE_NAME(n) #n,
    PM_THEMED_ELEMENTS(PM_TE_NAME)
#undef PM_TE_NAME
};
// The index found here goes straight into TStyleSheet::StyleColors; the font table below does the
// same for FontColors.
const char* const kStyleColorNames[] = {
#define PM_SC_NAME(n) #n,
    PM_STYLE_COLORS(PM_SC_NAME)
#undef PM_SC_NAME
};
const char* const kStyleFontNames[] = {
#define PM_SF_NAME(n) #n,
    PM_STYLE_FONTS(PM_SF_NAME)
#undef PM_SF_NAME
};

// Compares byte by byte without regard to ASCII case. The casts matter because std::tolower is
// undefined for negative values, which UTF-8 bytes become where char is signed.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// N comes from the array itself, so the search covers the whole table. The first match wins and -1
// means the name is unknown; callers test for it before using the index.
template <size_t N>
Integer IndexOfName(const char* const (&names)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (SameAscii(names[i], name)) return static_cast<Integer>(i);
  return -1;
}

// Makes a name comparable with the ASCII tables. Each unit above 127 becomes one placeholder byte
// instead of being dropped, so a name with a stray letter cannot shrink into a valid one.
std::string Narrow(const String& s) {
  std::string out;
  for (Char c : s) out += c < 128 ? static_cast<char>(c) : '\x01';  // never matches a name
  return out;
}

// Returns a view into the caller's text without copying, so the text must outlive the result. A
// string of blanks gives an empty view.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Outside text quoted in a message: printable ASCII only, and not too long.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  // The limit counts bytes, not characters: a two-byte UTF-8 letter shows as two question marks,
  // and anything past byte 40 is replaced by the dots.
  for (size_t i = 0; i < s.size() && i < 40; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  if (s.size() > 40) out += "...";
  return out + "\"";
}

// Reads the text in one pass: Read cuts it into lines, Header sets the current section, and Line
// hands each name = value pair to that section's parser, which writes to fOut. A failure throws
// midway and leaves fOut partly filled.
class TReader {
 public:
  TReader(const String& source, TStyleSheet& out) : fSource(source), fOut(out) {}

  void Read(std::string_view text) {
    if (text.size() > kMaxStyleFileSize) Fail(0, "larger than 1 MiB");
    if (text.find('\0') != std::string_view::npos) Fail(0, "not a text file");
    // The UTF-8 byte order mark has to go, or the first line would not start with '[' and the
    // [style] header would be missed.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Integer line = 0;
    while (!text.empty() || line == 0) {
      size_t eol = text.find('\n');
      std::string_view raw = text.substr(0, eol);
      text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
      ++line;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      Line(line, TrimView(raw));
      // A newline at the very end adds no further line: "[style]\nname = A\n[end]\n" counts as
      // three.
      if (text.empty()) break;
    }
    // The closing [end] is required so that a file cut off between two lines is not taken for a
    // complete, shorter style.
    if (fSection != kEnd) Fail(line, "the file ends before [end] (truncated)");
    if (fOut.Name.empty()) Fail(fNameLine, "the style has no name");
  }

 private:
  // The values also serve as bit positions in fSections and as the first half of the keys in
  // fSeen.
  enum Section { kNone, kStyle, kSysColors, kStyleColors, kFontColors, kElements, kEnd };

  // Never returns, which lets callers use an index or a digit right after the check and lets Color
  // end without a return value.
  [[noreturn]] void Fail(Integer line, const std::string& what) const {
    String msg = u"Style file \"" + fSource + u"\"";
    if (line > 0) msg += u", line " + IntToStr(line);
    throw ECustomStyleException(msg + u": " + UTF8ToString(what));
  }

  void Line(Integer line, std::string_view s) {
    // Tested before the section, so blank lines and ; comments may also stand before [style] and
    // after [end].
    if (s.empty() || s.front() == ';') return;
    if (fSection == kEnd) Fail(line, "text after [end]");
    if (s.front() == '[') return Header(line, s);
    if (fSection == kNone) Fail(line, "the file must begin with [style]");
    // Only the first equals sign splits the line: "name = A=B" gives the value "A=B".
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) Fail(line, "expected name = value, found " + Quote(s));
    std::string_view key = TrimView(s.substr(0, eq)), value = TrimView(s.substr(eq + 1));
    if (key.empty()) Fail(line, "a value without a name");
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The section is part of the key, so one name may appear in two sections, while "Name" and
    // "name" in the same section collide.
    if (!fSeen.insert({fSection, lower}).second) Fail(line, Quote(key) + " is given twice");
    switch (fSection) {
      case kStyle:
        return StyleKey(line, key, value);
      case kSysColors:
        return SysColor(line, key, value);
      case kStyleColors: {
        Integer i = IndexOfName(kStyleColorNames, key);
        if (i < 0) Fail(line, "unknown style colour " + Quote(key));
        fOut.StyleColors[i] = Color(line, value, true);
        return;
      }
      case kFontColors: {
        Integer i = IndexOfName(kStyleFontNames, key);
        if (i < 0) Fail(line, "unknown font colour " + Quote(key));
        fOut.FontColors[i] = Color(line, value, true);
        return;
      }
      // Only kElements is left here, as kNone and kEnd have failed above.
      default:
        return Element(line, key, value);
    }
  }

  void Header(Integer line, std::string_view s) {
    // This also stops a lone "[", so the text has at least two characters when the length minus 2
    // is taken below.
    if (s.back() != ']') Fail(line, "a section header must end with ]");
    std::string_view name = TrimView(s.substr(1, s.size() - 2));
    static const std::pair<const char*, Section> kSections[] = {{"style", kStyle},
                                                                {"syscolors", kSysColors},
                                                                {"stylecolors", kStyleColors},
                                                                {"fontcolors", kFontColors},
                                                                {"elements", kElements},
                                                                {"end", kEnd}};
    Section next = kNone;
    for (const auto& [n, sec] : kSections)
      if (SameAscii(n, name)) next = sec;
    if (next == kNone) Fail(line, "unknown section " + Quote(s));
    if (fSection == kNone && next != kStyle) Fail(line, "the file must begin with [style]");
    if (fSections & (1u << next)) Fail(line, "section " + Quote(s) + " is given twice");
    fSections |= 1u << next;
    fSection = next;
  }

  void StyleKey(Integer line, std::string_view key, std::string_view value) {
    if (SameAscii(key, "name")) {
      if (value.empty()) Fail(line, "the style has no name");
      fOut.Name = UTF8ToString(value);
      fNameLine = line;
    } else if (SameAscii(key, "description")) {
      fOut.Description = UTF8ToString(value);
    } else {
      Fail(line, "unknown style key " + Quote(key));
    }
  }

  void SysColor(Integer line, std::string_view key, std::string_view value) {
    Integer c = 0;
    // System colours are the negative identifiers with the table index in their low byte. Plain
    // colours are refused, and the bound keeps the index inside SysColors.
    if (!IdentToColor(UTF8ToString(key), c) || c >= 0 || (c & 0xFF) >= kSysColorCount || c == clDefault)
      Fail(line, "unknown system colour " + Quote(key));
    // The first system colour of the file brings in the whole default table, so the ones the file
    // leaves out keep their defaults.
    if (!fOut.HasSysColors) fOut.SysColors = DefaultSysColorTable();
    fOut.HasSysColors = true;
    fOut.SysColors[c & 0xFF] = static_cast<COLORREF>(Color(line, value, false));
  }

  // "#RRGGBB", or (where allowed) a system colour identifier that the style's table resolves.
  TColor Color(Integer line, std::string_view v, bool allowSystem) const {
    if (v.size() == 7 && v[0] == '#') {
      unsigned rgb = 0;
      for (size_t i = 1; i < 7; ++i) {
        char c = v[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) Fail(line, "bad colour " + Quote(v));
        rgb = rgb * 16 + static_cast<unsigned>(d);
      }
      // For "#102030" the middle argument is 0x1020; RGB keeps its low byte, 0x20, as green.
      return static_cast<TColor>(RGB(rgb >> 16, rgb >> 8, rgb));
    }
    Integer c = 0;
    // The identifier is returned as it is, still negative, and not turned into a fixed RGB value
    // here.
    if (allowSystem && v.size() > 2 && IdentToColor(UTF8ToString(v), c) && c < 0 && c != clDefault &&
        (c & 0xFF) < kSysColorCount)
      return c;
    Fail(line, "bad colour " + Quote(v) + " (#RRGGBB" + (allowSystem ? " or a system colour)" : ")"));
  }

  Integer Number(Integer line, std::string_view s, bool allowAny) const {
    // The star is kept as -1 in the element's key, where it stands for any part or state.
    if (allowAny && s == "*") return -1;
    Integer n = 0;
    if (s.empty() || s.size() > 3) Fail(line, "bad number " + Quote(s));
    for (char c : s) {
      if (c < '0' || c > '9') Fail(line, "bad number " + Quote(s));
      n = n * 10 + (c - '0');
    }
    return std::min(n, kMaxNumber);
  }

  // "ComboBox.1.4 = fill #FFFFFF, border none, size 17 17"
  void Element(Integer line, std::string_view key, std::string_view value) {
    // Exactly two dots are needed. In "ComboBox.1.4" d1 is 8 and d2 is 10, which leaves "1" as the
    // part and "4" as the state.
    size_t d1 = key.find('.'), d2 = d1 == std::string_view::npos ? d1 : key.find('.', d1 + 1);
    if (d2 == std::string_view::npos || key.find('.', d2 + 1) != std::string_view::npos)
      Fail(line, "expected element.part.state, found " + Quote(key));
    Integer e = IndexOfName(kElementNames, key.substr(0, d1));
    if (e < 0) Fail(line, "unknown element " + Quote(key.substr(0, d1)));
    Integer part = Number(line, key.substr(d1 + 1, d2 - d1 - 1), true);
    Integer state = Number(line, key.substr(d2 + 1), true);
    // Each line starts from a fresh entry, so an empty value is accepted and stores the defaults.
    TStyleElementEntry entry;
    while (!value.empty()) {
      size_t comma = value.find(',');
      std::string_view prop = TrimView(value.substr(0, comma));
      value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
      if (prop.empty()) Fail(line, "an empty property");
      Property(line, prop, entry);
      // The loop ends as soon as value is empty, so without this test a trailing comma, as in
      // "fill #FFFFFF,", would go unnoticed.
      if (comma != std::string_view::npos && TrimView(value).empty()) Fail(line, "an empty property");
    }
    fOut.Elements[{e, part, state}] = entry;
  }

  void Property(Integer line, std::string_view prop, TStyleElementEntry& entry) {
    std::string_view words[5];
    size_t count = 0;
    while (!prop.empty()) {
      size_t sp = prop.find_first_of(" \t");
      // Five words are the name and the four values of content. The test comes before the store,
      // so a sixth word fails instead of running past the array.
      if (count == 5) Fail(line, "too many values in " + Quote(prop));
      words[count++] = prop.substr(0, sp);
      prop = sp == std::string_view::npos ? std::string_view() : TrimView(prop.substr(sp));
    }
    std::string_view name = words[0];
    // Asks for an exact count, the name included: "size 17" has two words where need(2) wants
    // three.
    auto need = [&](size_t n) {
      if (count != n + 1) Fail(line, Quote(name) + " takes " + std::to_string(n) + " value(s)");
    };
    struct ColorProp {
      const char* Name;
      TElementColor Which;
    };
    static const ColorProp kColors[] = {
        {"fill", ecFillColor}, {"border", ecBorderColor}, {"text", ecTextColor}, {"glyph", ecGlyphColor}};
    for (const auto& c : kColors) {
      if (!SameAscii(name, c.Name)) continue;
      need(1);
      // Only fill and border can be switched off; for text and glyph the word goes on to Color
      // like any other value.
      if (SameAscii(words[1], "none") && (c.Which == ecFillColor || c.Which == ecBorderColor)) {
        (c.Which == ecFillColor ? entry.NoFill : entry.NoBorder) = true;
      } else {
        entry.Colors[c.Which] = Color(line, words[1], true);
      }
      return;
    }
    if (SameAscii(name, "gradient")) {
      need(2);
      entry.Colors[ecGradientColor1] = Color(line, words[1], true);
      entry.Colors[ecGradientColor2] = Color(line, words[2], true);
    } else if (SameAscii(name, "size")) {
      need(2);
      entry.Size = {Number(line, words[1], false), Number(line, words[2], false)};
    } else if (SameAscii(name, "content")) {
      need(4);
      entry.Content = {Number(line, words[1], false), Number(line, words[2], false), Number(line, words[3], false),
                       Number(line, words[4], false)};
      entry.HasContent = true;
    } else if (SameAscii(name, "transparent") || SameAscii(name, "opaque")) {
      need(0);
      entry.Transparent = SameAscii(name, "transparent") ? 1 : 0;
    } else {
      Fail(line, "unknown property " + Quote(name));
    }
  }

  String fSource;
  TStyleSheet& fOut;
  Section fSection = kNone;
  unsigned fSections = 0;
  Integer fNameLine = 0;
  std::set<std::pair<Section, std::string>> fSeen;
};

}  // namespace

TStyleSheet::TStyleSheet() {
  // clNone marks the colours that the file does not set.
  std::fill(std::begin(StyleColors), std::end(StyleColors), clNone);
  std::fill(std::begin(FontColors), std::end(FontColors), clNone);
}

// Reads into a local sheet and moves it over only after Read has returned, so a file that fails
// leaves out as it was.
void ReadStyleSheet(const uint8_t* data, size_t size, const String& source, TStyleSheet& out) {
  TStyleSheet sheet;
  TReader(source, sheet).Read(std::string_view(reinterpret_cast<const char*>(data), size));
  out = std::move(sheet);
}

namespace {
// An unknown name returns false and leaves out unchanged.
template <class E, size_t N>
bool FromName(const char* const (&names)[N], const String& name, E& out) {
  Integer i = IndexOfName(names, Narrow(name));
  if (i >= 0) out = static_cast<E>(i);
  return i >= 0;
}
template <size_t N>
String NameOf(const char* const (&names)[N], Integer i) {
  return i >= 0 && static_cast<size_t>(i) < N ? UTF8ToString(names[i]) : String();
}
}  // namespace

// Only this name is put in lower case; the two below keep the spelling of the table. Lookup
// ignores case, so each form can be read back.
String StyleColorName(TStyleColor color) { return LowerCase(NameOf(kStyleColorNames, color)); }
bool StyleColorFromName(const String& name, TStyleColor& color) { return FromName(kStyleColorNames, name, color); }
String StyleFontName(TStyleFont font) { return NameOf(kStyleFontNames, font); }
bool StyleFontFromName(const String& name, TStyleFont& font) { return FromName(kStyleFontNames, name, font); }
String ThemedElementName(TThemedElement element) { return NameOf(kElementNames, element); }
bool ThemedElementFromName(const String& name, TThemedElement& element) {
  return FromName(kElementNames, name, element);
}
