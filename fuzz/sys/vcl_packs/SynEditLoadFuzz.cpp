// Any bytes loaded into the code editor in each encoding, with and without a byte-order
// mark, highlighted with both highlighters, asked for tokens and matching brackets at
// positions from the same bytes, edited a little and painted headless: no crash, no hang,
// and no unpaired surrogate reaches the canvas (they show as replacement characters).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Encoding.h"
#include "sys/system/Streams.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/packs/PacksUnits.h"
#include "sys/vcl/packs/SynEdit.h"
#include "sys/vcl/packs/SynHighlighterPas.h"
#include "sys/vcl/packs/SynHighlighterSQL.h"

namespace {
// Aborts rather than throws, so a catch clause cannot swallow a failed check and the fuzzer
// records it as a crash.
void SynEditCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "code editor load check failed: %s\n", what);
  std::abort();
}

// Returns true only so that a static's initialiser can call it.
bool SynEditInit() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits(), SysVclPacksUnits()});
  SetGuiBackend(CreateHeadlessBackend());
  static TVirtualClock clock;
  // Static because SetTextMeasurer is given its address, which must stay valid after this function
  // returns.
  static TFixedTextMeasurer measurer;
  SetTextMeasurer(&measurer);
  return true;
}

// Walks UTF-16 units: D83D DE00 is a pair and passes, while D83D at the end or before a plain
// letter is reported.
bool LoneSurrogateIn(const String& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const Char c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        // Steps over the low half too; otherwise the check below would report it as unpaired.
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
  }
  return false;
}
}  // namespace

PM_FUZZ_TARGET(fuzz_synedit_load) {
  // The static's initialiser runs once per process, so later inputs reuse the same units and
  // backend.
  static bool ready = SynEditInit();
  (void)ready;
  // The first two bytes steer the run and the rest is the text; a shorter input has no steering
  // bytes.
  if (size < 2) return 0;
  const uint8_t flags = data[0], probe = data[1];
  data += 2;
  size -= 2;
  TEncoding* encodings[] = {nullptr, TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode(),
                            TEncoding::Default()};
  // Values 5 to 7 wrap to the first three entries: flags 6 gives 6 % 5 = 1, UTF-8.
  TEncoding* encoding = encodings[(flags & 7) % 5];
  TBytes bytes;
  // The null entry has no preamble to ask for, so the flag does nothing there.
  if ((flags & 8) && encoding) bytes = encoding->GetPreamble();
  bytes.insert(bytes.end(), data, data + size);

  TOwned<TForm> form = NewOwned<TForm>();
  form->SetBounds(0, 0, 300, 200);
  auto* ed = New<TSynEdit>(form.get());
  ed->SetParent(form.get());
  ed->SetBounds(0, 0, 280, 180);
  ed->SetWordWrap(flags & 0x10);
  ed->SetScrollBars(static_cast<TScrollStyle>((flags >> 5) & 3));
  ed->Gutter()->SetShowLineNumbers(flags & 0x80);
  auto* sql = New<TSynSQLSyn>(form.get());
  auto* pas = New<TSynPasSyn>(form.get());
  TOwned<TBytesStream> stream(New<TBytesStream>(bytes));
  try {
    ed->Lines()->LoadFromStream(stream.get(), encoding);
  } catch (const EEncodingError&) {
    return 0;
  }
  const Integer lines = ed->Lines()->Count();
  TCanvasRecorder rec;
  for (TSynCustomHighlighter* h : {static_cast<TSynCustomHighlighter*>(sql), static_cast<TSynCustomHighlighter*>(pas)}) {
    ed->SetHighlighter(h);
    for (size_t i = 0; i < 16 && lines > 0; ++i) {
      const uint8_t b = i < size ? data[i] : probe;
      // Both are 1-based. The column is 1 to 64 and may lie past the line's end; the line is
      // always a loaded one: b = 10, i = 2, lines = 5 gives 1 + 72 % 5 = 3.
      const TBufferCoord p{1 + (b ^ probe) % 64, 1 + static_cast<Integer>((b * 7u + i) % static_cast<size_t>(lines))};
      const TBufferCoord m = ed->GetMatchingBracketEx(p);
      SynEditCheck(m.Line == 0 || (m.Line >= 1 && m.Line <= lines), "a bracket outside the text");
      String token;
      TSynHighlighterAttributes* attr = nullptr;
      if (ed->GetHighlighterAttriAtRowCol(p, token, attr)) SynEditCheck(!token.empty() && attr, "an empty token");
    }
    ed->SetTopLine(1 + probe % std::max(1, lines));
    TOwned<TBitmap> bmp(New<TBitmap>());
    bmp->SetSize(ed->Width(), ed->Height());
    ed->Canvas()->SetRecorder(&rec);
    ed->PaintTo(bmp->Canvas()->Handle(), 0, 0);
    // The recorder is a local destroyed before the form, so the editor must not keep its address.
    ed->Canvas()->SetRecorder(nullptr);
  }
  // The log holds the paints under both highlighters, since one recorder serves both passes.
  for (const String& call : rec.Log) SynEditCheck(!LoneSurrogateIn(call), "an unpaired surrogate painted");
  // A few edits over the loaded text, undone again.
  const String before = ed->Text();
  ed->SetCaretXY({1 + probe % 16, 1 + probe % std::max(1, lines)});
  static const TSynEditorCommand kCommands[] = {ecDeleteWord, ecDeleteLastChar, ecLineBreak, ecDeleteLastWord,
                                                ecSelWordRight, ecDeleteChar, ecTab, ecBlockIndent};
  for (size_t i = 0; i < 8 && i < size; ++i) {
    // The low three bits pick one of the eight commands and the rest a letter: 0xD5 gives index 5,
    // ecDeleteChar, then 26 % 26 = 0, the letter a.
    ed->ExecuteCommand(kCommands[data[i] & 7], 0, nullptr);
    ed->ExecuteCommand(ecChar, static_cast<Char>(u'a' + (data[i] >> 3) % 26), nullptr);
  }
  while (ed->CanUndo()) ed->Undo();
  // Holds only if every edit above, selection and indent commands included, can be undone
  // completely.
  SynEditCheck(ed->Text() == before, "undo did not give the loaded text back");
  return 0;
}
