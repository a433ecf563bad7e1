/*
 * Reads XML through expat into a tree of elements, lets callers walk and edit it with a cursor,
 * and writes it back in a chosen encoding. A load empties the store, then expat's callbacks append
 * elements at the cursor and gather their text. Saving walks the tree recursively and passes
 * escaped text to a buffered encoder that must be flushed at the end. Nodes and strings live in a
 * store owned by the root, and clones share that root while keeping cursors of their own. Names
 * read from a document are shared strings, told apart from owned ones by a zero Room.
 */
#include "persistence/uXMLTree.h"

#include <cstring>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "persistence/ExpatApi.h"
#include "persistence/XmlStore.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "sys/os/OsServices.h"
#include "sys/system/Encoding.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmDynamicLibrary)
PM_CLASS_IMPL(TPmXMLTree)
PM_CLASS_IMPL(EPmDynamicLibrary)
PM_CLASS_IMPL(EPmXMLTree)

// --- Run-time loaded library ---

TPmDynamicLibrary::TPmDynamicLibrary(const String& aLibrary) {
  // The loader's own message is fetched with the handle and passed on in the exception, since it
  // tells a missing file from an unresolved dependency.
  String error;
  fHandle = os::LoadLibrary(aLibrary, &error);
  if (!fHandle)
    throw EPmDynamicLibrary(
        Format(u"Nepodařilo se otevřít sdílenou knihovnu \"%s\":\r\n%s", {aLibrary, error}));
  // Set after the library has opened. When the constructor throws, the destructor does not run,
  // and there is no handle to give back.
  fLibrary = aLibrary;
}

// Every pointer obtained through GetProcedure becomes invalid here, so tables bound to this
// library must go out of use first.
TPmDynamicLibrary::~TPmDynamicLibrary() {
  if (fHandle) os::FreeLibrary(fHandle);
  fHandle = nullptr;
}

// Does not return null: a missing function ends in an exception that names the function and the
// library. Binding code can therefore use the result without a test.
void* TPmDynamicLibrary::GetProcedure(const String& aProcName) {
  PM_ASSERT(fHandle != nullptr);
  String error;
  void* p = os::GetProcAddress(fHandle, aProcName, &error);
  if (!p)
    throw EPmDynamicLibrary(Format(u"Nepodařilo se nalézt proceduru \"%s\" v knihovně \"%s\":\r\n%s",
                                   {aProcName, fLibrary, error}));
  return p;
}

// --- The expat binding ---

namespace {
// The wide build of expat, in which XML_Char is a 16-bit unit. The casts between XML_Char and
// char16_t throughout this code rely on that, so a library set in its place must be built the same
// way.
constexpr const char16_t* kDefaultExpatLibrary = u"libexpatw.so.1";
// Constant-initialised: units may run before the dynamic initialisers of this file.
constinit String* gExpatLibraryName = nullptr;
// A local static is constructed at the first call, so the lock works even for a unit that runs
// before this file's dynamic initialisers.
std::mutex& SharedLock() {
  static std::mutex m;
  return m;
}
// The library and the function table go together: they are set under SharedLock in one step, and
// the table's pointers lead into the library.
constinit TPmDynamicLibrary* gSharedLib = nullptr;
constinit TPmExpatApi* gSharedApi = nullptr;

// F is deduced from the field being filled, so the cast takes the type declared in the table and
// cannot differ from it.
template <class F>
void BindOne(TPmDynamicLibrary* lib, F& target, const char16_t* name) {
  target = reinterpret_cast<F>(lib->GetProcedure(name));
}

// Compares unit by unit, ignoring case, so "Item" equals "ITEM". Lengths are compared first, and
// UpCase is called just for units that differ, which keeps the usual exact match quick.
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && UpCase(a[i]) != UpCase(b[i])) return false;
  return true;
}

// Expat passes null for an absent value, such as a declaration without an encoding; it becomes an
// empty string here.
String FromXMLChars(const XML_Char* s) {
  if (!s) return String();
  const char16_t* p = reinterpret_cast<const char16_t*>(s);
  return String(p);
}

// "windows-NNNN" names go by their code page: the page's own table (with the euro sign).
TEncoding* NewEncodingForName(const String& name) {
  String n = LowerCase(Trim(name));
  // The length test makes sure something follows the eight-character prefix. "Windows-1250" gives
  // "1250" and so page 1250; when the rest is not a positive number, the lookup by name below
  // decides.
  if (n.size() > 8 && n.compare(0, 8, u"windows-") == 0) {
    Integer cp;
    if (TryStrToInt(n.substr(8), cp) && cp > 0) return ZOZEncoding::NewEncoding(cp);
  }
  return ZOZEncoding::NewEncodingByName(name);
}

// Characters up to U+0020 count as blank, control characters included. An empty string is blank
// too, while a no-break space, U+00A0, counts as text.
bool IsBlankOrControl(const String& s) {
  for (Char c : s)
    if (c > u' ') return false;
  return true;
}
}  // namespace

String ExpatLibraryName() { return gExpatLibraryName ? *gExpatLibraryName : String(kDefaultExpatLibrary); }

// An empty name brings the default back. The name is read when a library is opened, so a change
// reaches trees created later; a shared table that is already bound stays with its library.
void SetExpatLibraryName(const String& aName) {
  delete gExpatLibraryName;
  gExpatLibraryName = aName.empty() ? nullptr : new String(aName);
}

// Fills the table function by function and throws at the first one missing, so a table is fit for
// use only after Bind has returned.
void TPmExpatApi::Bind(TPmDynamicLibrary* lib, bool full) {
  BindOne(lib, ParserCreate, u"XML_ParserCreate");
  BindOne(lib, ParserFree, u"XML_ParserFree");
  BindOne(lib, ParserReset, u"XML_ParserReset");
  BindOne(lib, SetElementHandler, u"XML_SetElementHandler");
  BindOne(lib, SetCharacterDataHandler, u"XML_SetCharacterDataHandler");
  BindOne(lib, SetUnknownEncodingHandler, u"XML_SetUnknownEncodingHandler");
  BindOne(lib, ParseBuffer, u"XML_ParseBuffer");
  BindOne(lib, GetBuffer, u"XML_GetBuffer");
  BindOne(lib, SetUserData, u"XML_SetUserData");
  BindOne(lib, GetErrorCode, u"XML_GetErrorCode");
  BindOne(lib, ErrorString, u"XML_ErrorString");
  BindOne(lib, SetXmlDeclHandler, u"XML_SetXmlDeclHandler");
  BindOne(lib, StopParser, u"XML_StopParser");
  // A tree stops here, as its loader needs none of the functions below. Code that uses comments,
  // positions or Parse has to get a table bound with full set.
  if (!full) return;
  BindOne(lib, SetCommentHandler, u"XML_SetCommentHandler");
  BindOne(lib, SetCdataSectionHandler, u"XML_SetCdataSectionHandler");
  BindOne(lib, SetProcessingInstructionHandler, u"XML_SetProcessingInstructionHandler");
  BindOne(lib, SetStartDoctypeDeclHandler, u"XML_SetStartDoctypeDeclHandler");
  BindOne(lib, GetCurrentLineNumber, u"XML_GetCurrentLineNumber");
  BindOne(lib, GetCurrentColumnNumber, u"XML_GetCurrentColumnNumber");
  BindOne(lib, Parse, u"XML_Parse");
  BindOne(lib, GetInputContext, u"XML_GetInputContext");
  BindOne(lib, GetCurrentByteCount, u"XML_GetCurrentByteCount");
}

// Built on the first call under the lock, then handed out unchanged. The reference is valid until
// FinalizeXMLTree deletes the table.
const TPmExpatApi& SharedExpatApi() {
  std::lock_guard g(SharedLock());
  if (!gSharedApi) {
    // Local owners hold both objects until binding has succeeded. If a function is missing, both
    // are freed, the globals stay null and the next call tries again.
    TOwned<TPmDynamicLibrary> lib(New<TPmDynamicLibrary>(ExpatLibraryName()));
    auto api = std::make_unique<TPmExpatApi>();
    api->Bind(lib.get(), true);
    gSharedLib = lib.release();
    gSharedApi = api.release();
  }
  return *gSharedApi;
}

// A code for which expat has no text gives an empty string.
String ExpatErrorText(const TPmExpatApi& api, int code) {
  // The error texts are 8-bit (ASCII) even in the UTF-16 build.
  const XML_LChar* s = api.ErrorString(static_cast<XML_Error>(code));
  return s ? UTF8ToString(reinterpret_cast<const char*>(s)) : String();
}

// Expat calls this for an encoding it does not know itself. Returning 1 accepts the filled map and
// 0 rejects the encoding. No exception may leave the function, because expat's C code stands
// between it and the loader.
int XMLCALL PmUnknownEncodingHandler(void* aData, const XML_Char* aName, XML_Encoding* aInfo) {
  try {
    TOwned<TEncoding> enc(NewEncodingForName(FromXMLChars(aName)));
    // Expat requires the ASCII characters it uses in markup to stand for themselves, so the lower
    // half is mapped one to one without asking the encoding.
    for (int i = 0; i < 128; ++i) aInfo->map[i] = i;
    for (int i = 128; i < 256; ++i) {
      int v = -1;
      try {
        Byte b = static_cast<Byte>(i);
        String s = enc->GetString(&b, 1);
        // A byte is accepted when it decodes to exactly one character that is neither the
        // replacement character nor half a surrogate pair. In windows-1250, byte 0x8A gives
        // U+0160. Otherwise the entry stays -1, which expat treats as a malformed byte.
        if (s.size() == 1 && s[0] != 0xFFFD && !(s[0] >= 0xD800 && s[0] <= 0xDFFF)) v = s[0];
      } catch (...) {
        // A byte that fails to decode spoils just its own entry; a document that does not contain
        // it still loads.
        v = -1;
      }
      aInfo->map[i] = v;
    }
    aInfo->data = aData;
    // Without a converter each byte is a character by itself, so encodings with multi-byte
    // sequences are not served by this map. Nothing was allocated for data, hence no release
    // function.
    aInfo->convert = nullptr;
    aInfo->release = nullptr;
    return 1;
  } catch (...) {
    return 0;
  }
}

// Turns down names holding U+00AA, U+00B5 or U+00BA; the loader reports such a name as an invalid
// token. The name must be non-null and end in zero.
bool ExpatNameLoadsEverywhere(const XML_Char* aName) {
  for (const XML_Char* p = aName; *p; ++p)
    if (*p == 0xAA || *p == 0xB5 || *p == 0xBA) return false;
  return true;
}

// Checks that surrogates come in pairs. D83D followed by DE00 passes; a low half on its own, or a
// high half at the end or before anything else, fails. A run must therefore not be cut in the
// middle of a pair.
bool ExpatTextLoadsEverywhere(const XML_Char* aText, size_t aLength) {
  for (size_t i = 0; i < aLength; ++i) {
    unsigned c = aText[i];
    // The mask keeps the top five bits, which are the same for D800 to DFFF and for no other unit.
    if ((c & 0xF800) != 0xD800) continue;
    if (c >= 0xDC00 || i + 1 == aLength || (aText[i + 1] & 0xFC00) != 0xDC00) return false;
    // Steps over the low half just checked, which would otherwise be taken for an unpaired one.
    ++i;
  }
  return true;
}

// Needs two readable bytes. Either byte order mark counts, and so does a zero among them: an
// opening angle bracket in UTF-16 is 3C 00 or 00 3C. A UTF-8 document starting 3C 3F, or with the
// mark EF BB, gives false.
bool LooksLikeUtf16(const Byte* b) {
  return (b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF) || b[0] == 0 || b[1] == 0;
}

// For zero-terminated text; null counts as empty and passes.
bool ExpatTextLoadsEverywhere(const XML_Char* aText) {
  size_t n = 0;
  if (aText)
    while (aText[n]) ++n;
  return ExpatTextLoadsEverywhere(aText, n);
}

// --- Output ---

TPmXMLOutput::TPmXMLOutput(TStream* aStream, const String& aEncodingName)
    : fStream(aStream), fEncodingName(aEncodingName) {
  // The name selects how Put encodes: 0 writes UTF-16 with the low byte first, 1 writes UTF-8, 2
  // uses a table for single-byte pages, and 3 leaves the work to fEncoding. Kinds 0 and 1 create
  // no encoding object, so their branches must not use one.
  String n = LowerCase(Trim(aEncodingName));
  if (n == u"utf-16" || n == u"utf-16le" || n == u"unicode") {
    fKind = 0;
  } else if (n == u"utf-8" || n == u"utf8") {
    fKind = 1;
  } else {
    fEncoding = NewEncodingForName(aEncodingName);
    // This test just picks candidates. A page whose characters may take two bytes can pass it as
    // well, and the round trip below sorts those out.
    if (fEncoding->IsSingleByte() || fEncoding->GetMaxByteCount(1) <= 2) {
      // A single-byte page: a table of the characters it has.
      fReverse.assign(0x10000, 0);
      bool single = true;
      // Each upper byte is decoded and encoded again. In windows-1250, 0xE8 gives U+010D and comes
      // back as 0xE8, so that slot gets 0xE8. A character that needs more than one byte shows a
      // multi-byte page and ends the search.
      for (int i = 128; i < 256 && single; ++i) {
        Byte b = static_cast<Byte>(i);
        String s = fEncoding->GetString(&b, 1);
        // A byte that does not decode to one unit is left out of the table but does not disqualify
        // the page.
        if (s.size() != 1) continue;
        TBytes back = fEncoding->GetBytes(s);
        if (back.size() != 1) {
          // Zero can mark a missing character because the table holds bytes from 128 up. ASCII,
          // duplicates and the replacement character get no entry.
          single = false;
        } else if (back[0] == b && s[0] >= 0x80 && s[0] != 0xFFFD) {
          fReverse[s[0]] = b;
        }
      }
      // Kind 2 writes ASCII without consulting the table, which is right only where those
      // characters keep their codes. A page that puts "A" elsewhere goes to its encoder instead.
      TBytes probe = fEncoding->GetBytes(u"A");
      fKind = single && probe.size() == 1 && probe[0] == 'A' ? 2 : 3;
      if (fKind == 3) fReverse.clear();
    } else {
      fKind = 3;
    }
  }
  // The same size at which Put flushes, so the buffer seldom has to grow.
  fBuffer.reserve(65536);
}

// Buffered bytes are not written here and the stream is not freed; whoever writes has to call
// Flush before the object goes.
TPmXMLOutput::~TPmXMLOutput() { FreeObj(fEncoding); }

void TPmXMLOutput::Flush() {
  if (!fBuffer.empty()) fStream->WriteBuffer(fBuffer.data(), static_cast<Int64>(fBuffer.size()));
  // Clearing keeps the capacity for the next round. It comes after the write, so the bytes are
  // still in the buffer if the stream throws.
  fBuffer.clear();
}

namespace {
// Splits a code point above U+FFFF into a surrogate pair. For U+1F600 the offset is F600: its
// upper bits 3D give D83D and its lower ten bits 200 give DE00.
String CodeUnits(char32_t c) {
  String s;
  if (c >= 0x10000) {
    s.push_back(static_cast<Char>(0xD800 + ((c - 0x10000) >> 10)));
    s.push_back(static_cast<Char>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  } else {
    s.push_back(static_cast<Char>(c));
  }
  return s;
}
}  // namespace

// In text, a character the page lacks becomes a decimal character reference, so U+20AC is written
// with the number 8364 and a parser restores it. Markup cannot carry references, so there the
// encoder's substitute is written.
void TPmXMLOutput::PutUnmapped(char32_t c, bool text) {
  if (text) {
    std::string ref = "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    fBuffer.insert(fBuffer.end(), ref.begin(), ref.end());
    return;
  }
  TBytes b = fEncoding->GetBytes(CodeUnits(c));
  fBuffer.insert(fBuffer.end(), b.begin(), b.end());
}

// Tells whether a character can be written as itself. Half a surrogate pair is refused for every
// kind, although Put has a way to write it.
bool TPmXMLOutput::Holds(char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  switch (fKind) {
    case 0:
    case 1: return true;
    // The range test comes before the lookup because the table has 65536 slots and c may be
    // larger.
    case 2: return c < 0x80 || (c < 0x10000 && fReverse[c] != 0);
    default: {
      if (c < 0x80) return true;
      String s = CodeUnits(c);
      try {
        TBytes b = fEncoding->GetBytes(s);
        // Decoding the result again exposes an encoder that quietly puts a question mark or a
        // similar letter in place of the character.
        return !b.empty() && fEncoding->GetString(b.data(), b.size()) == s;
      } catch (const Exception&) {
        return false;
      }
    }
  }
}

// For strings in which no reference may stand, such as names. All characters are checked before
// the first is written, so false means that nothing of the string went out.
bool TPmXMLOutput::WriteWhole(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Joins a pair to one code point: for D83D DE00, 3D shifted by ten bits is F400, and with
      // 200 and 10000 added it is 1F600. An unpaired half stays as it is and Holds refuses it.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c >= 0x80 && !Holds(c)) return false;
  }
  Put(s, false);
  return true;
}

// The flag text tells content from markup and matters for kind 2, where content may fall back to
// references. Content has to be escaped before it comes here, as nothing is escaped on the way.
void TPmXMLOutput::Put(std::u16string_view s, bool text) {
  switch (fKind) {
    case 0:
      // Surrogate halves are written as they come, since UTF-16 output needs no joining.
      for (Char c : s) {
        fBuffer.push_back(static_cast<uint8_t>(c & 0xFF));
        fBuffer.push_back(static_cast<uint8_t>(c >> 8));
      }
      break;
    case 1: {
      for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
          fBuffer.push_back(static_cast<uint8_t>(c));
          continue;
        }
        // A pair has to become one four-byte sequence; encoding its halves separately would give
        // two three-byte sequences that are not valid UTF-8.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
          ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        // The leading byte tells how many follow, and the last six bits are written by the common
        // line at the end. U+00E9 takes two bytes: C0 with 3 gives C3, and 80 with 29 gives A9.
        if (c < 0x800) {
          fBuffer.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
          fBuffer.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
          fBuffer.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        } else {
          fBuffer.push_back(static_cast<uint8_t>(0xF0 | (c >> 18)));
          fBuffer.push_back(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
          fBuffer.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        }
        fBuffer.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
      }
      break;
    }
    case 2:
      for (size_t i = 0; i < s.size(); ++i) {
        Char c = s[i];
        if (c < 0x80) {
          fBuffer.push_back(static_cast<uint8_t>(c));
        } else if (fReverse[c]) {
          fBuffer.push_back(fReverse[c]);
        } else {
          char32_t cp = c;
          // The halves are joined so that a character beyond U+FFFF becomes one reference and not
          // two, neither of which XML would allow.
          if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
          }
          // An unpaired surrogate gets no reference even in text, because XML has no character
          // with such a number; the encoder's substitute is used.
          PutUnmapped(cp, text && !(cp >= 0xD800 && cp <= 0xDFFF));
        }
      }
      break;
    default: {
      // The whole string goes to the encoder in one call, so that units belonging together are not
      // separated.
      TBytes b = fEncoding->GetBytes(s);
      fBuffer.insert(fBuffer.end(), b.begin(), b.end());
      break;
    }
  }
  // Checked once a string is complete, so the buffer may pass the limit by the length of that
  // string before it is emptied.
  if (fBuffer.size() >= 65536) Flush();
}

// --- The tree ---

// The tree's store, and the names read from documents, kept once each.
struct TPmXMLTreeStore : TXmlStore {
  // The keys view the same characters the values point to, both in the store's memory. A key built
  // over a passing buffer would dangle once the buffer is gone.
  std::unordered_map<std::u16string_view, const char16_t*> Names;
  // The names have to be forgotten together with the memory they view, or the next load would find
  // strings that no longer exist.
  void Reset() {
    TXmlStore::Reset();
    Names.clear();
  }
  void Drop(TPmXMLString& s) {
    // Room is the capacity in characters that this string owns. Zero means an empty string or a
    // name shared with other nodes, and then there is nothing to give back.
    if (s.Room) Release(const_cast<char16_t*>(s.Chars), s.Room * sizeof(char16_t));
    s = TPmXMLString();
  }
};

TPmXMLTreeRoot::TPmXMLTreeRoot() : Store(std::make_unique<TPmXMLTreeStore>()) {}
// Defined here because destroying the unique_ptr needs the complete store type.
TPmXMLTreeRoot::~TPmXMLTreeRoot() = default;

void TPmXMLTree::Assign(TPmXMLString& t, std::u16string_view v) {
  // Keeps the length and the byte size within 32 bits: at most 1073741823 characters are accepted.
  if (v.size() > UINT32_MAX / 4) throw EOutOfMemory();
  TPmXMLTreeStore& st = *fRoot->Store;
  if (v.empty()) return st.Drop(t);
  // The present memory is reused when the new text fits. memmove allows for a value that is part
  // of the string's own text. A shared name has Room 0, so it does not get in here and other nodes
  // keep theirs.
  if (t.Room >= v.size()) {
    std::memmove(const_cast<char16_t*>(t.Chars), v.data(), v.size() * sizeof(char16_t));
    t.Length = static_cast<uint32_t>(v.size());
    return;
  }
  // The copy is made before the old text is dropped. If the allocation throws, the old text
  // survives, and a value that views the old text is read while it still exists.
  auto* p = static_cast<char16_t*>(st.Alloc(v.size() * sizeof(char16_t)));
  std::memcpy(p, v.data(), v.size() * sizeof(char16_t));
  st.Drop(t);
  t = {p, static_cast<uint32_t>(v.size()), static_cast<uint32_t>(v.size())};
}

// Frees the strings and the node but leaves the neighbours' links alone, so an attribute in a list
// has to be unlinked first.
void TPmXMLTree::FreeAttribute(PPmXMLAttribute a) {
  TPmXMLTreeStore& st = *fRoot->Store;
  st.Drop(a->Name);
  st.Drop(a->Value);
  st.Release(a, sizeof(TPmXMLAttribute));
}

// Frees an element with its whole subtree, without recursion.
void TPmXMLTree::FreeSubtree(PPmXMLElement e) {
  if (!e) return;
  TPmXMLTreeStore& st = *fRoot->Store;
  PPmXMLElement top = e;
  PPmXMLElement cur = e;
  // Goes down to the first leaf, frees it and returns to its parent, whose list now starts with
  // the next child. With a holding b and c, and c holding d, the order is b, d, c, a. Depth costs
  // no stack this way.
  for (;;) {
    while (cur->FirstChild) cur = cur->FirstChild;
    // The parent is read while the element still exists. For the top it is taken as null, which
    // ends the loop and leaves the surrounding tree untouched.
    PPmXMLElement parent = cur == top ? nullptr : cur->Parent;
    if (parent) {
      parent->FirstChild = cur->NextSibling;
      if (!parent->FirstChild) parent->LastChild = nullptr;
    }
    for (PPmXMLAttribute a = cur->AttribsHead; a;) {
      PPmXMLAttribute next = a->Next;
      FreeAttribute(a);
      a = next;
    }
    st.Drop(cur->Name);
    st.Drop(cur->Text);
    st.Release(cur, sizeof(TPmXMLElement));
    if (!parent) return;
    cur = parent;
  }
}

// The new element is not linked anywhere; the caller has to place it in the tree. No destructor is
// run when elements are freed, so the type must not gain members that need one.
PPmXMLElement TPmXMLTree::NewElement(std::u16string_view aName) {
  auto* e = new (fRoot->Store->Alloc(sizeof(TPmXMLElement))) TPmXMLElement;
  {
    // If the name cannot be allocated, the element goes back to the store. There is no name to
    // drop, because a failed Assign leaves the string as it was.
    TScopeExit undo([&] { fRoot->Store->Release(e, sizeof(TPmXMLElement)); });
    Assign(e->Name, aName);
    undo.Dismiss();
  }
  return e;
}

PPmXMLAttribute TPmXMLTree::NewAttribute(std::u16string_view aName, std::u16string_view aValue) {
  auto* a = new (fRoot->Store->Alloc(sizeof(TPmXMLAttribute))) TPmXMLAttribute;
  {
    // The full FreeAttribute is needed here, since the name may already own memory when the value
    // fails.
    TScopeExit undo([&] { FreeAttribute(a); });
    Assign(a->Name, aName);
    Assign(a->Value, aValue);
    undo.Dismiss();
  }
  return a;
}

namespace {
// Takes an element out of its sibling list and mends both ends of the parent's list. Parent stays
// set, which the moving functions use to link the element in again.
void Unlink(PPmXMLElement e) {
  PPmXMLElement p = e->Parent;
  if (e->PrevSibling)
    e->PrevSibling->NextSibling = e->NextSibling;
  else if (p)
    p->FirstChild = e->NextSibling;
  if (e->NextSibling)
    e->NextSibling->PrevSibling = e->PrevSibling;
  else if (p)
    p->LastChild = e->PrevSibling;
  e->PrevSibling = e->NextSibling = nullptr;
}

// Puts a detached element in front of before, or at the end when before is null. before has to be
// a child of parent, and e must not be in a list any more.
void LinkBefore(PPmXMLElement parent, PPmXMLElement e, PPmXMLElement before) {
  e->Parent = parent;
  if (!before) {
    e->PrevSibling = parent->LastChild;
    e->NextSibling = nullptr;
    if (parent->LastChild)
      parent->LastChild->NextSibling = e;
    else
      parent->FirstChild = e;
    parent->LastChild = e;
    return;
  }
  e->NextSibling = before;
  e->PrevSibling = before->PrevSibling;
  if (before->PrevSibling)
    before->PrevSibling->NextSibling = e;
  else
    parent->FirstChild = e;
  before->PrevSibling = e;
}
}  // namespace

TPmXMLTree::TPmXMLTree() : TPmXMLTree(TPmXMLConvertOptions(0)) {}

TPmXMLTree::TPmXMLTree(TPmXMLConvertOptions aConvertOptions) : fConvertOptions(aConvertOptions) {
  fRoot = new TPmXMLTreeRoot;
  {
    // The destructor does not run when a constructor throws, so a failure to load or bind expat
    // has to free the root and the library here.
    TScopeExit undo([&] {
      FreeAndNil(fExpatLib);
      delete fRoot;
      fRoot = nullptr;
    });
    BindExpat();
    undo.Dismiss();
  }
}

// Each tree opens the library for itself and binds the short table, independent of the shared one,
// so it needs no lock while parsing.
void TPmXMLTree::BindExpat() {
  fExpatLib = New<TPmDynamicLibrary>(ExpatLibraryName());
  fExpat = std::make_unique<TPmExpatApi>();
  fExpat->Bind(fExpatLib, false);
}

TPmXMLTree::~TPmXMLTree() {
  if (fRoot) {
    // The last tree that refers to the root deletes it, and the store goes with it.
    if (--fRoot->RefCount <= 0) delete fRoot;
    fRoot = nullptr;
  }
  // The table points into the library, so it is dropped first.
  fExpat.reset();
  FreeAndNil(fExpatLib);
}

// The clone gets the same root, not a copy: an edit through one tree is seen through the other,
// while each moves its own cursor. The bookmark stack is not taken over.
TPmXMLTree* TPmXMLTree::Clone() {
  TPmXMLTree* t = New<TPmXMLTree>();
  // The constructor has already made an empty root for the new tree; it is replaced by the shared
  // one.
  delete t->fRoot;
  t->fRoot = fRoot;
  ++fRoot->RefCount;
  t->fCurrentElement = fCurrentElement;
  t->fCurrentAttribute = fCurrentAttribute;
  t->fIndented = fIndented;
  t->fReadBufferSize = fReadBufferSize;
  t->fDocumentEncoding = fDocumentEncoding;
  return t;
}

// The store holds nothing but the root's subtree: it goes at once.
void TPmXMLTree::Clear() {
  fRoot->Store->Reset();
  fRoot->Element = nullptr;
  fCurrentElement = nullptr;
  fCurrentAttribute = nullptr;
  // A save without an encoding uses this name. A tree built by hand after Clear, or a document
  // loaded with no encoding given or declared, is therefore written as UTF-16.
  fDocumentEncoding = u"UTF-16";
}

// Moving to an element puts the attribute cursor on its first attribute, or on none. Code that
// restores just the element this way loses the former attribute position.
void TPmXMLTree::SetCurrent(PPmXMLElement e) {
  fCurrentElement = e;
  fCurrentAttribute = e ? e->AttribsHead : nullptr;
}

// Looks through direct children and returns the first match, ignoring case; later children of the
// same name are not reached. A null parent gives null.
PPmXMLElement TPmXMLTree::FindChild(PPmXMLElement parent, std::u16string_view name) const {
  if (!parent) return nullptr;
  for (PPmXMLElement c = parent->FirstChild; c; c = c->NextSibling)
    if (SameName(c->Name, name)) return c;
  return nullptr;
}

PPmXMLAttribute TPmXMLTree::FindAttribute(std::u16string_view name) const {
  if (!fCurrentElement) return nullptr;
  for (PPmXMLAttribute a = fCurrentElement->AttribsHead; a; a = a->Next)
    if (SameName(a->Name, name)) return a;
  return nullptr;
}

void TPmXMLTree::SetReadBufferSize(Integer aValue) {
  // Zero or a negative size is ignored and the former one stays; the loader would otherwise take
  // an empty read for the end of the stream.
  if (aValue > 0) fReadBufferSize = aValue;
}

// Moving the cursor

bool TPmXMLTree::GoToRootElement() {
  if (!fRoot->Element) return false;
  SetCurrent(fRoot->Element);
  return true;
}

// The climb is finished before the cursor moves, so false leaves it in place. From b in root/a/b,
// level 2 reaches the root and level 3 fails. Level 0 stays on the element and resets the
// attribute cursor.
bool TPmXMLTree::GoToParentElement(Integer aLevel) {
  if (!fCurrentElement) return false;
  PPmXMLElement e = fCurrentElement;
  for (Integer i = 0; i < aLevel; ++i) {
    e = e->Parent;
    if (!e) return false;
  }
  SetCurrent(e);
  return true;
}

bool TPmXMLTree::GoToFirstChildElement() {
  if (!fCurrentElement || !fCurrentElement->FirstChild) return false;
  SetCurrent(fCurrentElement->FirstChild);
  return true;
}

bool TPmXMLTree::GoToLastChildElement() {
  if (!fCurrentElement || !fCurrentElement->LastChild) return false;
  SetCurrent(fCurrentElement->LastChild);
  return true;
}

bool TPmXMLTree::GoToChildElement(const String& aName) {
  PPmXMLElement c = FindChild(fCurrentElement, aName);
  if (!c) return false;
  SetCurrent(c);
  return true;
}

bool TPmXMLTree::GoToNextSiblingElement() {
  if (!fCurrentElement || !fCurrentElement->NextSibling) return false;
  SetCurrent(fCurrentElement->NextSibling);
  return true;
}

bool TPmXMLTree::GoToPreviousSiblingElement() {
  if (!fCurrentElement || !fCurrentElement->PrevSibling) return false;
  SetCurrent(fCurrentElement->PrevSibling);
  return true;
}

bool TPmXMLTree::GoToSiblingElement(const String& aName) {
  if (!fCurrentElement) return false;
  // The root has no siblings, so calling this on it is a programming error and not a false result.
  PM_ASSERT(fCurrentElement->Parent != nullptr);
  // The search starts at the parent's first child, so it may return the current element itself or
  // one that stands before it.
  PPmXMLElement c = FindChild(fCurrentElement->Parent, aName);
  if (!c) return false;
  SetCurrent(c);
  return true;
}

// Paths

String TPmXMLTree::GetElementPath(const String& aSeparator) {
  if (!fCurrentElement) return String();
  // The chain is gathered from the element upwards and read backwards. The separator goes before
  // every name, root included: "/" gives "/a/b" for b under root a.
  std::vector<PPmXMLElement> chain;
  for (PPmXMLElement e = fCurrentElement; e; e = e->Parent) chain.push_back(e);
  String r;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    r += aSeparator;
    r += (*it)->Name.View();
  }
  SetCurrent(fCurrentElement);
  return r;
}

bool TPmXMLTree::GoToElementPath(const String& aPath, const String& aSeparator) {
  PPmXMLElement remembered = fCurrentElement;
  // A path not found or a failure leaves the current element where it was.
  TScopeExit back([&] { SetCurrent(remembered); });
  // Without a root nothing has moved, so the restoring step is cancelled and the attribute cursor
  // keeps its place too.
  if (!GoToRootElement()) {
    back.Dismiss();
    return false;
  }
  String rest = aPath;
  for (;;) {
    String token = uCoreFunc::GetToken(rest, aSeparator);
    // A blank step ends the walk successfully, so a blank path opens the root. The steps are
    // children below the root; the root's own name is not one of them.
    if (uCoreFunc::IsBlankStr(token)) {
      back.Dismiss();
      return true;
    }
    if (!GoToChildElement(token)) return false;
  }
}

void TPmXMLTree::GoToElementPathEnsureExists(const String& aPath, const String& aSeparator) {
  PPmXMLElement remembered = fCurrentElement;
  // Without a root or on a failure the current element stays where it was.
  TScopeExit back([&] { SetCurrent(remembered); });
  if (!GoToRootElement()) return;
  String rest = aPath;
  // Works like GoToElementPath but adds missing steps. Steps created before a failure stay in the
  // tree; just the cursor goes back.
  for (;;) {
    String token = uCoreFunc::GetToken(rest, aSeparator);
    if (uCoreFunc::IsBlankStr(token)) {
      back.Dismiss();
      return;
    }
    if (!GoToChildElement(token)) {
      EnsureChildElementExists(token, String());
      // The second move is needed because EnsureChildElementExists returns to the parent after
      // adding the child.
      GoToChildElement(token);
    }
  }
}

// Creating

void TPmXMLTree::NewRootElement(const String& aName) {
  PM_ASSERT(fRoot->Element == nullptr, u"Root element exists");
  fRoot->Element = NewElement(aName);
  SetCurrent(fRoot->Element);
}

void TPmXMLTree::NewChildElement(const String& aName) {
  PM_ASSERT(fCurrentElement != nullptr, u"No element exists");
  // The element is complete before it is linked, so a failed allocation leaves the tree and the
  // cursor unchanged.
  PPmXMLElement e = NewElement(aName);
  LinkBefore(fCurrentElement, e, nullptr);
  SetCurrent(e);
}

void TPmXMLTree::NewSiblingElement(const String& aName) {
  PM_ASSERT(fCurrentElement != nullptr, u"No element exists");
  PM_ASSERT(fCurrentElement->Parent != nullptr, u"Cannot create sibling for root element");
  PPmXMLElement e = NewElement(aName);
  // The new element comes directly after the current one. When that is the last, NextSibling is
  // null and LinkBefore appends.
  LinkBefore(fCurrentElement->Parent, e, fCurrentElement->NextSibling);
  SetCurrent(e);
}

void TPmXMLTree::NewChildElementBefore(const String& aBeforeElement, const String& aName) {
  PM_ASSERT(fCurrentElement != nullptr, u"No element exists");
  // When no child has that name, the result is null and the new element goes to the end of the
  // list instead of being refused.
  PPmXMLElement before = FindChild(fCurrentElement, aBeforeElement);
  PPmXMLElement e = NewElement(aName);
  LinkBefore(fCurrentElement, e, before);
  SetCurrent(e);
}

// Adds a finished child and returns to the element it started from, so several calls in a row
// create siblings. The attribute cursor ends on the first attribute.
void TPmXMLTree::IncludeElement(const String& aName, const String& aText) {
  NewChildElement(aName);
  if (!aText.empty()) Assign(fCurrentElement->Text, aText);
  GoToParentElement(1);
}

// The text is meant for a new child; one that exists keeps its text.
void TPmXMLTree::EnsureChildElementExists(const String& aName, const String& aText) {
  PM_ASSERT(fCurrentElement != nullptr);
  if (!FindChild(fCurrentElement, aName)) IncludeElement(aName, aText);
}

// Deleting

void TPmXMLTree::RemoveElement(PPmXMLElement e) {
  // The root pointer is cleared before the memory goes. The cursor is not adjusted here, so a
  // caller that removes the current element has to move it.
  if (e == fRoot->Element) fRoot->Element = nullptr;
  Unlink(e);
  e->Parent = nullptr;
  FreeSubtree(e);
}

void TPmXMLTree::DeleteElement() {
  PM_ASSERT(fCurrentElement != nullptr);
  // The parent is read before the element is freed. Deleting the root leaves no current element.
  PPmXMLElement parent = fCurrentElement->Parent;
  RemoveElement(fCurrentElement);
  SetCurrent(parent);
}

bool TPmXMLTree::DeleteFirstChild() {
  if (!fCurrentElement || !fCurrentElement->FirstChild) return false;
  RemoveElement(fCurrentElement->FirstChild);
  return true;
}

bool TPmXMLTree::DeleteLastChild() {
  if (!fCurrentElement || !fCurrentElement->LastChild) return false;
  RemoveElement(fCurrentElement->LastChild);
  return true;
}

bool TPmXMLTree::DeleteNextSibling() {
  if (!fCurrentElement || !fCurrentElement->NextSibling) return false;
  RemoveElement(fCurrentElement->NextSibling);
  return true;
}

bool TPmXMLTree::DeletePreviousSibling() {
  if (!fCurrentElement || !fCurrentElement->PrevSibling) return false;
  RemoveElement(fCurrentElement->PrevSibling);
  return true;
}

bool TPmXMLTree::DeleteChildElement(const String& aName) {
  PPmXMLElement c = FindChild(fCurrentElement, aName);
  if (!c) return false;
  RemoveElement(c);
  return true;
}

// Moving elements

bool TPmXMLTree::MoveForth(PPmXMLElement e) {
  // One place towards the beginning: of a, b, c, moving b gives b, a, c. The first child, the root
  // and null give false and nothing changes.
  if (!e || !e->Parent || !e->PrevSibling) return false;
  // Read before Unlink, which clears the element's sibling links.
  PPmXMLElement before = e->PrevSibling;
  Unlink(e);
  LinkBefore(e->Parent, e, before);
  return true;
}

bool TPmXMLTree::MoveBack(PPmXMLElement e) {
  if (!e || !e->Parent || !e->NextSibling) return false;
  PPmXMLElement after = e->NextSibling;
  Unlink(e);
  // One place towards the end: of a, b, c, moving a gives b, a, c. If after is the last child, its
  // NextSibling is null and the element is appended.
  LinkBefore(e->Parent, e, after->NextSibling);
  return true;
}

bool TPmXMLTree::MoveToBeginning(PPmXMLElement e) {
  if (!e || !e->Parent || !e->PrevSibling) return false;
  Unlink(e);
  // The first child is read after unlinking. It is another element, because the test above made
  // sure one stands in front.
  LinkBefore(e->Parent, e, e->Parent->FirstChild);
  return true;
}

bool TPmXMLTree::MoveToEnd(PPmXMLElement e) {
  if (!e || !e->Parent || !e->NextSibling) return false;
  Unlink(e);
  LinkBefore(e->Parent, e, nullptr);
  return true;
}

// The moved element stays current. The variants by name move a child and leave the cursor alone;
// an unknown name arrives as null and gives false.
bool TPmXMLTree::MoveElementForth() { return MoveForth(fCurrentElement); }
bool TPmXMLTree::MoveElementBack() { return MoveBack(fCurrentElement); }
bool TPmXMLTree::MoveElementToBeginning() { return MoveToBeginning(fCurrentElement); }
bool TPmXMLTree::MoveElementToEnd() { return MoveToEnd(fCurrentElement); }
bool TPmXMLTree::MoveChildElementForth(const String& aName) { return MoveForth(FindChild(fCurrentElement, aName)); }
bool TPmXMLTree::MoveChildElementBack(const String& aName) { return MoveBack(FindChild(fCurrentElement, aName)); }
bool TPmXMLTree::MoveChildElementToBeginning(const String& aName) {
  return MoveToBeginning(FindChild(fCurrentElement, aName));
}
bool TPmXMLTree::MoveChildElementToEnd(const String& aName) { return MoveToEnd(FindChild(fCurrentElement, aName)); }

// Texts

String TPmXMLTree::ElementName() const { return fCurrentElement ? String(fCurrentElement->Name) : String(); }
void TPmXMLTree::SetElementName(const String& aValue) {
  if (fCurrentElement) Assign(fCurrentElement->Name, aValue);
}
String TPmXMLTree::ElementText() const { return fCurrentElement ? String(fCurrentElement->Text) : String(); }
void TPmXMLTree::SetElementText(const String& aValue) {
  if (fCurrentElement) Assign(fCurrentElement->Text, aValue);
}

// A missing child is an error here, while GetChildElementTextDef answers with the default. There
// the default stands for a missing child only: an existing empty one gives an empty text.
String TPmXMLTree::GetChildElementText(const String& aName) {
  PPmXMLElement c = FindChild(fCurrentElement, aName);
  if (!c) throw EPmXMLTree(Format(u"Vnořený element \"%s\" nebyl nalezen", {aName}));
  // The element stays the same; the effect is that the attribute cursor returns to the first
  // attribute.
  SetCurrent(fCurrentElement);
  return String(c->Text);
}

void TPmXMLTree::SetChildElementText(const String& aName, const String& aValue) {
  PPmXMLElement c = FindChild(fCurrentElement, aName);
  if (!c) throw EPmXMLTree(Format(u"Vnořený element \"%s\" nebyl nalezen", {aName}));
  Assign(c->Text, aValue);
  SetCurrent(fCurrentElement);
}

String TPmXMLTree::GetChildElementTextDef(const String& aName, const String& aDefault) {
  PPmXMLElement c = FindChild(fCurrentElement, aName);
  return c ? String(c->Text) : aDefault;
}

// Attributes

bool TPmXMLTree::HasAttribute(const String& aName) const { return FindAttribute(aName) != nullptr; }

bool TPmXMLTree::GoToFirstAttribute() {
  if (!fCurrentElement || !fCurrentElement->AttribsHead) return false;
  fCurrentAttribute = fCurrentElement->AttribsHead;
  return true;
}

bool TPmXMLTree::GoToLastAttribute() {
  if (!fCurrentElement || !fCurrentElement->AttribsTail) return false;
  fCurrentAttribute = fCurrentElement->AttribsTail;
  return true;
}

bool TPmXMLTree::GoToNextAttribute() {
  if (!fCurrentAttribute || !fCurrentAttribute->Next) return false;
  fCurrentAttribute = fCurrentAttribute->Next;
  return true;
}

bool TPmXMLTree::GoToPreviousAttribute() {
  if (!fCurrentAttribute || !fCurrentAttribute->Prev) return false;
  fCurrentAttribute = fCurrentAttribute->Prev;
  return true;
}

bool TPmXMLTree::GoToAttribute(const String& aName) {
  PPmXMLAttribute a = FindAttribute(aName);
  if (!a) return false;
  fCurrentAttribute = a;
  return true;
}

// Appends without looking for an attribute of the same name, so the caller must know that there is
// none. SetAttribute looks first. The new attribute becomes current.
void TPmXMLTree::AddAttribute(const String& aName, const String& aValue) {
  PM_ASSERT(fCurrentElement != nullptr, u"No element exists");
  PPmXMLAttribute a = NewAttribute(aName, aValue);
  a->Prev = fCurrentElement->AttribsTail;
  if (fCurrentElement->AttribsTail)
    fCurrentElement->AttribsTail->Next = a;
  else
    fCurrentElement->AttribsHead = a;
  fCurrentElement->AttribsTail = a;
  fCurrentAttribute = a;
}

namespace {
// Mends the neighbours and the ends of the list but leaves the attribute's own links, so it has to
// be freed or linked anew afterwards.
void UnlinkAttribute(PPmXMLElement e, PPmXMLAttribute a) {
  if (a->Prev)
    a->Prev->Next = a->Next;
  else
    e->AttribsHead = a->Next;
  if (a->Next)
    a->Next->Prev = a->Prev;
  else
    e->AttribsTail = a->Prev;
}
}  // namespace

bool TPmXMLTree::DeleteAttribute() {
  if (!fCurrentAttribute || !fCurrentElement) return false;
  // The cursor steps back to the previous attribute. Of a, b, c, deleting b leaves a current, and
  // deleting a leaves none although b and c remain.
  PPmXMLAttribute prev = fCurrentAttribute->Prev;
  UnlinkAttribute(fCurrentElement, fCurrentAttribute);
  FreeAttribute(fCurrentAttribute);
  fCurrentAttribute = prev;
  return true;
}

bool TPmXMLTree::DeleteAttribute(const String& aName) {
  PPmXMLAttribute a = FindAttribute(aName);
  if (!a) return false;
  // The cursor never stays on a removed attribute: it steps back as DeleteAttribute does.
  if (a == fCurrentAttribute) fCurrentAttribute = a->Prev;
  UnlinkAttribute(fCurrentElement, a);
  FreeAttribute(a);
  return true;
}

String TPmXMLTree::AttributeName() const { return fCurrentAttribute ? String(fCurrentAttribute->Name) : String(); }
void TPmXMLTree::SetAttributeName(const String& aValue) {
  PM_ASSERT(fCurrentAttribute != nullptr);
  Assign(fCurrentAttribute->Name, aValue);
}
String TPmXMLTree::AttributeValue() const { return fCurrentAttribute ? String(fCurrentAttribute->Value) : String(); }
void TPmXMLTree::SetAttributeValue(const String& aValue) {
  PM_ASSERT(fCurrentAttribute != nullptr);
  Assign(fCurrentAttribute->Value, aValue);
}

// A missing attribute and an empty one both give an empty string; HasAttribute tells them apart.
String TPmXMLTree::GetAttribute(const String& aName) const {
  PPmXMLAttribute a = FindAttribute(aName);
  return a ? String(a->Value) : String();
}

void TPmXMLTree::SetAttribute(const String& aName, const String& aValue) {
  if (!fCurrentElement) return;
  PPmXMLAttribute a = FindAttribute(aName);
  if (a) {
    Assign(a->Value, aValue);
    return;
  }
  // AddAttribute makes the new attribute current, so the former position is put back: setting a
  // value by name does not move the attribute cursor.
  PPmXMLAttribute keep = fCurrentAttribute;
  AddAttribute(aName, aValue);
  fCurrentAttribute = keep;
}

// Bookmarks

void TPmXMLTree::SetBookmark(const TPmXMLTreeBookmark& aValue) {
  // A bookmark without an element fits an empty tree only. It holds plain pointers, so its element
  // and attribute must still exist when it is applied.
  if (!IsEmpty()) PM_ASSERT(aValue.Element != nullptr);
  // Both fields are set directly, since SetCurrent would replace the saved attribute with the
  // first one.
  fCurrentElement = aValue.Element;
  fCurrentAttribute = aValue.Attribute;
}

void TPmXMLTree::PushBookmark() { fBookmarkStack.push_back(Bookmark()); }

void TPmXMLTree::PopBookmark() {
  PM_ASSERT(!fBookmarkStack.empty(), u"Bookmark stack is empty");
  TPmXMLTreeBookmark b = fBookmarkStack.back();
  fBookmarkStack.pop_back();
  SetBookmark(b);
}

// --- Parsing ---

struct TPmXMLTree::TParseState {
  TPmXMLTree* Tree;
  XML_Parser Parser = nullptr;
  Integer Depth = 0;
  // TooDeep and Refused record why a callback stopped the parser. Expat itself would report just
  // an abort, so the loader builds its message from these flags.
  bool TooDeep = false;
  bool Refused = false;
  bool Utf16 = true;  // only expat's UTF-16 reader lets an unpaired surrogate through
  // An exception from a callback waits here until expat has returned, because it must not pass
  // through expat's C code.
  std::exception_ptr Error;
  // The open element's text while it arrives in pieces.
  String Pending;
  // The names met last, by a cheap hash of the name: most names come again soon.
  TPmXMLString Recent[256] = {};

  // One copy of each name read, shared by every element or attribute of that name.
  TPmXMLString Name(const XML_Char* aName) {
    std::u16string_view n(reinterpret_cast<const char16_t*>(aName));
    if (n.size() > UINT32_MAX / 4) throw EOutOfMemory();
    // Length, first and last unit choose one of 256 slots: for "id" it is 62 + 735 + 300 = 1097,
    // which leaves slot 73. An empty name is handled apart, as it has no first or last unit.
    TPmXMLString& slot = Recent[n.empty() ? 0 : (n.size() * 31 + n[0] * 7 + n.back() * 3) & 255];
    // The full comparison is needed because different names may share a slot. The one pushed out
    // is still found in the map.
    if (slot.View() == n) return slot;
    TPmXMLTreeStore& st = *Tree->fRoot->Store;
    auto it = st.Names.find(n);
    if (it == st.Names.end()) {
      auto* p = static_cast<char16_t*>(st.Alloc(n.size() * sizeof(char16_t)));
      // The name is copied into the store before it becomes a key, because expat's string is valid
      // just during the callback.
      std::memcpy(p, n.data(), n.size() * sizeof(char16_t));
      it = st.Names.emplace(std::u16string_view(p, n.size()), p).first;
    }
    // Room 0 marks the characters as shared. Drop does not free them and Assign allocates new
    // ones, so renaming one element does not rename the others.
    slot = {it->second, static_cast<uint32_t>(n.size()), 0};
    return slot;
  }

  // The gathered text becomes the element's (a blank one only when aBlank).
  void TakeText(PPmXMLElement e, bool aBlank) {
    if (Pending.empty()) return;
    if (aBlank || !IsBlankOrControl(Pending)) Tree->Assign(e->Text, Pending);
    Pending.clear();
  }
};

struct TPmXMLTreeCallbacks {
  using S = TPmXMLTree::TParseState;

  // To be called inside a catch block, where current_exception has something to return. The first
  // error is kept, and XML_FALSE stops the parser for good.
  static void Fail(S* s) {
    if (!s->Error) s->Error = std::current_exception();
    s->Tree->fExpat->StopParser(s->Parser, XML_FALSE);
  }

  static void XMLCALL XmlDecl(void* data, const XML_Char* version, const XML_Char* encoding, int) {
    auto* s = static_cast<S*>(data);
    // The declared name replaces one passed to the load, so a later save without an encoding
    // follows the document. A declaration without an encoding changes nothing.
    if (version && encoding) s->Tree->fDocumentEncoding = FromXMLChars(encoding);
  }

  static void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* s = static_cast<S*>(data);
    TPmXMLTree* t = s->Tree;
    try {
      // MaxDepth levels are accepted and the next one stops the load. The limit matters for
      // saving, where WriteElement calls itself once per level.
      if (++s->Depth > TPmXMLTree::MaxDepth) {
        s->TooDeep = true;
        t->fExpat->StopParser(s->Parser, XML_FALSE);
        return;
      }
      // Names and values are checked before anything is allocated, so a refused element leaves no
      // trace in the tree. The array holds names and values in turn and ends with null.
      bool names = ExpatNameLoadsEverywhere(name);
      for (const XML_Char** a = attrs; a && a[0] && names; a += 2)
        names = ExpatNameLoadsEverywhere(a[0]) && (!s->Utf16 || ExpatTextLoadsEverywhere(a[1]));
      if (!names) {
        s->Refused = true;
        t->fExpat->StopParser(s->Parser, XML_FALSE);
        return;
      }
      TPmXMLTreeStore& st = *t->fRoot->Store;
      // The element is linked before its name and attributes are filled in. If something fails in
      // between, it already belongs to the tree and is freed with it.
      auto* e = new (st.Alloc(sizeof(TPmXMLElement))) TPmXMLElement;
      if (!t->fRoot->Element) {
        t->fRoot->Element = e;
      } else {
        PM_ASSERT(t->fCurrentElement != nullptr);
        // Text before a child element stays only when it is more than blanks.
        s->TakeText(t->fCurrentElement, false);
        LinkBefore(t->fCurrentElement, e, nullptr);
      }
      t->SetCurrent(e);
      // Text is accepted from a start tag up to the next end tag. What follows a child inside its
      // parent is not gathered: with "x" before the child and "y" after it, the parent's text is
      // "x".
      t->fCanProcessText = true;
      e->Name = s->Name(name);
      for (const XML_Char** a = attrs; a && a[0]; a += 2) {
        auto* at = new (st.Alloc(sizeof(TPmXMLAttribute))) TPmXMLAttribute;
        at->Prev = e->AttribsTail;
        if (e->AttribsTail)
          e->AttribsTail->Next = at;
        else
          e->AttribsHead = at;
        e->AttribsTail = at;
        at->Name = s->Name(a[0]);
        t->Assign(at->Value, reinterpret_cast<const char16_t*>(a[1]));
      }
    } catch (...) {
      Fail(s);
    }
  }

  static void XMLCALL EndElement(void* data, const XML_Char*) {
    auto* s = static_cast<S*>(data);
    TPmXMLTree* t = s->Tree;
    // The end of a refused element still arrives after the parser was stopped.
    if (s->Refused || s->TooDeep) return;
    --s->Depth;
    try {
      // At the end of an element blanks are kept too, so an element holding a single space keeps
      // it, while blanks before a child element are dropped.
      s->TakeText(t->fCurrentElement, true);
      // The root stays current after its own end, as there is no parent to go to.
      if (!t->IsRootElement()) PM_ASSERT(t->GoToParentElement(1));
      t->fCanProcessText = false;
    } catch (...) {
      Fail(s);
    }
  }

  static void XMLCALL CharData(void* data, const XML_Char* chars, int len) {
    auto* s = static_cast<S*>(data);
    TPmXMLTree* t = s->Tree;
    // Text between an end tag and the next start tag, in most documents indentation, is skipped
    // here.
    if (!t->fCanProcessText) return;
    // The text has a length and no closing zero, hence the overload that takes one.
    if (s->Utf16 && !ExpatTextLoadsEverywhere(chars, static_cast<size_t>(len))) {
      s->Refused = true;
      t->fExpat->StopParser(s->Parser, XML_FALSE);
      t->fCanProcessText = false;
      return;
    }
    try {
      PM_ASSERT(t->fCurrentElement != nullptr);
      // Expat may deliver one text in several calls, for instance around references and line ends.
      // The pieces are joined here, and TakeText moves the result into the tree once.
      String& text = s->Pending;
      const char16_t* p = reinterpret_cast<const char16_t*>(chars);
      const char16_t* end = p + len;
      // Line ends are kept as CR LF.
      while (p != end) {
        const char16_t* lf = std::char_traits<char16_t>::find(p, static_cast<size_t>(end - p), u'\n');
        if (!lf) {
          text.append(p, end);
          break;
        }
        text.append(p, lf);
        // Expat reports a line end as a single LF, so "a", LF, "b" becomes "a", CR, LF, "b". A CR
        // that is already there is not doubled. The first test keeps lf[-1] from reading in front
        // of the piece.
        if (lf == reinterpret_cast<const char16_t*>(chars) || lf[-1] != u'\r') text.push_back(u'\r');
        text.push_back(u'\n');
        p = lf + 1;
      }
    } catch (...) {
      Fail(s);
    }
  }
};

void TPmXMLTree::LoadFromStream(TStream* aStream, const String& aEncoding) {
  PM_ASSERT(aStream != nullptr);
  // The former content goes before reading starts. A failed load does not bring it back, and what
  // was read before the error stays in the tree.
  Clear();
  fCanProcessText = false;
  const TPmExpatApi& x = *fExpat;
  XML_Parser p;
  if (!aEncoding.empty()) {
    fDocumentEncoding = aEncoding;
    // An encoding given to expat at creation takes precedence over the one the document declares.
    p = x.ParserCreate(reinterpret_cast<const XML_Char*>(aEncoding.c_str()));
  } else {
    p = x.ParserCreate(nullptr);
  }
  if (!p) throw EOutOfMemory();
  TParseState state{this};
  state.Parser = p;
  auto raise = [&](int code) {
    // The reasons found by the callbacks come first, because expat's own code then says merely
    // that parsing was aborted.
    String text = state.TooDeep   ? String(u"elements nested too deeply")
                  : state.Refused ? ExpatErrorText(x, XML_ERROR_INVALID_TOKEN)
                                  : ExpatErrorText(x, code);
    throw EPmXMLTree(Format(u"Chyba XML parseru: %s", {text}));
  };
  {
    // Frees the parser on every way out, exceptions included. The state is declared earlier and so
    // outlives the parser that points to it.
    TScopeExit atEnd([&] { x.ParserFree(p); });
    x.SetUserData(p, &state);
    x.SetXmlDeclHandler(p, &TPmXMLTreeCallbacks::XmlDecl);
    x.SetElementHandler(p, &TPmXMLTreeCallbacks::StartElement, &TPmXMLTreeCallbacks::EndElement);
    x.SetCharacterDataHandler(p, &TPmXMLTreeCallbacks::CharData);
    // This handler gets a data pointer of its own and not the parse state; it just passes the
    // pointer on.
    x.SetUnknownEncodingHandler(p, &PmUnknownEncodingHandler, this);
    Int64 count;
    bool first = true;
    do {
      // Expat lends its own buffer, so the stream reads straight into it without a second copy.
      void* buf = x.GetBuffer(p, fReadBufferSize);
      if (!buf) {
        int code = x.GetErrorCode(p);
        // A parser that has already finished gives no more buffers, and this ends the loop
        // normally. Other codes are real errors.
        if (code != XML_ERROR_FINISHED) raise(code);
        count = 0;
      } else {
        count = aStream->Read(buf, fReadBufferSize);
        // A negative count is treated as the end of the data. The final call with zero bytes is
        // still needed: it lets expat report a document that breaks off.
        if (count < 0) count = 0;
        // A passed encoding may be UTF-16 whatever the bytes look like.
        if (first && count >= 2 && aEncoding.empty()) state.Utf16 = LooksLikeUtf16(static_cast<const Byte*>(buf));
        // The guess is made from the first read alone. If that brings fewer than two bytes, Utf16
        // stays true and the stricter check applies.
        first = false;
        if (x.ParseBuffer(p, static_cast<int>(count), count <= 0) != XML_STATUS_OK) {
          // An exception stored by a callback is the true cause and goes first; the parser's
          // failure is just its consequence.
          if (state.Error) std::rethrow_exception(state.Error);
          raise(x.GetErrorCode(p));
        }
        if (state.Error) std::rethrow_exception(state.Error);
      }
    } while (count != 0);
  }
  // The callbacks have left the cursor on the root; going there again also puts the attribute
  // cursor on its first attribute.
  GoToRootElement();
}

void TPmXMLTree::LoadFromFile(const String& aFileName, const String& aEncoding) {
  TOwned<TFileStream> fs(New<TFileStream>(aFileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(fs.get(), aEncoding);
}

// --- Writing ---

namespace {
// Tab, CR and LF stand as references in attribute values, where a parser turns them into
// blanks. In texts every CR LF is written as LF, and a CR of its own as a reference.
String EscapeTree(std::u16string_view s, bool attr) {
  // Most strings need no change and are returned as they are. A plain LF in a text is not searched
  // for, since it is written unchanged; a CR LF is found by its CR.
  if (s.find_first_of(attr ? std::u16string_view(u"&<>\"'\t\r\n", 8) : std::u16string_view(u"&<>\"'\r", 6)) ==
      String::npos)
    return String(s);
  String r;
  r.reserve(s.size() + 16);
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    switch (c) {
      case u'&': r += u"&amp;"; break;
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'"': r += u"&quot;"; break;
      case u'\'': r += u"&apos;"; break;
      case u'\t': attr ? r.append(u"&#9;") : r.append(1, c); break;
      case u'\n': attr ? r.append(u"&#10;") : r.append(1, c); break;
      case u'\r':
        // In a text the CR of a CR LF is left out and the LF follows in the next step, which
        // undoes what loading added. A CR elsewhere needs a reference, or a parser would turn it
        // into LF.
        if (attr || i + 1 == s.size() || s[i + 1] != u'\n') r += u"&#13;";
        break;
      default: r.push_back(c);
    }
  }
  return r;
}

// A name cannot hold character references, so one that does not fit the encoding ends the save
// with an error instead of being altered.
void WriteTreeName(TPmXMLOutput& out, std::u16string_view name) {
  if (!out.WriteWhole(name))
    throw EPmXMLTree(Format(u"Název \"%s\" nelze zapsat v kódování \"%s\"", {String(name), out.EncodingName()}));
}
}  // namespace

void TPmXMLTree::WriteElement(TPmXMLOutput& out, PPmXMLElement e, Integer level) {
  // The level is the number of tabs in front of the tags, 0 for the root.
  if (fIndented) out.Write(String(static_cast<size_t>(level), u'\t'));
  out.Write(u"<");
  WriteTreeName(out, e->Name);
  for (PPmXMLAttribute a = e->AttribsHead; a; a = a->Next) {
    out.Write(u" ");
    WriteTreeName(out, a->Name);
    out.Write(u"=\"");
    out.WriteText(EscapeTree(a->Value, true));
    out.Write(u"\"");
  }
  // An element with neither text nor children gets the short closed form.
  if (!e->Text.empty() || e->FirstChild) {
    out.Write(u">");
    // The text comes before all children, the place from which loading takes it.
    out.WriteText(EscapeTree(e->Text, false));
    if (e->FirstChild) {
      if (fIndented) out.Write(u"\n");
      for (PPmXMLElement c = e->FirstChild; c; c = c->NextSibling) WriteElement(out, c, level + 1);
      if (fIndented) out.Write(String(static_cast<size_t>(level), u'\t'));
    }
    out.Write(u"</");
    WriteTreeName(out, e->Name);
    out.Write(fIndented ? u">\n" : u">");
  } else {
    out.Write(fIndented ? u"/>\n" : u"/>");
  }
}

void TPmXMLTree::SaveToStream(TStream* aStream, const String& aEncoding) {
  PM_ASSERT(aStream != nullptr);
  PPmXMLElement remembered = fCurrentElement;
  // The encoding passed in comes first, then the document's, then UTF-8. The same name goes into
  // the declaration and to the encoder, so the two agree.
  String name = !aEncoding.empty() ? aEncoding : !fDocumentEncoding.empty() ? fDocumentEncoding : String(u"UTF-8");
  TScopeExit atEnd([&] { SetCurrent(remembered); });
  TPmXMLOutput out(aStream, name);
  out.Write(Format(u"<?xml version=\"1.0\" encoding=\"%s\"?>", {name}) + u"\n");
  // For an empty tree just the declaration is written.
  if (fRoot->Element) WriteElement(out, fRoot->Element, 0);
  // Without this call the bytes still in the buffer would be lost, as the output's destructor does
  // not write them.
  out.Flush();
}

void TPmXMLTree::SaveToFile(const String& aFileName, const String& aEncoding) {
  // fmCreate replaces a file that already exists.
  TOwned<TFileStream> fs(New<TFileStream>(aFileName, fmCreate));
  SaveToStream(fs.get(), aEncoding);
}

String TPmXMLTree::GetPreviewString() {
  if (!fRoot->Element) return String();
  PPmXMLElement remembered = fCurrentElement;
  String name = fDocumentEncoding.empty() ? String(u"UTF-8") : fDocumentEncoding;
  String r;
  {
    TScopeExit atEnd([&] { SetCurrent(remembered); });
    TOwned<TMemoryStream> ms(New<TMemoryStream>());
    // The text is encoded and decoded again with the document's encoding, so the preview shows
    // references where that encoding lacks a character. The declaration is left out.
    TOwned<TEncoding> enc(NewEncodingForName(name));
    {
      TPmXMLOutput out(ms.get(), name);
      WriteElement(out, fRoot->Element, 0);
      // The bytes have to reach the memory stream before it is read below.
      out.Flush();
    }
    r = enc->GetString(ms->Memory(), static_cast<size_t>(ms->GetSize()));
  }
  return r;
}

void InitializeXMLTree() {}

void FinalizeXMLTree() {
  std::lock_guard g(SharedLock());
  // The table goes before the library its pointers lead into. References obtained from
  // SharedExpatApi end here; a later call would load the library again.
  delete gSharedApi;
  gSharedApi = nullptr;
  if (gSharedLib) {
    TPmDynamicLibrary* lib = gSharedLib;
    gSharedLib = nullptr;
    FreeObj(lib);
  }
  // The chosen name is forgotten as well, so a later load falls back to the default library.
  delete gExpatLibraryName;
  gExpatLibraryName = nullptr;
}
