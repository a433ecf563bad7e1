// Outside text through the runtime's readers: ISO 8601 and JSON dates, the explicit-format
// date parser, hexadecimal text, packed and braced GUIDs and path splitting.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "runtime/iZOZBuffers.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

// Decodes the input as UTF-8 and offers the whole string to one reader after another, discarding
// the results. Readers that may refuse text each have their own try block, so one refusal does not
// keep the later ones from running.
PM_FUZZ_TARGET(fuzz_runtime_text_readers) {
  String s = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    (void)CFxDateTime::ISO8601ToDateTime(s);
  } catch (const Exception&) {
  }
  try {
    (void)CFxDateTime::JsonDateToDateTime(s);
  } catch (const Exception&) {
  }
  TDateTime d;
  // The first bar splits format from value: "YYYY|2020" is tried as format "YYYY" with value
  // "2020". Without a bar, only the fixed format below is tried.
  size_t cut = s.find(u'|');
  if (cut != String::npos) (void)CFxDateTime::TryStrToDateFmt(s.substr(0, cut), s.substr(cut + 1), d);
  (void)CFxDateTime::TryStrToDateFmt(u"DD.MM.YYYY", s, d);
  TBytes bytes;
  try {
    ZOZBuffer::HexToBin(s, bytes);
  } catch (const Exception&) {
  }
  // A Cardinal target selects the other HexToBin overload for the same text.
  Cardinal v;
  try {
    ZOZBuffer::HexToBin(s, v);
  } catch (const Exception&) {
  }
  (void)ZOZGuid::Pack(ZOZGuid::Unpack(s));
  try {
    (void)ZOZGuid::UnpackEx(s);
  } catch (const Exception&) {
  }
  String drive, path, name;
  ZOZFile::SplitPathToParts(s, drive, path, name);
  (void)ZOZFile::TrimPathWithEllipsis(s, static_cast<Integer>(size) - 20);
  (void)ZOZFile::GetFullPath(s, u"\\\\srv\\share\\dir");
  (void)ZOZFile::MatchesMasks(s, s);
  return 0;
}
