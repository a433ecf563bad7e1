/*
 * Checks the path helpers on literal names and the file helpers against real files on disk. The
 * path tests create nothing. The tests built on TempFolder get an empty folder of their own and
 * name it in two forms: fDir for the calls under test, fPosix for direct POSIX calls and for
 * expected messages. Steps inside a test build on one another, so a file made early is what a
 * later refusal, rename or size check relies on. Streams and handles are closed before the file is
 * measured by name.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Streams.h"

namespace {

// A fresh folder under /tmp, removed with everything in it.
class TempFolder : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name over the six X characters, so tmpl has to be a writable array
  // and is read only after the call. A failed assertion here keeps the test body from running. The
  // added backslash lets tests append a bare name to fDir.
  void SetUp() override {
    char tmpl[] = "/tmp/pmfsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fPosix = tmpl;
    fDir = FromPosixPath(fPosix) + u"\\";
  }
  // Runs after a failed test body too, so tests need not delete what they made.
  void TearDown() override { RunCommand("rm -rf '" + fPosix + "'"); }
  std::string fPosix;
  String fDir;  // the system's path text, with a trailing delimiter
};

TEST(PathTexts, MappingToThisMachine) {
  EXPECT_EQ(ToPosixPath(u"C:\\dir\\f.txt"), "/dir/f.txt");
  EXPECT_EQ(ToPosixPath(u"\\tmp\\a/b"), "/tmp/a/b");
  EXPECT_EQ(FromPosixPath("/tmp/x"), u"\\tmp\\x");
}

// A path edited by a person goes back as typed but for its delimiters: another machine's drive
// and names stay.
TEST(PathTexts, EditedPathsKeepTheirDrive) {
  // The left text is the stored form and the right one the form shown for editing. Each row is
  // checked in both directions, so a new row must be reversible.
  const char16_t* const rows[][2] = {
      {u"C:\\a", u"C:/a"},
      {u"x:y", u"x:y"},
      {u" D:\\Výpisy\\Banka\\", u" D:/Výpisy/Banka/"},
      {u"\\\\srv\\share\\in", u"//srv/share/in"},
      {u"", u""},
  };
  for (const auto& [stored, shown] : rows) {
    EXPECT_EQ(U8(PathToEdit(stored)), U8(shown));
    EXPECT_EQ(U8(EditedPath(shown)), U8(stored));
  }
  // Mixed delimiters go one way only and cannot be a row above: both become backslashes, and
  // showing the result again would give D:/a/b, not the text typed.
  EXPECT_EQ(U8(EditedPath(u"D:/a\\b")), "D:\\a\\b");
}

TEST(PathTexts, Parts) {
  struct Case {
    const char16_t* name;
    const char16_t* path;
    const char16_t* dir;
    const char16_t* file;
    const char16_t* ext;
    const char16_t* drive;
  } cases[] = {
      {u"C:\\dir\\f.txt", u"C:\\dir\\", u"C:\\dir", u"f.txt", u".txt", u"C:"},
      {u"C:\\f", u"C:\\", u"C:\\", u"f", u"", u"C:"},
      {u"C:f.x.y", u"C:", u"C:", u"f.x.y", u".y", u"C:"},
      {u"\\\\srv\\share\\d\\f.txt", u"\\\\srv\\share\\d\\", u"\\\\srv\\share\\d", u"f.txt", u".txt", u"\\\\srv\\share"},
      {u"dir.d\\noext", u"dir.d\\", u"dir.d", u"noext", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name));
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    EXPECT_EQ(ExtractFileDrive(c.name), c.drive);
  }
  EXPECT_EQ(ChangeFileExt(u"a\\b.txt", u".pdf"), u"a\\b.pdf");
  // Without an extension the new one is appended; the dot in a.d lies before the delimiter and is
  // not taken for one.
  EXPECT_EQ(ChangeFileExt(u"a.d\\b", u".pdf"), u"a.d\\b.pdf");
}

// Going up stops at the root. In \\srv\share\a\..\..\f the first pair of dots removes a and the
// second has nothing left to remove, since the share is the root. A trailing delimiter survives, a
// rooted path without a drive gets none, and a relative name is put behind the current folder.
TEST(PathTexts, ExpandFileNameResolvesDots) {
  EXPECT_EQ(ExpandFileName(u"C:\\a\\b\\..\\.\\c.txt"), u"C:\\a\\c.txt");
  EXPECT_EQ(ExpandFileName(u"C:\\..\\..\\x"), u"C:\\x");
  EXPECT_EQ(ExpandFileName(u"\\\\srv\\share\\a\\..\\..\\f"), u"\\\\srv\\share\\f");
  EXPECT_EQ(ExpandFileName(u"\\a\\b\\"), u"\\a\\b\\");
  EXPECT_EQ(ExpandFileName(u"rel\\f.txt"), IncludeTrailingPathDelimiter(GetCurrentDir()) + u"rel\\f.txt");
}

// A question mark takes exactly one character, so a?.txt refuses a12.txt and a*? refuses a lone a.
// A star may take nothing: *[a-b]*b matches ab with both stars empty. An exclamation mark turns a
// set round, a set left open does not match, and case is ignored beyond ASCII as well.
TEST(PathTexts, MasksIgnoreCase) {
  struct Case {
    const char16_t* name;
    const char16_t* mask;
    bool match;
  } cases[] = {
      {u"report.PDF", u"*.pdf", true}, {u"report.pdf", u"*.txt", false}, {u"a1.txt", u"a?.txt", true},
      {u"a12.txt", u"a?.txt", false},  {u"b.txt", u"[a-c].txt", true},  {u"d.txt", u"[a-c].txt", false},
      {u"d.txt", u"[!a-c].txt", true}, {u"x", u"*", true},               {u"", u"*", true},
      {u"\u017DLU\u0164.TXT", u"\u017Elu\u0165.*", true},
      {u"abc", u"a*c*", true},         {u"x.txt", u"[a.txt", false},    {u"abcbxd", u"*b?d", true},
      {u"ab", u"*[a-b]*b", true},      {u"a", u"a*?", false},           {u"aXbYc", u"a*b*c", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << U8(c.name) << " " << U8(c.mask);
  // Many stars over a long name that almost matches: tried star by star this never ends.
  EXPECT_FALSE(MatchesMask(String(200, u'a'), u"*a*a*a*a*a*a*a*a*a*a*a*a*b"));
}

// The inner blocks matter: leaving one destroys the stream and closes the file before the next
// step opens or measures it by name.
TEST_F(TempFolder, FileStreamModesAndErrors) {
  String name = fDir + u"f.bin";
  {
    TOwned<TFileStream> f = NewOwned<TFileStream>(name, fmCreate);
    f->WriteBuffer("hello", 5);
    EXPECT_EQ(f->GetSize(), 5);
  }
  EXPECT_EQ(FileSizeByName(name), 5);
  {
    // Opening for read and write keeps the five bytes. The seek to the end makes the write append,
    // and the position must return to 0 before all six bytes can be read back.
    TOwned<TFileStream> f = NewOwned<TFileStream>(name, fmOpenReadWrite | fmShareDenyWrite);
    f->Seek(0, soEnd);
    f->WriteBuffer("!", 1);
    f->SetPosition(0);
    char buf[6];
    f->ReadBuffer(buf, 6);
    EXPECT_EQ(std::string(buf, 6), "hello!");
    f->SetSize(2);
    EXPECT_EQ(f->GetSize(), 2);
  }
  try {
    TOwned<TFileStream> f = NewOwned<TFileStream>(fDir + u"missing.bin", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // rfind with position 0 can match only at the very start, so this compares the beginning of
    // the message and leaves the system's own reason open.
    EXPECT_EQ(e.Message().rfind(u"Cannot open file \"" + ShownPath(fDir + u"missing.bin") + u"\". ", 0), 0u) << U8(e.Message());
  }
  EXPECT_THROW(NewOwned<TFileStream>(name, fmCreate | fmExclusive), EFCreateError);
  // Creating a file does not create the folders above it.
  EXPECT_THROW(NewOwned<TFileStream>(fDir + u"no\\such\\f", fmCreate), EFCreateError);
}

// The messages a person reads name the file as this machine writes it, whatever form the
// system keeps: a file not found, a file that cannot be created, access denied, a folder
// that is missing.
TEST_F(TempFolder, PathMessagesShowThisMachinesForm) {
  { TOwned<TFileStream> f = NewOwned<TFileStream>(fDir + u"here.txt", fmCreate); }
  // The file here.txt made above is what the exclusive create runs into. The /sys row relies on
  // the kernel refusing new files there. The expected messages are built from fPosix, so they hold
  // slashes although the names passed in hold backslashes.
  const struct {
    const char* name;
    String file;
    Word mode;
    std::string message;
  } cases[] = {
      {"file not found", fDir + u"missing.txt", fmOpenRead,
       "Cannot open file \"" + fPosix + "/missing.txt\". No such file or directory"},
      {"cannot create", fDir + u"here.txt", fmCreate | fmExclusive,
       "Cannot create file \"" + fPosix + "/here.txt\". File exists"},
      {"access denied", u"\\sys\\pm-denied.txt", fmCreate, "Cannot create file \"/sys/pm-denied.txt\". Permission denied"},
      {"folder missing", fDir + u"no\\such\\f.txt", fmCreate,
       "Cannot create file \"" + fPosix + "/no/such/f.txt\". No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The table mixes failed opens and failed creates, so the handler below takes their common
      // base EStreamError and leaves the difference to the message.
      TOwned<TFileStream> f = NewOwned<TFileStream>(c.file, c.mode);
      ADD_FAILURE() << "opened";
    } catch (const EStreamError& e) {
      EXPECT_EQ(U8(e.Message()), c.message);
    }
  }
}

// The steps form a chain: the first copy makes b, which the second copy and the rename without
// replacing then refuse to overwrite. RenameFile does replace b, so afterwards a is gone and b
// alone remains of the two.
TEST_F(TempFolder, FilesAndFolders) {
  String a = fDir + u"a.txt", b = fDir + u"b.txt", sub = fDir + u"x\\y\\z";
  THandle h = FileCreate(a);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FileWrite(h, "abc", 3);
  FileClose(h);
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(DirectoryExists(a));
  EXPECT_EQ(FileCreateNew(a), INVALID_HANDLE_VALUE);  // never replaces

  EXPECT_TRUE(CopyFile(a, b, true));
  EXPECT_FALSE(CopyFile(a, b, true));  // the target exists
  EXPECT_TRUE(CopyFile(a, b, false));
  EXPECT_EQ(FileSizeByName(b), 3);
  EXPECT_FALSE(RenameFileNoReplace(a, b));
  EXPECT_TRUE(FileExists(a));
  EXPECT_TRUE(RenameFile(a, b));
  EXPECT_FALSE(FileExists(a));

  // Creates the missing parents x and x\y along with z, which is why x is not empty below.
  EXPECT_TRUE(ForceDirectories(sub));
  EXPECT_TRUE(DirectoryExists(sub));
  EXPECT_FALSE(DeleteFile(fDir + u"x"));  // a folder is no file
  EXPECT_FALSE(RemoveDir(fDir + u"x"));   // not empty
  auto names = ListDirectory(fDir);
  // A directory is read in no fixed order, so the names are sorted before comparing. They come
  // back bare, without the folder and without the dot entries.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<String>{u"b.txt", u"x"}));
  EXPECT_FALSE(CopyFile(fDir + u"none", b, false));
  EXPECT_EQ(FileSizeByName(b), 3);  // a failed copy leaves the target alone
}

// One link points to an existing file, the other to a name that does not exist. The refused calls
// must neither touch the first target nor bring the second into being.
TEST_F(TempFolder, NamesThatAreLinksAreRefusedWhereAsked) {
  const String victim = fDir + u"victim", link = fDir + u"link", dangling = fDir + u"dangling";
  THandle h = FileCreate(victim);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FileWrite(h, "keep", 4);
  FileClose(h);
  ASSERT_EQ(::symlink(ToPosixPath(victim).c_str(), ToPosixPath(link).c_str()), 0);
  ASSERT_EQ(::symlink((fPosix + "/created").c_str(), ToPosixPath(dangling).c_str()), 0);

  EXPECT_EQ(FileOpen(link, fmOpenReadWrite | fmNoFollow), INVALID_HANDLE_VALUE);
  // Must directly follow the failed open, since a later system call could replace the error
  // number.
  EXPECT_EQ(GetLastOSError(), ELOOP);
  EXPECT_EQ(FileCreate(link, 0, fmNoFollow), INVALID_HANDLE_VALUE);
  // The dangling link counts as an existing name. If it were followed, the file named created
  // would appear in the folder.
  EXPECT_EQ(FileCreateNew(dangling), INVALID_HANDLE_VALUE);
  EXPECT_THROW(NewOwned<TFileStream>(link, fmCreate | fmNoFollow), EFCreateError);
  EXPECT_THROW(NewOwned<TFileStream>(link, fmOpenRead | fmNoFollow), EFOpenError);
  // A size of 4 shows that no refused call emptied the target through the link.
  EXPECT_EQ(FileSizeByName(victim), 4);
  EXPECT_FALSE(FileExists(fDir + u"created"));

  // Without the flag a link is followed, as for any name the caller chose.
  h = FileOpen(link, fmOpenRead);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(IsRegularFileHandle(h));
  FileClose(h);

  h = FileCreateNew(fDir + u"private", 0600);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FileClose(h);
  struct stat st{};
  ASSERT_EQ(::stat((fPosix + "/private").c_str(), &st), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits before
  // comparing with 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A stamp exists for a file alone: a missing name and a folder both answer false. Two stamps of an
// untouched file are equal, and a change that keeps the size must still show through the time.
TEST_F(TempFolder, FileStampTellsAChange) {
  const String name = fDir + u"s.txt";
  TFileStamp a, b;
  EXPECT_FALSE(GetFileStamp(name, a));
  EXPECT_FALSE(GetFileStamp(fDir, a));
  THandle h = FileCreate(name);
  FileWrite(h, "ab", 2);
  FileClose(h);
  ASSERT_TRUE(GetFileStamp(name, a));
  EXPECT_EQ(a.Size, 2);
  ASSERT_TRUE(GetFileStamp(name, b));
  EXPECT_EQ(a, b);
  // Writing starts at the front without emptying the file, so ab becomes xb and the size stays 2.
  h = FileOpen(name, fmOpenWrite);
  FileWrite(h, "x", 1);  // same size, new time
  FileClose(h);
  // The write may fall within the same clock tick as the first stamp, so the modification time is
  // set explicitly. The division drops the fraction: 7.9 seconds gives 7 + 5 = 12, still more than
  // four seconds later. The access time is left as it is.
  struct timespec times[2] = {{0, UTIME_OMIT}, {a.ModifiedNs / 1000000000 + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (fPosix + "/s.txt").c_str(), times, 0), 0);
  ASSERT_TRUE(GetFileStamp(name, b));
  EXPECT_NE(a, b);
  EXPECT_EQ(b.Size, 2);
}

}  // namespace
