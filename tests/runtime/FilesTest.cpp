/*
 * Exercises Windows-style path handling, temporary files and folders, file and folder operations,
 * and library loading on a POSIX system. Paths are given with drive letters and backslashes and
 * converted where a test calls the system directly. The tests that touch the disk work in a fresh
 * folder that TMPDIR points to, so they can check that nothing is left over and cannot meet files
 * of other runs. Temporary file objects clean up when their last reference goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/TestSupport.h"
#include "runtime/iZOZFiles.h"
#include "runtime/uFileUtils.h"
#include "sys/system/Exceptions.h"

namespace {

TEST(ZOZFile, FullPaths) {
  // A leading backslash means the root of the base's drive, or of its share: with \\srv\share\dir
  // as base the root is \\srv\share, not the server. A path with its own drive or server ignores
  // the base, and dot parts are resolved after joining.
  struct Case {
    const char16_t* path;
    const char16_t* base;
    const char16_t* full;
  } cases[] = {
      {u"a\\b.txt", u"C:\\base", u"C:\\base\\a\\b.txt"},
      {u"a\\b.txt", u"C:\\base\\", u"C:\\base\\a\\b.txt"},
      {u"\\x.txt", u"D:\\base\\sub", u"D:\\x.txt"},
      {u"\\x.txt", u"\\\\srv\\share\\dir", u"\\\\srv\\share\\x.txt"},
      {u"\\x.txt", u"\\\\srv\\share", u"\\\\srv\\share\\x.txt"},
      {u"E:\\y.txt", u"C:\\base", u"E:\\y.txt"},
      {u"\\\\h\\s\\f", u"C:\\base", u"\\\\h\\s\\f"},
      {u"..\\up.txt", u"C:\\base\\sub", u"C:\\base\\up.txt"},
      {u".\\a\\..\\b", u"\\\\srv\\share\\d", u"\\\\srv\\share\\d\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZOZFile::GetFullPath(c.path, c.base), c.full) << U8(c.path) << " " << U8(c.base);
  // An empty base stands for the current folder.
  EXPECT_EQ(ZOZFile::GetFullPath(u"rel.txt", u""), IncludeTrailingPathDelimiter(GetCurrentDir()) + u"rel.txt");
}

TEST(ZOZFile, SplittingAndTrimming) {
  // For a network path the drive part is the server alone, and the share opens the path part.
  // Blanks around the whole text are dropped first.
  struct Case {
    const char16_t* full;
    const char16_t* drive;
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"C:\\dir\\sub\\file.txt", u"C:\\", u"dir\\sub\\", u"file.txt"},
      {u"\\\\srv\\share\\dir\\f.txt", u"\\\\srv\\", u"share\\dir\\", u"f.txt"},
      {u"  C:\\f.txt  ", u"C:\\", u"", u"f.txt"},
      {u"dir\\f.txt", u"", u"dir\\", u"f.txt"},
      {u"f.txt", u"", u"", u"f.txt"},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    String d, p, n;
    ZOZFile::SplitPathToParts(c.full, d, p, n);
    EXPECT_EQ(d, c.drive) << U8(c.full);
    EXPECT_EQ(p, c.path) << U8(c.full);
    EXPECT_EQ(n, c.name) << U8(c.full);
  }
  // The ellipsis is put in even when the path would fit.
  EXPECT_EQ(ZOZFile::TrimPathWithEllipsis(u"C:\\a\\b.txt", 100), u"C:\\a\\...b.txt");
  // The limit covers the whole result: 6 characters of path, 3 dots and 5 of the name make 14.
  // Drive and name are not shortened, so a limit of 3 is exceeded below.
  EXPECT_EQ(ZOZFile::TrimPathWithEllipsis(u"C:\\folder\\sub\\b.txt", 14), u"C:\\fol...b.txt");
  EXPECT_EQ(ZOZFile::TrimPathWithEllipsis(u"C:\\folder\\b.txt", 3), u"C:\\...b.txt");
  // The colon ends the folder part as well, for a drive without a backslash.
  EXPECT_EQ(ZOZFile::ExtractFileNameFromWindowsPath(u"C:file.txt"), u"file.txt");
  EXPECT_EQ(ZOZFile::ExtractFileNameFromWindowsPath(u"C:\\a\\f.txt"), u"f.txt");
  EXPECT_EQ(ZOZFile::ExtractFileNameFromWindowsPath(u"plain"), u"plain");
  // Just the last extension goes, and the dot in the folder name is not taken for one.
  EXPECT_EQ(CFxFile::ExtractFileNameWithoutExt(u"C:\\a.d\\f.tar.gz"), u"f.tar");
  EXPECT_EQ(CFxFile::ReplaceNotAllowedChars(u"a/b:c?.txt", u"_"), u"a_b_c_.txt");
  EXPECT_EQ(CFxFile::ReplaceNotAllowedChars(u"\\\"<>|*", u""), u"");
}

TEST(ZOZFile, MasksAndRelativePaths) {
  EXPECT_TRUE(ZOZFile::MatchesMasks(u"report.PDF", u"*.txt; *.pdf"));
  EXPECT_FALSE(ZOZFile::MatchesMasks(u"report.PDF", u""));
  // Blank entries are skipped and match nothing. Treating them as match-all would let a stray
  // semicolon accept any name.
  EXPECT_FALSE(ZOZFile::MatchesMasks(u"report.PDF", u" ; ;*.doc"));
  EXPECT_TRUE(ZOZFile::MatchesMasks(u"a.doc", u" ; ;*.doc;"));
  // The base is a folder, so C:\a\b\c needs two steps up to reach a file in C:\a. Letter case is
  // ignored when comparing, and paths on different drives have no relative form, which gives an
  // empty text.
  struct Case {
    const char16_t* abs;
    const char16_t* base;
    const char16_t* rel;
  } cases[] = {
      {u"C:\\a\\b\\f.txt", u"C:\\a", u".\\b\\f.txt"},
      {u"C:\\a\\f.txt", u"C:\\a\\b\\c", u"..\\..\\f.txt"},
      {u"C:\\A\\x\\f.txt", u"c:\\a\\y", u"..\\x\\f.txt"},
      {u"D:\\f.txt", u"C:\\a", u""},
      {u"\\\\s\\h\\f", u"\\\\s\\h\\d", u"..\\f"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZOZFile::PathRelativePathTo(c.abs, c.base), c.rel) << U8(c.abs);
  EXPECT_THROW(ZOZFile::GetSpecialFolderLocation(0x7777), ENRLFile);
}

// Points the temporary folder (TMPDIR) at a fresh folder for the test.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/pmtdXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fPosix = tmpl;
    const char* old = getenv("TMPDIR");
    fHadTmp = old != nullptr;
    // Copied before setenv, which may invalidate the pointer.
    if (old) fOldTmp = old;
    setenv("TMPDIR", tmpl, 1);
    // Ends with a backslash, so tests can simply append a name.
    fTemp = FromPosixPath(fPosix) + u"\\";
  }
  void TearDown() override {
    if (fHadTmp) setenv("TMPDIR", fOldTmp.c_str(), 1);
    else unsetenv("TMPDIR");
    RunCommand("rm -rf '" + fPosix + "'");
  }
  std::vector<String> Entries(const String& dir) {
    auto v = ListDirectory(dir);
    // The system lists entries in no fixed order, so they are sorted.
    std::sort(v.begin(), v.end());
    return v;
  }
  // Creates the file, or replaces its contents if it exists. A failed ASSERT leaves just this
  // helper, not the test that called it.
  void Touch(const String& name, const char* content = "x") {
    THandle h = FileCreate(name);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FileWrite(h, content, static_cast<Integer>(strlen(content)));
    FileClose(h);
  }
  std::string fPosix, fOldTmp;
  bool fHadTmp = false;
  String fTemp;
};

TEST_F(TempDirTest, TempNamesFollowThePattern) {
  String name = ZOZTempFunc::NewTempFileName();
  // File_, then 32 hexadecimal digits in groups of 8, 4, 4 and 16 without dashes, then five
  // closing characters: 42 in all. The ending therefore starts at index 37.
  ASSERT_EQ(name.size(), 5u + 8 + 4 + 4 + 16 + 5);
  EXPECT_EQ(name.substr(0, 5), u"File_");
  EXPECT_EQ(name.substr(37), u"_~PMT");
  // Padded with zeros: a name never holds a blank (a sixteenth of the parts are short).
  for (int i = 0; i < 200; ++i) {
    const String other = ZOZTempFunc::NewTempFileName();
    for (Char c : other.substr(5, 32)) ASSERT_TRUE(IsDigit(c) || (c >= u'A' && c <= u'F')) << U8(other);
  }
  EXPECT_NE(ZOZTempFunc::NewTempFileName(), name);

  String file;
  ASSERT_TRUE(ZOZTempFunc::CreateTempFile(file));
  EXPECT_EQ(ExtractFilePath(file), fTemp);
  EXPECT_EQ(FileSizeByName(file), 0);
  String dir;
  ASSERT_TRUE(ZOZTempFunc::CreateTempDir(dir));
  EXPECT_TRUE(DirectoryExists(dir));
  // Folder names are shorter than file names: 26 characters. The subfolder tests below count on
  // this length.
  EXPECT_EQ(ExtractFileName(dir).size(), 26u);
  // Temporary files and folders are the owner's alone.
  struct stat st{};
  ASSERT_EQ(::stat(ToPosixPath(file).c_str(), &st), 0);
  // The mask removes the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(ToPosixPath(dir).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(ZOZTempFunc::CreateTempFileEx(dir, file));  // a folder without a trailing delimiter
  EXPECT_EQ(ExtractFileDir(file), dir);
  // A missing folder is reported by the result, not by an exception, and is not created.
  EXPECT_FALSE(ZOZTempFunc::CreateTempFileEx(fTemp + u"missing", file));
  setenv("TMPDIR", (fPosix + "/none").c_str(), 1);
  EXPECT_FALSE(ZOZTempFunc::CreateTempDir(dir));
}

TEST_F(TempDirTest, TempFilesCleanUp) {
  String path;
  {
    // The object holds the file until the closing brace drops the last reference. The path is
    // copied out so the test can look for it afterwards.
    IPtr<IPmTempFile> t = CFxTempFile::New();
    path = t->GetPath();
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ExtractFilePath(path), fTemp);
  }
  EXPECT_FALSE(FileExists(path));
  {
    IPtr<IPmTempFile> t = CFxTempFile::NewWithExt(u"pdf");
    path = t->GetPath();
    EXPECT_EQ(ExtractFileExt(path), u".pdf");
    EXPECT_FALSE(FileExists(path));  // only the name
    // Written by the test, to show that the object also removes a file it did not create itself.
    Touch(path);
  }
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(Entries(fTemp).empty());
  {
    IPtr<IPmTempFile> t = CFxTempFile::NewWithFileNameWithSubdir(u"a\\b\\f.txt", true, false);
    path = t->GetPath();
    String sub = path.substr(fTemp.size());
    // 26 for the unique folder and 10 for \a\b\f.txt.
    EXPECT_EQ(sub.size(), 26u + 10);
    EXPECT_TRUE(EndsStr(u"\\a\\b\\f.txt", sub)) << U8(sub);
    EXPECT_TRUE(DirectoryExists(ExtractFileDir(path)));
    Touch(path);
  }
  EXPECT_TRUE(Entries(fTemp).empty());  // the file, "b", "a" and the GUID folder are gone
  {
    // With false the folders in the given name are dropped: 26 for the unique folder and 6 for
    // \f.txt.
    IPtr<IPmTempFile> t = CFxTempFile::NewWithFileNameWithSubdir(u"a\\f.txt", false, false);
    EXPECT_EQ(t->GetPath().size(), fTemp.size() + 26 + 6);
    Touch(t->GetPath());
    // The folder is no longer empty when the object goes, so it has to stay while the object's own
    // file is deleted.
    Touch(ExtractFilePath(t->GetPath()) + u"other.txt");  // a stranger keeps its folder
    path = t->GetPath();
  }
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(FileExists(ExtractFilePath(path) + u"other.txt"));
  {
    IPtr<IPmTempFile> t = CFxTempFile::NewWithFileName(u"bare.txt", false);
    path = t->GetPath();
    EXPECT_EQ(ExtractFileName(path), u"bare.txt");
    // A bare name also gets a unique folder of its own, directly below the temporary one.
    EXPECT_EQ(ExtractFilePath(ExtractFileDir(path)), fTemp);
    Touch(path);
  }
  EXPECT_FALSE(DirectoryExists(ExtractFileDir(path)));
}

TEST_F(TempDirTest, ExistingFilesAreNeverLost) {
  String mine = fTemp + u"mine.txt";
  Touch(mine, "keep");
  try {
    // With false an existing file is refused. With true, below, it is accepted but stays outside
    // the cleanup.
    CFxTempFile::NewWithFileName(mine, false);
    FAIL();
  } catch (const EPmTempFile& e) {
    // named as this machine writes it
    std::string shown = U8(mine);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    EXPECT_EQ(U8(e.Message()), "Nepodařilo se vytvořit dočasný soubor " + shown + ":\r\nSoubor již existuje");
  }
  { IPtr<IPmTempFile> t = CFxTempFile::NewWithFileName(mine, true); }
  EXPECT_EQ(FileSizeByName(mine), 4);  // it stood there before the object
  String fresh = fTemp + u"fresh.txt";
  {
    IPtr<IPmTempFile> t = CFxTempFile::NewWithFileName(fresh, false);
    Touch(fresh);
  }
  EXPECT_FALSE(FileExists(fresh));
  EXPECT_TRUE(DirectoryExists(fTemp));  // a folder given with the name is not the object's
}

TEST_F(TempDirTest, FileAndFolderOperations) {
  String a = fTemp + u"a.txt", b = fTemp + u"b.txt";
  Touch(a, "aaa");
  CFxFile::Copy(a, b, false);
  EXPECT_THROW(CFxFile::Copy(a, b, false), EOSError);
  // Makes the target a different size from the source, so the 3 bytes below prove that it was
  // replaced.
  Touch(b, "b");
  CFxFile::Copy(a, b, true);
  EXPECT_EQ(FileSizeByName(b), 3);
  EXPECT_THROW(CFxFile::Rename(a, b), EOSError);  // never replaces
  EXPECT_TRUE(FileExists(a));
  // Read-only for everybody, to show that Move is not stopped by the target's permissions.
  chmod(ToPosixPath(b).c_str(), 0444);
  Touch(a, "aaaaa");
  CFxFile::Move(a, b);  // replaces even a read-only target
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(FileSizeByName(b), 5);
  EXPECT_THROW(CFxFile::Move(a, b), EOSError);  // a missing source leaves the target
  EXPECT_EQ(FileSizeByName(b), 5);
  CFxFile::Rename(b, a);
  EXPECT_TRUE(FileExists(a));
  CFxFile::Delete(a);
  EXPECT_THROW(CFxFile::Delete(a), EOSError);
  // The second argument makes a missing file acceptable. The folder version below works the same
  // way.
  EXPECT_NO_THROW(CFxFile::Delete(a, true));

  String tree = fTemp + u"t";
  // Creates the missing parents too, as neither t nor x exists yet.
  CFxDirectory::Create(tree + u"\\x\\y");
  Touch(tree + u"\\x\\f1");
  Touch(tree + u"\\x\\y\\f2");
  String outside = fTemp + u"outside";
  CFxDirectory::Create(outside);
  Touch(outside + u"\\keep");
  // If emptying followed this link, it would delete the file in the outside folder.
  ASSERT_EQ(symlink(ToPosixPath(outside).c_str(), ToPosixPath(tree + u"\\link").c_str()), 0);
  CFxDirectory::Empty(tree);
  EXPECT_TRUE(DirectoryExists(tree));
  EXPECT_TRUE(Entries(tree).empty());
  EXPECT_TRUE(FileExists(outside + u"\\keep"));  // a link is removed, not followed
  CFxDirectory::Create(tree + u"\\z");
  // Deletes the folder with its contents; z is still inside.
  CFxDirectory::Delete(tree);
  EXPECT_FALSE(DirectoryExists(tree));
  EXPECT_THROW(CFxDirectory::Delete(tree), EOSError);
  EXPECT_NO_THROW(CFxDirectory::Delete(tree, true));
}

TEST_F(TempDirTest, LocalApplicationDataFolder) {
  const char* old = getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  // The fixture looks after TMPDIR alone, so this test saves and restores the variable itself.
  setenv("XDG_DATA_HOME", fPosix.c_str(), 1);
  EXPECT_EQ(ZOZFile::GetSpecialFolderLocation(CSIDL_LOCAL_APPDATA), FromPosixPath(fPosix));
  String dir = ZOZFile::GetOstrelLocalAppDataDir();
  EXPECT_EQ(dir, fTemp + u"OSTREL Software\\");
  // Asking for the folder also creates it.
  EXPECT_TRUE(DirectoryExists(dir));
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(TempDirTest, FileSizeTakesTheFirstMatch) {
  // The two files differ in size and b1 is written first, so a result of 1 shows that matches are
  // taken by name and not by age.
  Touch(fTemp + u"b1.log", "22");
  Touch(fTemp + u"a1.log", "1");
  CreateDir(fTemp + u"c.log");
  EXPECT_EQ(ZOZFile::FileSize(fTemp + u"*.log"), 1);
  EXPECT_EQ(ZOZFile::FileSize(fTemp + u"b?.LOG"), 2);
  // A folder can match the name but has no file size, so the answer is -1, the same as for no
  // match.
  EXPECT_EQ(ZOZFile::FileSize(fTemp + u"c.log"), -1);
  EXPECT_EQ(ZOZFile::FileSize(fTemp + u"*.none"), -1);
  EXPECT_TRUE(ZOZFile::Exists(fTemp + u"a1.log"));
  EXPECT_FALSE(ZOZFile::Exists(fTemp + u"c.log"));
}

TEST(ZOZDllFunc, LoadsLibrariesAndKeepsTheError) {
  EXPECT_EQ(ZOZDllFunc::LoadLibrary(u"\\nowhere\\missing_lib.so"), nullptr);
  // 126 is the Windows code for a module that was not found.
  EXPECT_TRUE(EndsStr(u"(err.code 126)", ZOZDllFunc::GetLoadErrorString())) << U8(ZOZDllFunc::GetLoadErrorString());
  void* z = ZOZDllFunc::LoadLibrary(u"libz.so.1");
  ASSERT_NE(z, nullptr);
  // A successful load clears the text of the earlier failure.
  EXPECT_EQ(ZOZDllFunc::GetLoadErrorString(), u"");
  EXPECT_NE(ZOZDllFunc::GetProcAddress(z, u"inflate"), nullptr);
  // An unknown entry gives null and leaves the library usable.
  EXPECT_EQ(ZOZDllFunc::GetProcAddress(z, u"no_such_entry"), nullptr);
  EXPECT_TRUE(ZOZDllFunc::FreeLibrary(z));
  EXPECT_FALSE(ZOZDllFunc::FreeLibrary(nullptr));
  // A Windows library name of the system loads the Debian library by bare name.
  void* sqlite = ZOZDllFunc::LoadLibrary(u"C:\\Program Files\\Host\\sqlite3_64.dll");
  ASSERT_NE(sqlite, nullptr) << U8(ZOZDllFunc::GetLoadErrorString());
  EXPECT_NE(ZOZDllFunc::GetProcAddress(sqlite, u"sqlite3_libversion"), nullptr);
  ZOZDllFunc::FreeLibrary(sqlite);
}

TEST(ZOZPellamEnv, PackageFolder) {
  String path = ZOZPellamEnv::ZOZPackagePath();
  // The path ends with the delimiter, which lets GetFilePath append the name directly.
  EXPECT_EQ(path.back(), PathDelim);
  EXPECT_TRUE(DirectoryExists(path));
  EXPECT_EQ(ZOZPellamEnv::GetFilePath(u"PELLAM.CFG"), path + u"PELLAM.CFG");
}

}  // namespace
