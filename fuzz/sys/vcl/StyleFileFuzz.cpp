// Outside bytes as a style file: read, then a few elements drawn with what was read.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "sys/system/Streams.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/style/Themes.h"

// Loads one input into a fresh style, then draws and queries it. Input the loader rejects with
// ECustomStyleException ends the run normally; another exception type would leave the target
// uncaught.
PM_FUZZ_TARGET(fuzz_style_file) {
  TOwned<TCustomStyle> style = NewOwned<TCustomStyle>();
  // The range constructor takes the end one past the last byte, so size 0 gives an empty stream.
  TOwned<TBytesStream> in = NewOwned<TBytesStream>(TBytes(data, data + size));
  try {
    style->LoadFromStream(in.get(), u"fuzz.vsf");
  } catch (const ECustomStyleException&) {
    return 0;
  }
  TOwned<TMemoryCanvas> canvas = NewOwned<TMemoryCanvas>(8, 8);
  // Looked up only after a successful load, so the details come from the style just read.
  const TThemedElementDetails details[] = {style->GetElementDetails(tcDropDownButtonNormal),
                                           style->GetElementDetails(tbCheckBoxCheckedNormal),
                                           style->GetElementDetails(thHeaderItemNormal)};
  for (const auto& d : details) {
    style->DrawElement(canvas->Handle(), d, Rect(0, 0, 8, 8));
    TRect content;
    style->GetElementContentRect(canvas->Handle(), d, Rect(0, 0, 8, 8), content);
  }
  (void)style->GetStyleColor(scEdit);
  (void)style->GetStyleFontColor(sfButtonTextNormal);
  (void)style->GetSystemColor(clBtnFace);
  return 0;
}
