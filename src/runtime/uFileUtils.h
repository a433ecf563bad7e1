// File and folder operations that raise on failure, and self-deleting temporary files.
#pragma once

#include "runtime/iZOZFiles.h"
#include "sys/system/Interfaces.h"

PM_DECLARE_EXCEPTION(EPmTempFile, Exception, u"")

class CFxFile {
 public:
  CFxFile() = delete;
  // Failures raise EOSError with the system's message.
  static void Copy(const String& aSourceFile, const String& aTargetFile, bool aCanOverwrite);
  static void Delete(const String& aFileName, bool aIgnoreError = false);
  // Replaces an existing target by one atomic rename, so a failure leaves both files.
  static void Move(const String& aSrcFileName, const String& fileName);
  // Renames (moves) a file; an existing target is not replaced (EOSError).
  static void Rename(const String& aOldName, const String& aNewName);
  static String ExtractFileNameWithoutExt(const String& fileName);
  // "\", "/", ":", "*", "?", the double quote, "<", ">" and "|" replaced by aReplacement.
  static String ReplaceNotAllowedChars(const String& aFileName, const String& aReplacement);
};

class CFxDirectory {
 public:
  CFxDirectory() = delete;
  static void Create(const String& aPath);  // with all missing parents
  // Depth first, then the folder itself; links are removed, never followed.
  static void Delete(const String& aPath, bool aIgnoreError = false);
  static void Empty(const String& aPath, bool aIgnoreError = false);
};

struct IPmTempFile : IInterface {
  static constexpr TGUID IID = "{7D3B2E1C-5A4F-4B8E-9C61-2F0D8A6E4B17}"_guid;
  virtual String GetPath() = 0;
};

// A temporary file that goes with its last reference: the file is deleted and the
// folders of its sub-folder are removed from the innermost outward while they are empty.
// A file that already stood at the path when the object was made is left in place.
class TPmTempFile : public TImplements<TInterfacedObject, IPmTempFile> {
  PM_CLASS(TPmTempFile, TInterfacedObject)
 public:
  TPmTempFile(const String& aBaseDir, const String& aSubDir, const String& aFileName, bool aKeepFile);
  ~TPmTempFile() override;
  String GetPath() override;
  static constexpr Integer MaxAttempts = 100;

 private:
  String fBaseDir;
  String fSubDir;
  String fFileName;
  bool fKeepFile;
};

class CFxTempFile {
 public:
  CFxTempFile() = delete;
  // An empty file of a generated name in the temporary folder.
  static IPtr<IPmTempFile> New();
  // A generated name with the extension aExt in the temporary folder; no file is made.
  static IPtr<IPmTempFile> NewWithExt(const String& aExt);
  // A name with a folder is used as it stands; a bare name is placed in a new sub-folder
  // of the temporary folder. No file is made.
  static IPtr<IPmTempFile> NewWithFileName(const String& aFileName, bool aCanOverwrite);
  // Sub-folder = a new packed GUID, followed by the folder part of aFileName when
  // aCreateSubdir; the folders are created. No file is made.
  static IPtr<IPmTempFile> NewWithFileNameWithSubdir(const String& aFileName, bool aCreateSubdir,
                                                     bool aCanOverwrite);
};
