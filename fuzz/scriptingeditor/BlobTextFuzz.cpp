// Outside bytes as the text of a BLOB field shown in the code editor: one character per two
// bytes after an optional byte-order mark, an odd last byte and every unpaired surrogate read
// as U+FFFD, every other unit kept as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "scriptingeditor/uNALSynEdit.h"

namespace {
void BlobTextCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "blob text check failed: %s\n", what);
  std::abort();
}
bool High(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Low(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

PM_FUZZ_TARGET(fuzz_editor_blob_text) {
  const TBytes bytes(data, data + size);
  const String text = Utf16LEBlobText(bytes);
  const size_t start = size >= 2 && data[0] == 0xFF && data[1] == 0xFE ? 2 : 0;
  BlobTextCheck(text.size() == (size - start + 1) / 2, "one character per two bytes");
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (High(c)) {
      BlobTextCheck(i + 1 < text.size() && Low(text[i + 1]), "a high surrogate without its pair");
      ++i;
      continue;
    }
    BlobTextCheck(!Low(c), "a low surrogate alone");
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = start + 2 * i;
    if (at + 1 >= size) {
      BlobTextCheck(text[i] == 0xFFFD, "the odd byte");
      break;
    }
    const Char unit = static_cast<Char>(data[at] | (data[at + 1] << 8));
    BlobTextCheck(text[i] == unit || text[i] == 0xFFFD, "a unit changed");
  }
  return 0;
}
