/*
 * Tests text and form helpers first, then an adapter that wraps string, path, environment, network
 * and file search functions. The text cases are tables or single calls without shared state. The
 * file search runs on a real temporary tree, which the fixture builds before each test and deletes
 * after it. Paths go to the adapter with backslashes, while shell commands get the POSIX spelling
 * of the same folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "common/TestSupport.h"
#include "runtime/iRARIduDedid.h"
#include "runtime/uMixFunc.h"
#include "sys/os/OsServices.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/SizeConstraints.h"
#include "sys/system/StringList.h"

namespace {

using namespace uMixFunc;

// Builds the name=value list for one call and frees it on return, so each case fits on a line.
String Replace(const String& text, std::initializer_list<String> lines, bool upper = false) {
  TOwned<TStringList> list(New<TStringList>());
  list->AddStrings(lines);
  return ReplaceNamesByStrings(text, list.get(), upper);
}

TEST(MixFunc, ReplaceNamesByStrings) {
  EXPECT_EQ(Replace(u"Dear NAME", {u"NAME=Smith"}), u"Dear Smith");
  EXPECT_EQ(Replace(u"Dear NAME", {u"NAME=Smith"}, true), u"Dear SMITH");
  EXPECT_EQ(Replace(u"Dear name and NAME", {u"NAME=Smith"}), u"Dear Smith and Smith");
  EXPECT_EQ(Replace(u"Dear name", {u"NAME=Smith"}), u"Dear Smith");  // replaced, though not found by case
  // The lines are applied in order: {A} gives x{B}, and the {B} line, still to come, turns that
  // into xy.
  EXPECT_EQ(Replace(u"{A}", {u"{A}=x{B}", u"{B}=y"}), u"xy");         // a later line: the same pass
  // Passes repeat until nothing changes. The first gives x{B}, since the {B} line has gone by; the
  // second gives xy{C} and then xyz.
  EXPECT_EQ(Replace(u"{A}", {u"{B}=y{C}", u"{A}=x{B}", u"{C}=z"}), u"xyz");  // an earlier one: next pass
  EXPECT_EQ(Replace(u"{A}", {u"{A}=1", u"{A}=2"}), u"1");             // the first line of a name
  // Names are matched without regard to case, so n would match N again and again; a value that
  // equals its own name counts as done.
  EXPECT_EQ(Replace(u"N", {u"N=n"}), u"n");                            // its own name in another case ends
  // A line without an equals sign, or with an empty name, is skipped; an empty name would match at
  // every position.
  EXPECT_EQ(Replace(u"a=b", {u"novalue", u"=x"}), u"a=b");
  EXPECT_EQ(ReplaceNamesByStrings(u"NAME", nullptr, true), u"NAME");
  // Values that bring their names back would never end.
  EXPECT_THROW(Replace(u"N", {u"N=aNb"}), EInvalidOperation);
  // {A} and {B} turn into each other, so no pass would be the last; the error takes the place of
  // an endless loop.
  EXPECT_THROW(Replace(u"{A}", {u"{A}={B}", u"{B}={A}"}), EInvalidOperation);
  EXPECT_EQ(Replace(u"none", {u"{A}={B}", u"{B}={A}"}), u"none");  // harmless while unused
}

TEST(MixFunc, CzechRecordTexts) {
  // Czech needs three forms: one for 1, one for 2 to 4 and one for 0 and from 5 up. The message
  // has its own sentence for 0, and a negative count takes the last form.
  const struct {
    Integer count;
    const char16_t *question, *message;
  } cases[] = {
      {0, u"Opravdu chcete vymazat 0 označených záznamů?", u"Nebyly vymazány žádné záznamy."},
      {1, u"Opravdu chcete vymazat 1 označený záznam?", u"Byl vymazán 1 záznam."},
      {2, u"Opravdu chcete vymazat 2 označené záznamy?", u"Byly vymazány 2 záznamy."},
      {4, u"Opravdu chcete vymazat 4 označené záznamy?", u"Byly vymazány 4 záznamy."},
      {5, u"Opravdu chcete vymazat 5 označených záznamů?", u"Bylo vymazáno 5 záznamů."},
      {-1, u"Opravdu chcete vymazat -1 označených záznamů?", u"Bylo vymazáno -1 záznamů."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDeleteRecordsQuestion(c.count), c.question) << c.count;
    EXPECT_EQ(FormatDeletedRecordsMessage(c.count), c.message) << c.count;
  }
}

TEST(MixFunc, RollFormConstraints) {
  const struct {
    Byte kind;
    Integer width, height;
  } cases[] = {{0, 900, 550}, {1, 400, 300}, {2, 900, 550}, {3, 900, 550}, {4, 7, 8}, {255, 7, 8}};
  for (const auto& c : cases) {
    TOwned<TSizeConstraints> constraints(New<TSizeConstraints>());
    // The odd start values 7 and 8 show whether a kind sets anything: 4 and 255 are unknown and
    // leave both as they were.
    constraints->SetMinWidth(7);
    constraints->SetMinHeight(8);
    SetRollFormConstraints(constraints.get(), c.kind);
    EXPECT_EQ(constraints->MinWidth(), c.width) << int(c.kind);
    EXPECT_EQ(constraints->MinHeight(), c.height) << int(c.kind);
    EXPECT_EQ(constraints->MaxWidth(), 0);
  }
  // Null constraints are accepted and ignored.
  SetRollFormConstraints(nullptr, 1);
}

TEST(Adapter, StringHelpers) {
  EXPECT_EQ(RARIduDedid::StrBefore(u"::", u"a::b::c"), u"a");
  // Without the separator the whole text comes back, not an empty one.
  EXPECT_EQ(RARIduDedid::StrBefore(u";", u"abc"), u"abc");
  EXPECT_EQ(RARIduDedid::StrCompare(u"Kůň", u"KŮŇ", false), 0);
  EXPECT_NE(RARIduDedid::StrCompare(u"Kůň", u"KŮŇ", true), 0);
  // When one text is the beginning of the other, the result is the difference in length: 2 - 4 =
  // -2. Callers should otherwise rely on the sign alone.
  EXPECT_EQ(RARIduDedid::StrCompare(u"ab", u"abcd"), -2);
  // Case is ignored unless the third argument asks for it, so AB matches the start of abcd and 4 -
  // 2 = 2 remains.
  EXPECT_EQ(RARIduDedid::StrCompare(u"abcd", u"AB"), 2);
  EXPECT_LT(RARIduDedid::StrCompare(u"abc", u"abd"), 0);
  EXPECT_EQ(RARIduDedid::StrUpper(u"šárka"), u"ŠÁRKA");
  // The trailing backslash is kept, so a file name can be appended directly, and a path that
  // already ends in one comes back unchanged.
  EXPECT_EQ(RARIduDedid::PathExtractFileDirFixed(u"C:\\dir\\file.txt"), u"C:\\dir\\");
  EXPECT_EQ(RARIduDedid::PathExtractFileDirFixed(u"C:\\dir\\"), u"C:\\dir\\");
}

TEST(Adapter, MachineFacts) {
  // One variable refers to the other, so the last argument shows its effect: false returns the raw
  // text, true puts b in place of the reference.
  ASSERT_TRUE(os::SetEnvironmentVariable(u"PM_MIX_A", u"a%PM_MIX_B%"));
  ASSERT_TRUE(os::SetEnvironmentVariable(u"PM_MIX_B", u"b"));
  String value;
  EXPECT_TRUE(RARIduDedid::GetEnvironmentVar(u"PM_MIX_A", value, false));
  EXPECT_EQ(value, u"a%PM_MIX_B%");
  EXPECT_TRUE(RARIduDedid::GetEnvironmentVar(u"PM_MIX_A", value, true));
  EXPECT_EQ(value, u"ab");
  EXPECT_FALSE(RARIduDedid::GetEnvironmentVar(u"PM_MIX_MISSING", value, true));
  // The environment belongs to the whole process, so both names are removed for the tests that
  // follow.
  unsetenv("PM_MIX_A");
  unsetenv("PM_MIX_B");

  EXPECT_EQ(RARIduDedid::GetLocalComputerName(), os::GetComputerName());
  EXPECT_EQ(RARIduDedid::GetIPAddress(u"localhost"), u"127.0.0.1");
  EXPECT_EQ(RARIduDedid::GetIPAddress(u"127.0.0.1"), u"127.0.0.1");
  EXPECT_EQ(RARIduDedid::GetIPAddress(u""), u"");
}

// Gives each test a fresh folder with plain, hidden, read-only and nested files, and a List helper
// that runs one search in it.
class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/pmflXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fPosix = tmpl;
    fDir = FromPosixPath(fPosix) + u"\\";
    for (const char16_t* name : {u"a.txt", u"b.log", u".hidden.txt", u"sub\\c.txt", u"sub\\deep\\d.txt",
                                 u"other\\e.txt"}) {
      // The parent folder has to exist before the file can be created; for the files at the top it
      // is already there.
      ForceDirectories(ExtractFilePath(fDir + name));
      THandle h = FileCreate(fDir + name);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      FileClose(h);
    }
    // Without the write permission b.log is reported as read-only, just as the leading dot makes
    // .hidden.txt a hidden file.
    RunCommand("chmod a-w '" + fPosix + "/b.log'");
  }
  void TearDown() override { RunCommand("rm -rf '" + fPosix + "'"); }
  std::vector<String> List(const String& mask, Integer attr, TJclAttributeMatch match, TFileListOptions options,
                           const String& subfolders = String(), const TFileMatchFunc& func = nullptr) {
    TOwned<TStringList> files(New<TStringList>());
    EXPECT_TRUE(RARIduDedid::AdvBuildFileList(fDir + mask, attr, files.get(), match, options, subfolders, func));
    std::vector<String> v = files->ToStringArray();
    // The order in which a file system lists entries is not fixed, so the names are sorted before
    // comparing.
    std::sort(v.begin(), v.end());
    return v;
  }
  std::string fPosix;
  String fDir;
};

TEST_F(FileList, MasksAttributesAndSubfolders) {
  using V = std::vector<String>;
  EXPECT_EQ(List(u"*.txt", 0, amAny, 0), (V{u".hidden.txt", u"a.txt"}));
  EXPECT_EQ(List(u"*.txt;*.log", 0, amAny, 0), (V{u".hidden.txt", u"a.txt", u"b.log"}));
  // With amAny the directory bit adds folders to the files; with amSuperSetOf below it is
  // required, so only folders remain.
  EXPECT_EQ(List(u"*", faDirectory, amAny, 0), (V{u".hidden.txt", u"a.txt", u"b.log", u"other", u"sub"}));
  EXPECT_EQ(List(u"*", faDirectory, amSuperSetOf, 0), (V{u"other", u"sub"}));
  // amExact wants the archive bit and no other, which leaves out the hidden and the read-only
  // file.
  EXPECT_EQ(List(u"*", faArchive, amExact, 0), (V{u"a.txt"}));
  // amSubSetOf allows no bit outside the given ones: the hidden file now passes, while b.log and
  // the folders still fail.
  EXPECT_EQ(List(u"*", faArchive | faHidden, amSubSetOf, 0), (V{u".hidden.txt", u"a.txt"}));
  EXPECT_EQ(List(u"*", faReadOnly, amSuperSetOf, flFullNames), (V{fDir + u"b.log"}));
  EXPECT_EQ(List(u"*.txt", 0, amAny, flRecursive),
            (V{u".hidden.txt", u"a.txt", u"other\\e.txt", u"sub\\c.txt", u"sub\\deep\\d.txt"}));
  // The folder mask is tested at every level. other fails s* at the top, and deep fails it inside
  // sub, so d.txt is not reached.
  EXPECT_EQ(List(u"*.txt", 0, amAny, flRecursive | flMaskedSubfolders, u"s*"),
            (V{u".hidden.txt", u"a.txt", u"sub\\c.txt"}));
  const TFileMatchFunc startsWithA = [](Integer, const String& name, Integer) {
    return ExtractFileName(name).substr(0, 1) == u"a";
  };
  EXPECT_EQ(List(u"*", 0, amCustom, 0, String(), startsWithA), (V{u"a.txt"}));
  // With amCustom the function alone decides, and without one nothing matches; the search itself
  // still succeeds.
  EXPECT_EQ(List(u"*", 0, amCustom, 0), V{});

  TOwned<TStringList> files(New<TStringList>());
  // A missing start folder is a failure, which differs from a search that finds nothing.
  EXPECT_FALSE(RARIduDedid::AdvBuildFileList(fDir + u"missing\\*", 0, files.get(), amAny, 0));
  EXPECT_FALSE(RARIduDedid::AdvBuildFileList(fDir + u"*", 0, nullptr, amAny, 0));
}

}  // namespace
