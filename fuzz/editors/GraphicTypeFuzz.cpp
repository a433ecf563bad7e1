// Outside bytes as a stored image: its format found from any position, the position kept, and
// the matching graphic made and loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "editors/NCLGraphic.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/gfx/Pictures.h"

PM_FUZZ_TARGET(fuzz_graphic_type) {
  if (size == 0) return 0;
  // The first byte: where the stream stands and whether the graphic is loaded.
  const uint8_t control = data[0];
  TOwned<TBytesStream> stream = NewOwned<TBytesStream>(TBytes(data + 1, data + size));
  const Int64 position = static_cast<Int64>(control & 0x7F) % static_cast<Int64>(size);
  stream->SetPosition(position);
  const TGraphicType type = NCLGraphic::GetImageGraphicType(stream.get());
  if (stream->GetPosition() != position) std::abort();
  if (NCLGraphic::IsItImage(stream.get()) != (type != gtUnknown)) std::abort();
  if (NCLGraphic::IsItIco(stream->Bytes()) != NCLGraphic::IsItIco(stream.get())) std::abort();
  try {
    TOwned<TGraphic> graphic{NCLGraphic::NewGraphic(stream.get(), (control & 0x80) != 0)};
    if ((graphic != nullptr) != (type != gtUnknown)) std::abort();
  } catch (const Exception&) {
  }
  if (stream->GetPosition() != position) std::abort();
  return 0;
}
