/*
 * Checks how TMemIniFile turns a file's bytes into sections and values. The fixture makes a
 * temporary folder for the test, Write puts exact bytes there and returns the path in the
 * library's form, and the tests build a reader on that path and query it by section and key.
 * String queries pass a default that the file does not hold, which tells a found value from a
 * fallback. Reading under a size limit is checked with the debugger output captured, and one test
 * fills the reader from a string list instead of a file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/TestSupport.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/Encoding.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/IniFiles.h"
#include "sys/system/StringList.h"

namespace {

class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pminiXXXXXX";
    // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array. A fatal
    // failure here keeps the test body from running.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fPosix = tmpl;
    fDir = FromPosixPath(fPosix) + u"\\";
  }
  void TearDown() override { RunCommand("rm -rf '" + fPosix + "'"); }
  String Write(const std::string& bytes, const char* name = "a.ini") {
    // The stream is a temporary, closed at the end of this statement and so before a reader opens
    // the path. Binary mode and std::string keep line ends and zero bytes as given.
    std::ofstream(fPosix + "/" + name, std::ios::binary) << bytes;
    return fDir + UTF8ToString(name);
  }
  std::string fPosix;
  String fDir;
};

// Copies the list into a vector so that one comparison covers count, order and spelling.
std::vector<String> Lines(TStrings* s) {
  std::vector<String> r;
  for (Integer i = 0; i < s->Count(); ++i) r.push_back(s->Strings(i));
  return r;
}

TEST_F(IniFiles, ReadsValuesWhateverTheCaseAndLayout) {
  TOwned<TMemIniFile> ini = NewOwned<TMemIniFile>(Write(
      "top=ignored\r\n"
      "; comment\r\n"
      "[Client]\r\n"
      "  ServerName =  db01  \r\n"
      "Empty=\r\n"
      "broken line\r\n"
      "=no name\r\n"
      "# another comment\n"
      "Dup=first\n"
      "DUP=second\n"
      "[ logs ]\n"
      "Level=3\n"
      "[CLIENT]\n"
      "Extra=1\n"
      "Dup=third"));
  EXPECT_EQ(ini->ReadString(u"client", u"SERVERNAME", u"d"), u"db01");
  // A key with nothing after the equals sign counts as present: its empty value wins over the
  // default.
  EXPECT_EQ(ini->ReadString(u"Client", u"Empty", u"d"), u"");
  EXPECT_EQ(ini->ReadString(u"Client", u"Missing", u"d"), u"d");
  // The first of three wins: DUP=second in the same block and Dup=third under the repeated
  // [CLIENT] are both passed over.
  EXPECT_EQ(ini->ReadString(u"Client", u"Dup", u"d"), u"first");
  EXPECT_EQ(ini->ReadString(u"Client", u"Extra", u"d"), u"1");  // a repeated section is merged
  EXPECT_EQ(ini->ReadString(u"Logs", u"level", u"d"), u"3");
  EXPECT_EQ(ini->ReadString(u"Nowhere", u"top", u"d"), u"d");
  EXPECT_TRUE(ini->SectionExists(u"LOGS"));
  EXPECT_FALSE(ini->SectionExists(u"Server"));
  EXPECT_TRUE(ini->ValueExists(u"client", u"empty"));
  EXPECT_FALSE(ini->ValueExists(u"client", u"broken line"));

  TOwned<TStringList> names = NewOwned<TStringList>();
  // The leftover entry shows that ReadSections replaces the list's content instead of adding to
  // it.
  names->Add(u"stale");
  ini->ReadSections(names.get());
  EXPECT_EQ(Lines(names.get()), (std::vector<String>{u"Client", u"logs"}));
  ini->ReadSection(u"CLIENT", names.get());
  // Names keep the spelling and order of their first appearance, with Extra from the repeated
  // section at the end; the lines without a name or an equals sign add none.
  EXPECT_EQ(Lines(names.get()), (std::vector<String>{u"ServerName", u"Empty", u"Dup", u"Extra"}));
  ini->ReadSection(u"none", names.get());
  EXPECT_EQ(names->Count(), 0);
}

// ReadBool follows the integer reading: 0 is false, another number such as 2 or -5 is true, and
// text that is no whole 32-bit number, such as 12abc or 99999999999, gives the default.
TEST_F(IniFiles, NumbersAndBooleans) {
  struct Case {
    const char* value;
    Integer asInteger;  // with the default 77
    bool asBool;        // with the default true
  } cases[] = {
      {"31", 31, true},          {"0x1F", 31, true},       {"0X1f", 31, true},
      {"$1F", 31, true},         {"-5", -5, true},         {"0", 0, false},
      {"2", 2, true},            {"", 77, true},           {"yes", 77, true},
      {"12abc", 77, true},       {"99999999999", 77, true}, {"0x", 77, true},
      {"2147483647", 2147483647, true},
  };
  for (const Case& c : cases) {
    TOwned<TMemIniFile> ini = NewOwned<TMemIniFile>(Write(std::string("[S]\nK=") + c.value + "\n"));
    EXPECT_EQ(ini->ReadInteger(u"S", u"K", 77), c.asInteger) << c.value;
    EXPECT_EQ(ini->ReadBool(u"S", u"K", true), c.asBool) << c.value;
  }
  TOwned<TMemIniFile> ini = NewOwned<TMemIniFile>(Write("[S]\nK=abc\n"));
  // With false as the default the unreadable value reads false, so the true results for such text
  // above came from the default.
  EXPECT_FALSE(ini->ReadBool(u"S", u"K", false));
  EXPECT_FALSE(ini->ReadBool(u"S", u"Missing", false));
}

TEST_F(IniFiles, EncodingFromTheMarkElseTheAnsiPage) {
  // "Č" is 0xC8 in the 8-bit page, C4 8C in UTF-8.
  TOwned<TMemIniFile> ansi = NewOwned<TMemIniFile>(Write("[S]\nK=\xC8\n", "ansi.ini"));
  EXPECT_EQ(ansi->ReadString(u"S", u"K", u""), u"Č");
  TOwned<TMemIniFile> utf8 = NewOwned<TMemIniFile>(Write("\xEF\xBB\xBF[S]\nK=\xC4\x8C\n", "utf8.ini"));
  EXPECT_EQ(utf8->ReadString(u"S", u"K", u""), u"Č");
  // The length is given because the zero bytes would end a C string early: 2 bytes of mark, 12 for
  // six characters and 2 for U+010C, low byte first, make 16.
  TOwned<TMemIniFile> utf16 =
      NewOwned<TMemIniFile>(Write(std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\x0C\x01", 16), "utf16.ini"));
  EXPECT_EQ(utf16->ReadString(u"s", u"k", u""), u"Č");
  // Bytes that are no UTF-8 after a UTF-8 mark read as replacement characters, not an error.
  TOwned<TMemIniFile> bad = NewOwned<TMemIniFile>(Write("\xEF\xBB\xBF[S]\nK=\xFF\nN=5\n", "bad.ini"));
  EXPECT_EQ(bad->ReadInteger(u"S", u"N", 0), 5);
  // The replacement character is no number, so K falls back to 9 while N, on the line after it, is
  // still read.
  EXPECT_EQ(bad->ReadInteger(u"S", u"K", 9), 9);
}

TEST_F(IniFiles, MissingFileIsEmptyAndAFolderIsAnError) {
  TOwned<TMemIniFile> missing = NewOwned<TMemIniFile>(fDir + u"none.ini");
  EXPECT_EQ(missing->ReadString(u"S", u"K", u"d"), u"d");
  EXPECT_EQ(missing->FileName(), fDir + u"none.ini");
  EXPECT_THROW(NewOwned<TMemIniFile>(fDir), EFOpenError);
}

// A configuration read with a bound: a FIFO or a device of that name neither stalls nor floods
// the reader, a file over the limit is ignored, each with a line in the debugger output; a
// missing file is ignored without one.
TEST_F(IniFiles, BoundedReadTakesOnlyARegularFileWithinTheLimit) {
  const std::string content = "[S]\nK=v\n";  // 8 bytes
  Write(content, "exact.ini");
  // One byte more makes 9, just over the limit of 8; the added # would only be a comment line, so
  // size alone decides.
  Write(content + "#", "over.ini");
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo((fPosix + "/fifo.ini").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (fPosix + "/zero.ini").c_str()), 0);
  std::vector<String> reported;
  // The call returns the sink it replaces, which is put back after the loop; the new one writes
  // into the local reported.
  const TDebugOutputSink saved = SetDebugOutputSink([&](const String& text) { reported.push_back(text); });
  const struct {
    const char16_t* Name;
    const char16_t* Value;
    const char16_t* Why;  // nullptr: nothing reported
  } cases[] = {
      {u"exact.ini", u"v", nullptr},
      {u"over.ini", u"d", u"larger than 8 bytes"},
      {u"fifo.ini", u"d", u"not a regular file"},
      {u"zero.ini", u"d", u"not a regular file"},
      {u"none.ini", u"d", nullptr},
  };
  for (const auto& c : cases) {
    reported.clear();
    TOwned<TMemIniFile> ini = NewOwned<TMemIniFile>(fDir + c.Name, TMemIniFile::TBoundedRead{8});
    EXPECT_EQ(ini->ReadString(u"S", u"K", u"d"), c.Value) << U8(c.Name);
    if (!c.Why) {
      EXPECT_TRUE(reported.empty()) << U8(c.Name);
      continue;
    }
    ASSERT_EQ(reported.size(), 1u) << U8(c.Name);
    EXPECT_NE(reported[0].find(c.Why), String::npos) << U8(reported[0]);
    EXPECT_NE(reported[0].find(UTF8ToString(fPosix)), String::npos) << U8(reported[0]);
  }
  SetDebugOutputSink(saved);
  // The bound does not soften the folder case: it still raises, unlike the FIFO and the device,
  // which are ignored.
  EXPECT_THROW(NewOwned<TMemIniFile>(fDir, TMemIniFile::TBoundedRead{}), EFOpenError);
  EXPECT_EQ(TMemIniFile::MaxConfigurationSize, 4u << 20);
}

TEST_F(IniFiles, ContentFromLines) {
  // The missing file gives an empty reader to fill; the same key x then has to stay separate in A
  // and B.
  TOwned<TMemIniFile> ini = NewOwned<TMemIniFile>(fDir + u"none.ini");
  TOwned<TStringList> lines = NewOwned<TStringList>();
  lines->AddStrings({u"[A]", u"x=1", u"[B]", u"x=2"});
  ini->SetStrings(lines.get());
  EXPECT_EQ(ini->ReadInteger(u"a", u"x", 0), 1);
  EXPECT_EQ(ini->ReadInteger(u"b", u"x", 0), 2);
}

}  // namespace
