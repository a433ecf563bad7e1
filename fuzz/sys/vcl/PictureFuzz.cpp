// Outside bytes as a picture: detected by signature, decoded, drawn and saved again.
#include <cstddef>
#include <cstdint>

#include "sys/system/Streams.h"
#include "sys/vcl/gfx/Pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TOwned<TPicture> picture = NewOwned<TPicture>();
  try {
    picture->LoadFromBytes(data, size);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  TOwned<TMemoryCanvas> canvas = NewOwned<TMemoryCanvas>(16, 16);
  picture->Graphic()->Draw(canvas.get(), Rect(0, 0, 16, 16));
  TOwned<TBytesStream> out = NewOwned<TBytesStream>();
  picture->SaveToStream(out.get());
  return 0;
}
