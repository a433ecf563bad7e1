/*
 * Checks the registry emulation that keeps user keys in a text file and answers some machine keys
 * from fixed values. The fixture points PM_REGISTRY_FILE at a fresh folder, so the tests read and
 * write through the public functions without touching a real store. The last test leaves the file
 * out and feeds the parser and formatter text directly.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "common/TestSupport.h"
#include "sys/os/Registry.h"
#include "sys/system/FileSystem.h"

namespace {

using os::TRegRoot;
const String kPellam = os::kRegPellamKey;

// Each test has a store of its own in a fresh folder.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a literal, because mkdtemp writes the chosen name over the X characters.
    char tmpl[] = "/tmp/pm_reg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fDir = tmpl;
    // The folder "sub" does not exist yet, so the first write has to create it.
    fFile = fDir + "/sub/registry";
    setenv("PM_REGISTRY_FILE", fFile.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PM_REGISTRY_FILE");
    RunCommand("rm -rf '" + fDir + "'");
  }
  std::string fDir, fFile;
};

TEST_F(RegistryTest, ValuesPersistAndCompareWithoutCase) {
  String v;
  EXPECT_FALSE(os::RegKeyExists(TRegRoot::CurrentUser, kPellam));
  EXPECT_FALSE(os::RegReadString(TRegRoot::CurrentUser, kPellam, u"Development", v));
  EXPECT_FALSE(os::RegDeleteValue(TRegRoot::CurrentUser, kPellam, u"Development"));

  // Holds the characters the text format uses itself (quotes, backslashes, line ends, brackets,
  // equals sign) and letters outside ASCII; each must come back unchanged.
  const String awkward = u"a \"quoted\" \\path\\\r\nŽluťoučký [x]=y";
  ASSERT_TRUE(os::RegWriteString(TRegRoot::CurrentUser, kPellam, u"Development", u"1"));
  ASSERT_TRUE(os::RegWriteString(TRegRoot::CurrentUser, kPellam, u"Odd \"name\"=", awkward));
  EXPECT_EQ(os::RegistryFileName(), FromPosixPath(fFile));

  // Read back through the file, by other spellings of the key and the names.
  ASSERT_TRUE(os::RegReadString(TRegRoot::CurrentUser, u"software\\ostrel software\\PELLAM\\", u"development", v));
  EXPECT_EQ(v, u"1");
  ASSERT_TRUE(os::RegReadString(TRegRoot::CurrentUser, kPellam, u"ODD \"NAME\"=", v));
  EXPECT_EQ(v, awkward);
  EXPECT_TRUE(os::RegKeyExists(TRegRoot::CurrentUser, u"Software\\OSTREL Software\\Pellam"));
  // A parent that was never created itself does not exist, even though a key below it does.
  EXPECT_FALSE(os::RegKeyExists(TRegRoot::CurrentUser, u"Software\\OSTREL Software"));

  EXPECT_TRUE(os::RegDeleteValue(TRegRoot::CurrentUser, kPellam, u"DEVELOPMENT"));
  EXPECT_FALSE(os::RegReadString(TRegRoot::CurrentUser, kPellam, u"Development", v));
  EXPECT_TRUE(os::RegKeyExists(TRegRoot::CurrentUser, kPellam));  // the key stays

  // The leading backslash is dropped, so the next line finds the key without it.
  EXPECT_TRUE(os::RegCreateKey(TRegRoot::CurrentUser, u"\\Software\\Other"));
  EXPECT_TRUE(os::RegKeyExists(TRegRoot::CurrentUser, u"Software\\Other"));
  // Nothing is left of the name once the backslash is gone, and an empty key is refused.
  EXPECT_FALSE(os::RegCreateKey(TRegRoot::CurrentUser, u"\\"));
  // A closing bracket would end the key's header line in the file too early.
  EXPECT_FALSE(os::RegWriteString(TRegRoot::CurrentUser, u"Bad]Key", u"x", u"1"));
}

TEST_F(RegistryTest, MachineKeysAreReadOnly) {
  String v;
  const String nls = u"\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  ASSERT_TRUE(os::RegReadString(TRegRoot::LocalMachine, nls, u"OEMCP", v));
  // 65001 is the Windows number of the UTF-8 code page.
  EXPECT_EQ(v, u"65001");
  EXPECT_TRUE(os::RegKeyExists(TRegRoot::LocalMachine, nls));
  EXPECT_FALSE(os::RegReadString(TRegRoot::LocalMachine, nls, u"Nothing", v));
  EXPECT_FALSE(os::RegWriteString(TRegRoot::LocalMachine, nls, u"OEMCP", u"852"));
  EXPECT_FALSE(os::RegDeleteValue(TRegRoot::LocalMachine, nls, u"OEMCP"));
  EXPECT_FALSE(os::RegKeyExists(TRegRoot::ClassesRoot, u"nothing\\shell\\open\\command"));
  EXPECT_FALSE(access(fFile.c_str(), F_OK) == 0);  // nothing was written
}

TEST_F(RegistryTest, ALinkAtTheSaveNameIsNotWrittenThrough) {
  // Creates the folder of the store, without which the symlink below could not be placed.
  ASSERT_TRUE(os::RegCreateKey(TRegRoot::CurrentUser, kPellam));
  // Must match the name the store is saved under before it replaces the real file: the file name,
  // ".new" and the process number.
  const std::string victim = fDir + "/victim", temp = fFile + ".new" + std::to_string(::getpid());
  std::ofstream(victim) << "keep";
  ASSERT_EQ(::symlink(victim.c_str(), temp.c_str()), 0);
  ASSERT_TRUE(os::RegWriteString(TRegRoot::CurrentUser, kPellam, u"Development", u"1"));
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep");
  String v;
  EXPECT_TRUE(os::RegReadString(TRegRoot::CurrentUser, kPellam, u"Development", v));
  struct stat st{};
  // lstat does not follow links, so this proves the store itself is a plain file and not the
  // planted link moved into place.
  ASSERT_EQ(::lstat(fFile.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, UnwritableStoreFails) {
  // /dev/null is no folder, so nothing can be created below it, not even by root.
  setenv("PM_REGISTRY_FILE", "/dev/null/registry", 1);
  String v;
  EXPECT_FALSE(os::RegCreateKey(TRegRoot::CurrentUser, kPellam));
  EXPECT_FALSE(os::RegWriteString(TRegRoot::CurrentUser, kPellam, os::kRegSecretOLE, u"1"));
  // The failed write must not linger in memory as if it had been stored.
  EXPECT_FALSE(os::RegReadString(TRegRoot::CurrentUser, kPellam, os::kRegSecretOLE, v));
}

TEST(RegistryText, BrokenLinesAreSkipped) {
  const char* text =
      "junk before any key\n"
      "\"Orphan\"=\"1\"\n"
      "[Software\\A]\r\n"
      "\"Good\"=\"1\"\r\n"
      "\"Unclosed=\"2\n"
      "\"NoValue\"=\n"
      "\"Trailing\"=\"3\"x\n"
      "\"Escaped\\\"\"=\"line\\nnext\\\\\"\n"
      "[]\n"
      "\"AfterEmptyKey\"=\"4\"\n"
      "[software\\a]\n"
      "\"Second\"=\"5\"";
  // Three values survive. "Orphan" comes before any key, "Unclosed=" has no equals sign after its
  // closing quote, "NoValue" has no quoted value, "Trailing" has text after it, and the empty
  // header leaves the value below it without a key. The last line counts although no line end
  // follows.
  os::TRegStore store = os::ParseRegistryText(text);
  ASSERT_EQ(store.size(), 1u);
  const os::TRegKey& k = store.begin()->second;
  // The second header differs only in case, so it adds to the first key, whose spelling stays.
  EXPECT_EQ(k.Key, u"Software\\A");
  ASSERT_EQ(k.Values.size(), 3u);
  // Values are looked up by upper-case name; the Name field keeps the spelling from the text.
  EXPECT_EQ(k.Values.at(u"GOOD").Value, u"1");
  EXPECT_EQ(k.Values.at(u"ESCAPED\"").Value, u"line\nnext\\");
  EXPECT_EQ(k.Values.at(u"SECOND").Value, u"5");
  // What is written reads back the same.
  os::TRegStore again = os::ParseRegistryText(os::FormatRegistryText(store));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.begin()->second.Values.at(u"ESCAPED\"").Name, u"Escaped\"");
  EXPECT_EQ(again.begin()->second.Values.at(u"ESCAPED\"").Value, u"line\nnext\\");
}

}  // namespace
