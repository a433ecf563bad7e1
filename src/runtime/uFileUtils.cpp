/*
 * Wraps file and folder calls so that a failure becomes an exception, and makes temporary files
 * that clean up after themselves. The CFxTempFile factories choose a base folder, an optional
 * sub-folder and a name, and hand the three to a TPmTempFile, whose destructor deletes the file
 * and the emptied sub-folders. The split matters: folders in the sub part are removed, the base
 * never is. Emptying and deleting a folder call each other to walk down a tree.
 */
#include "runtime/uFileUtils.h"

#include <cerrno>

#include "runtime/iZOZGuids.h"
#include "runtime/iZOZSystem.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EPmTempFile)
PM_CLASS_IMPL(TPmTempFile)

namespace {
void Check(bool ok) {
  // The error code is read straight after the failed call, before another system call can
  // overwrite it.
  if (!ok) RaiseLastOSError(GetLastOSError());
}

void EmptyFolder(const String& path, bool ignoreError) {
  String base = IncludeTrailingPathDelimiter(path);
  for (const String& name : ListDirectory(path)) {
    String full = base + name;
    // A link to a folder goes to the DeleteFile branch, so the link is removed and the contents of
    // its target stay.
    if (DirectoryExists(full) && !IsSymbolicLink(full)) {
      CFxDirectory::Delete(full, ignoreError);
    } else if (!DeleteFile(full) && !ignoreError) {
      RaiseLastOSError(GetLastOSError());
    }
  }
}

String JoinPath(std::initializer_list<String> parts) {
  String r;
  for (const String& p : parts) {
    // Skipping empty parts avoids a doubled delimiter: a base, an empty sub-folder and "a.txt"
    // give the base, one delimiter and "a.txt".
    if (p.empty()) continue;
    if (!r.empty() && r.back() != PathDelim) r += PathDelim;
    r += p;
  }
  return r;
}

String TempBase() { return ExcludeTrailingPathDelimiter(ZOZSystem::GetTempDir()); }

[[noreturn]] void RaiseAttempts() {
  throw EPmTempFile(::Format(u"Nepodařilo se vytvořit dočasný soubor:\r\n%s",
                             {String(u"Byl dosažen maximální počet pokusů o vytvoření dočasného souboru")}));
}

void CheckOverwrite(const String& path, bool canOverwrite) {
  if (!canOverwrite && FileExists(path))
    throw EPmTempFile(::Format(u"Nepodařilo se vytvořit dočasný soubor %s:\r\n%s", {ShownPath(path), String(u"Soubor již existuje")}));
}
}  // namespace

void CFxFile::Copy(const String& aSourceFile, const String& aTargetFile, bool aCanOverwrite) {
  // The last argument of CopyFile means "fail if the target exists", hence the negation.
  Check(CopyFile(aSourceFile, aTargetFile, !aCanOverwrite));
}

void CFxFile::Delete(const String& aFileName, bool aIgnoreError) {
  if (!DeleteFile(aFileName) && !aIgnoreError) RaiseLastOSError(GetLastOSError());
}

void CFxFile::Move(const String& aSrcFileName, const String& fileName) {
  // The link test lets a link be moved even when FileExists finds no file behind it.
  if (!FileExists(aSrcFileName) && !IsSymbolicLink(aSrcFileName)) {
    SetLastOSError(ENOENT);
    RaiseLastOSError(ENOENT);
  }
  Check(RenameFile(aSrcFileName, fileName));
}

void CFxFile::Rename(const String& aOldName, const String& aNewName) { Check(RenameFileNoReplace(aOldName, aNewName)); }

String CFxFile::ExtractFileNameWithoutExt(const String& fileName) {
  return ChangeFileExt(ExtractFileName(fileName), String());
}

String CFxFile::ReplaceNotAllowedChars(const String& aFileName, const String& aReplacement) {
  String r = aFileName;
  for (const char16_t* c : {u"\\", u"/", u":", u"*", u"?", u"\"", u"<", u">", u"|"})
    r = StringReplace(r, c, aReplacement, rfReplaceAll);
  return r;
}

void CFxDirectory::Create(const String& aPath) { Check(ForceDirectories(aPath)); }

void CFxDirectory::Delete(const String& aPath, bool aIgnoreError) {
  // This test must come before EmptyFolder, which would otherwise list and delete the contents of
  // the folder the link points to.
  if (IsSymbolicLink(aPath)) {
    if (!DeleteFile(aPath) && !aIgnoreError) RaiseLastOSError(GetLastOSError());
    return;
  }
  EmptyFolder(aPath, aIgnoreError);
  if (!RemoveDir(aPath) && !aIgnoreError) RaiseLastOSError(GetLastOSError());
}

void CFxDirectory::Empty(const String& aPath, bool aIgnoreError) { EmptyFolder(aPath, aIgnoreError); }

TPmTempFile::TPmTempFile(const String& aBaseDir, const String& aSubDir, const String& aFileName, bool aKeepFile)
    : fBaseDir(aBaseDir), fSubDir(aSubDir), fFileName(aFileName), fKeepFile(aKeepFile) {}

TPmTempFile::~TPmTempFile() {
  // An exception leaving a destructor would end the program, so cleanup is best effort.
  try {
    String path = GetPath();
    if (!fKeepFile && FileExists(path)) DeleteFile(path);
    String sub = ExcludeTrailingPathDelimiter(fSubDir);
    // With the sub-folder "g/a/b" this tries "g/a/b", "g/a" and "g" under the base, and stops at
    // the first that can't be removed, such as one still holding a file.
    while (!sub.empty()) {
      if (!RemoveDir(JoinPath({fBaseDir, sub}))) break;
      size_t cut = sub.find_last_of(PathDelim);
      sub = cut == String::npos ? String() : sub.substr(0, cut);
    }
  } catch (...) {
  }
}

String TPmTempFile::GetPath() { return JoinPath({fBaseDir, fSubDir, fFileName}); }

IPtr<IPmTempFile> CFxTempFile::New() {
  for (Integer i = 0; i < TPmTempFile::MaxAttempts; ++i) {
    String name;
    if (ZOZTempFunc::CreateTempFile(name))
      return IPtr<IPmTempFile>(::New<TPmTempFile>(ExtractFileDir(name), String(), ExtractFileName(name), false));
  }
  RaiseAttempts();
}

IPtr<IPmTempFile> CFxTempFile::NewWithExt(const String& aExt) {
  // Both "txt" and ".txt" give ".txt"; an empty extension stays empty.
  String ext = (!aExt.empty() && aExt[0] != u'.') ? u"." + aExt : aExt;
  for (Integer i = 0; i < TPmTempFile::MaxAttempts; ++i) {
    String name;
    if (!ZOZTempFunc::CreateTempFile(name)) continue;
    String target = ChangeFileExt(name, ext);
    // The placeholder goes before the target is tested: if the generated name already had this
    // extension, target and placeholder would be the same file and the attempt would be rejected.
    DeleteFile(name);
    if (FileExists(target)) continue;
    return IPtr<IPmTempFile>(::New<TPmTempFile>(ExtractFileDir(target), String(), ExtractFileName(target), false));
  }
  RaiseAttempts();
}

IPtr<IPmTempFile> CFxTempFile::NewWithFileName(const String& aFileName, bool aCanOverwrite) {
  String base, sub, name = ExtractFileName(aFileName);
  if (!ExtractFilePath(aFileName).empty()) {
    // The sub part stays empty here, so the destructor leaves the caller's folder alone.
    base = ExtractFileDir(aFileName);
  } else {
    base = TempBase();
    sub = ZOZGuid::CreateNewPacked();
    Check(CreateDir(JoinPath({base, sub}), 0700));
  }
  String path = JoinPath({base, sub, name});
  CheckOverwrite(path, aCanOverwrite);
  // FileExists is evaluated before the caller writes anything, so a file already there, allowed by
  // aCanOverwrite, is marked to be kept.
  return IPtr<IPmTempFile>(::New<TPmTempFile>(base, sub, name, FileExists(path)));
}

IPtr<IPmTempFile> CFxTempFile::NewWithFileNameWithSubdir(const String& aFileName, bool aCreateSubdir,
                                                         bool aCanOverwrite) {
  const String guid = ZOZGuid::CreateNewPacked();
  String sub = guid;
  // For "a/b/c.txt" the sub-folder becomes the GUID followed by "a/b"; without aCreateSubdir the
  // folder part is dropped and the file goes directly under the GUID folder.
  if (aCreateSubdir) sub = JoinPath({sub, ExcludeTrailingPathDelimiter(ExtractFilePath(aFileName))});
  String base = TempBase(), name = ExtractFileName(aFileName);
  // The folder of our own in the shared temporary folder is closed to others.
  Check(CreateDir(JoinPath({base, guid}), 0700));
  Check(ForceDirectories(JoinPath({base, sub})));
  String path = JoinPath({base, sub, name});
  CheckOverwrite(path, aCanOverwrite);
  return IPtr<IPmTempFile>(::New<TPmTempFile>(base, sub, name, FileExists(path)));
}
