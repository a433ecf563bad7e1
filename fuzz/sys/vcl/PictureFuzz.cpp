// Outside bytes as a picture: detected by signature, decoded, drawn and saved again.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "sys/system/Streams.h"
#include "sys/vcl/gfx/Pictures.h"

PM_FUZZ_TARGET(fuzz_picture) {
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
