// Outside bytes through the decompression stream, and outside text through the date and
// path readers of the system layer.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ZLib.h"

// Uses the same input twice: as compressed bytes, where an Exception ends only that half, then as
// UTF-8 text for readers outside the try, whose exceptions would leave the target.
PM_FUZZ_TARGET(fuzz_compressed_stream) {
  TOwned<TBytesStream> in = NewOwned<TBytesStream>(TBytes(data, data + size));
  try {
    TOwned<TZDecompressionStream> z = NewOwned<TZDecompressionStream>(in.get());
    uint8_t buf[4096];
    Int64 total = 0;
    // The 64 MiB cap keeps a small input that expands enormously from holding up the run.
    for (Int64 n; (n = z->Read(buf, sizeof buf)) > 0 && total < (Int64{64} << 20);) total += n;
    // Rewinds a stream already read, to its end or the cap.
    z->Seek(0, soBeginning);
  } catch (const Exception&) {
  }
  String s = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  TFormatSettings fs = TFormatSettings::Create(u"cs-CZ");
  TDateTime d;
  if (TryStrToDateTime(s, d, fs)) (void)FormatDateTime(u"c dddd mmmm", d, fs);
  (void)FormatDateTime(s, TDateTime(45000.5), fs);
  (void)ExpandFileName(u"C:\\" + s);
  (void)MatchesMask(s, s);
  return 0;
}
