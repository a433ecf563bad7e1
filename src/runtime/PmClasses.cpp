/*
 * Opens or creates the file before the base stream is constructed and lets that stream adopt the
 * handle, so a failure raises with the system's error code before any stream exists.
 */
#include "runtime/PmClasses.h"

PM_CLASS_IMPL(TPmFileStream)

namespace {
intptr_t OpenPm(const String& fileName, Word mode, Cardinal rights) {
  if (mode == fmCreate) {
    intptr_t h = FileCreate(fileName, rights);
    if (h == INVALID_HANDLE_VALUE) RaiseFileCreateError(fileName, GetLastOSError());
    return h;
  }
  intptr_t h = FileOpen(fileName, mode);
  if (h == INVALID_HANDLE_VALUE) RaiseFileOpenError(fileName, GetLastOSError());
  return h;
}
}  // namespace

TPmFileStream::TPmFileStream(const String& fileName, Word mode, Cardinal rights)
    : TFileStream(fileName, OpenPm(fileName, mode, rights), TAdoptHandle{}) {}
