// The text side of the cairo peers: a pango context and layout in DejaVu Sans at 11 pixels,
// over the default font map or a given one.
#pragma once

#include <pango/pangocairo.h>

struct TPangoPeer {
  PangoContext* Ctx;
  PangoLayout* Layout;
  PangoFontDescription* Desc;
  explicit TPangoPeer(PangoFontMap* AMap = pango_cairo_font_map_get_default()) {
    Ctx = pango_font_map_create_context(AMap);
    Layout = pango_layout_new(Ctx);
    Desc = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(Desc, 11 * PANGO_SCALE);
    pango_layout_set_font_description(Layout, Desc);
  }
  ~TPangoPeer() {
    pango_font_description_free(Desc);
    g_object_unref(Layout);
    g_object_unref(Ctx);
  }
  TPangoPeer(const TPangoPeer&) = delete;
  TPangoPeer& operator=(const TPangoPeer&) = delete;
};
