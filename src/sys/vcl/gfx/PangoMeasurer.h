// The default measurer: pango-cairo over DejaVu through a private fontconfig configuration
// that holds only the DejaVu core files, so no system font ever takes part and widths are
// the same on every run and machine with those files. Serialised by one lock.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "sys/vcl/gfx/TextMeasure.h"

// The face table: "Courier New" and "Consolas" to DejaVu Sans Mono, every other face
// ("Tahoma", "MS Shell Dlg 2", "Segoe UI", unknown ones) to DejaVu Sans.
String PangoFamilyFor(const String& face);

class TPangoTextMeasurer : public ITextMeasurer {
 public:
  // The process' one instance (the default measurer); see Shared in the source for why.
  static TPangoTextMeasurer& Shared();
  // Frees it with its font map and private font configuration (the graphics unit's
  // finalisation); the next Shared makes a new one. Nobody may hold the old one then.
  static void ReleaseShared();
  ~TPangoTextMeasurer() override;
  // Forgets the widths measured so far (they are kept for the last 4096 texts).
  void ClearCache();
  // False when the font files are missing; it then answers with fixed metrics.
  bool Ready() const;
  Integer TextWidth(const LOGFONTW& font, StringView text) override;
  TTextMetricInfo Metrics(const LOGFONTW& font) override;
  void DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) override;
  // What the private configuration offers, and what a font resolves to.
  std::vector<String> Families();
  String ResolvedFamily(const LOGFONTW& font);

 private:
  TPangoTextMeasurer();
  struct Impl;
  std::mutex fLock;
  std::unique_ptr<Impl> fImpl;
};
