// The platform's file stream: exactly fmCreate creates or truncates the file; any other
// mode, fmCreate with sharing bits included, opens an existing file.
#pragma once

#include "sys/system/FileSystem.h"
#include "sys/system/Streams.h"

class TPmFileStream : public TFileStream {
  PM_CLASS(TPmFileStream, TFileStream)
 public:
  TPmFileStream(const String& fileName, Word mode, Cardinal rights = 0);
};
