// A person at a desktop with the profiler: the settings dialog of the host's edit mode in a
// real window (an Xvfb server of the test's own, openbox where installed, XTest input), the
// profiler opened over it by its shortcut, recorded, paused, its results shown, a large profile file
// opened, scrolled through and filtered, and Alt+Tab back to the settings dialog.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/GoldenPng.h"
#include "common/TestSupport.h"
#include "profiler/uMethodCallData.h"
#include "profiler/uProfilerOutput.h"
#include "profiler/support/FrequencyHandler.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"
#ifdef PM_TEST_XVFB
#include "sys/vcl_x11/XPeer.h"
#endif

namespace {

// A profile file of a recording of `methods` methods, each called once, saved at the three levels.
void WriteProfileFile(const std::string& path, int methods) {
  IPtr<IPmProfilingHandler> handler(New<TFrequencyHandler>(1000000));
  TPmProfileOutputs outputs;
  for (auto& o : outputs) o = CFxProfilerOutputStatistic::New(handler);
  IPtr<IPmProfilerOutputExport> out = AsIntf<IPmProfilerOutputExport>(outputs[0]);
  Int64 t = 1;
  for (int i = 0; i < methods; ++i) {
    IPtr<IPmProfilerMathodCallData> m(New<TPmProfilerMathodCallData>(u"BO", u"TOrders", u"Method" + IntToStr(i), 7));
    out->EnterProc(m, t++, nullptr);
    out->ExitProc(m, t += i % 97, nullptr, 0);
  }
  out->Finish();
  AsIntf<IPmExportStatistics>(outputs[0])->ExportStatistics(outputs[1], ogbAreaMethod);
  AsIntf<IPmExportStatistics>(outputs[0])->ExportStatistics(outputs[2], ogbArea);
  TOwned<TFileStream> stream = NewOwned<TFileStream>(UTF8ToString(path), fmCreate, 0600);
  CFxProfilerOutputStatistic::SaveOutputs(stream.get(), outputs);
  CFxProfilerOutputStatistic::DisposeOutputs(outputs);
}

#ifdef PM_TEST_XVFB

// What the window shows, as a picture beside the test's other artifacts.
void SavePicture(const std::vector<unsigned>& px, int w, int h, const std::string& name) {
  std::filesystem::create_directories(BinaryPath("test-artifacts"));
  TXPeer::SavePixels(px, w, h, BinaryPath("test-artifacts/" + name + ".png"));
}

// The pixels of a rectangle of the picture that differ between two pictures of one window.
long Differ(const std::vector<unsigned>& a, const std::vector<unsigned>& b, int w, int x0, int y0, int x1, int y1) {
  if (a.size() != b.size() || a.empty()) return -1;
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (a[static_cast<size_t>(y) * w + x] != b[static_cast<size_t>(y) * w + x]) ++n;
  return n;
}
#endif

TEST(ProfilerWindowX11, APersonRecordsPausesStopsOpensAndScrolls) {
#ifndef PM_TEST_XVFB
  GTEST_SKIP() << "built without X11; the Xvfb run is skipped";
#else
  TXvfb xvfb;
  if (!xvfb.Running()) GTEST_SKIP() << "Xvfb is missing or does not start; the X11 run is skipped";
  TXPeer peer(xvfb.Name());
  ASSERT_TRUE(peer.Open());
  TWindowManager openbox(xvfb.Name());
  if (openbox.Running()) {
    EXPECT_TRUE(TXPeer::Until([&] { return !peer.Property(peer.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }));
  }
  char tmpl[] = "/tmp/pm-profwin-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  WriteProfileFile(dir + "/many.op", 3000);
  std::ofstream(dir + "/broken.op", std::ios::binary) << "no profile";

  int status = -1;
  std::string out;
  std::thread run([&] {
    out = RunCommand("DISPLAY=" + std::string(xvfb.Name()) + " PELLAM_GUI_BACKEND=x11 timeout 180 " +
                         BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " --edit " + dir + "/settings.bin 2>&1",
                     &status);
  });
  auto person = [&] {
    unsigned long dialog = 0;
    if (!TXPeer::Until([&] { return (dialog = peer.FindTitled("Quarnel - nastavení parametrů")) != 0; }) ||
        !peer.WaitFocused(dialog))
      return ADD_FAILURE() << "no settings dialog";
    std::vector<unsigned long> before = peer.Clients();
    peer.Chord({"Control_L", "Shift_L", "Alt_L", "F12"});
    unsigned long profiler = 0;
    if (!TXPeer::Until([&] {
          for (unsigned long w : peer.Clients())
            if (std::find(before.begin(), before.end(), w) == before.end() && peer.Viewable(w)) profiler = w;
          return profiler != 0;
        }))
      return ADD_FAILURE() << "Ctrl+Shift+Alt+F12 opened no profiler window";
    TXPeer::TPlace p;
    ASSERT_TRUE(peer.WaitFocused(profiler) && peer.Place(profiler, p));
    // It opens maximized over the screen; its caption's restore button (the second from the
    // right) gives it its design size.
    EXPECT_TRUE(TXPeer::Until([&] { return peer.Place(profiler, p) && p.Width == 1024 && p.Height == 768; }))
        << "opened at " << p.X << "," << p.Y << " " << p.Width << "x" << p.Height;
    // The manager holds it maximized, as after a click on its own maximize button.
    auto maximized = [&] {
      const std::vector<std::string> state = peer.AtomNames(profiler, "_NET_WM_STATE");
      return std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != state.end();
    };
    if (openbox.Running()) {
      EXPECT_TRUE(maximized());
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    SavePicture(peer.Pixels(profiler, p.Width, p.Height), p.Width, p.Height, "x11-profiler-maximized");
    peer.Click(p.X + p.Width - 41, p.Y + 20);
    EXPECT_TRUE(TXPeer::Until([&] { return peer.Place(profiler, p) && p.Width == 1016 && p.Height == 739; }))
        << "restored to " << p.X << "," << p.Y << " " << p.Width << "x" << p.Height;
    EXPECT_FALSE(maximized());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto picture = [&](const char* name) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      std::vector<unsigned> px = peer.Pixels(profiler, p.Width, p.Height);
      SavePicture(px, p.Width, p.Height, name);
      return px;
    };
    // Window places, from the picture of a 1016x739 window: the tool bar's text buttons, the
    // threads tree, the methods list with its scroll bars.
    const int toolY = 43, startX = 25, pauseX = 96;
    struct TArea {
      int X0, Y0, X1, Y1;
    };
    const struct {
      int X, Y;
    } treeAt{16, 152};
    const TArea start{8, 34, 42, 52}, stop{44, 34, 76, 52}, rows{182, 184, 960, 530};
    // The tree's first row as the headless run paints it after Stop: "All thread", selected.
    int goldenWidth = 0;
    const std::vector<uint32_t> golden =
        PngPixels(TestsSourcePath("driver/golden/profiler-threads-stopped.png"), goldenWidth);
    auto showsAllThread = [&](const std::vector<unsigned>& px) {
      if (golden.empty() || px.size() != static_cast<size_t>(p.Width) * p.Height) return false;
      for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
          bool same = true;
          for (int y = 0; y < 20 && same; ++y)
            for (int x = 0; x < goldenWidth && same; ++x)
              same = (px[static_cast<size_t>(treeAt.Y + dy + y) * p.Width + treeAt.X + dx + x] & 0xFFFFFF) ==
                     golden[static_cast<size_t>(y) * goldenWidth + x];
          if (same) return true;
        }
      return false;
    };
    auto changed = [&](const std::vector<unsigned>& a, const std::vector<unsigned>& b, const TArea& r) {
      return Differ(a, b, p.Width, r.X0, r.Y0, r.X1, r.Y1) > 0;
    };
    // Under a manager the button's release may wait for it to let the pointer go: the pointer
    // leaves once the click is through, not before.
    auto away = [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      peer.MoveTo(p.X + 600, p.Y + 700);
    };
    // The window once it shows what `done` waits for (up to the peer's patience), kept as a picture.
    auto settled = [&](const char* name, const std::function<bool(const std::vector<unsigned>&)>& done) {
      std::vector<unsigned> px;
      TXPeer::Until([&] {
        px = peer.Pixels(profiler, p.Width, p.Height);
        return done(px);
      });
      SavePicture(px, p.Width, p.Height, name);
      return px;
    };
    away();
    const std::vector<unsigned> idle = picture("x11-profiler-idle");
    peer.Click(p.X + startX, p.Y + toolY);
    away();
    const std::vector<unsigned> recording = settled("x11-profiler-recording", [&](const std::vector<unsigned>& px) {
      return changed(idle, px, start) && changed(idle, px, stop);
    });
    EXPECT_TRUE(changed(idle, recording, start)) << "Start looks disabled while recording";
    EXPECT_TRUE(changed(idle, recording, stop)) << "Stop looks enabled while recording";

    // Something to record: a file that is no profile, opened and refused (the raised error is
    // recorded), its message closed.
    auto openFile = [&](const std::string& path) {
      peer.Chord({"Control_L", "o"});
      unsigned long form = 0;
      if (!TXPeer::Until([&] { return (form = peer.FindTitled("Otevřít")) != 0; })) return false;
      peer.WaitFocused(form);
      for (char c : path) {  // the peer types letters and digits; the rest by their keys
        if (std::isalnum(static_cast<unsigned char>(c)))
          peer.Type(std::string(1, c));
        else
          peer.Key(c == '/' ? "slash" : c == '-' ? "minus" : c == '.' ? "period" : "underscore", c == '_');
      }
      peer.Key("Return");
      return TXPeer::Until([&] { return peer.FindTitled("Otevřít") == 0; });
    };
    if (!openFile(dir + "/broken.op")) return ADD_FAILURE() << "the file form did not open or close";
    unsigned long error = 0;
    if (!TXPeer::Until([&] { return (error = peer.FindTitled("Chyba")) != 0; })) {
      SavePicture(peer.Pixels(peer.Root(), 1024, 768), 1024, 768, "x11-profiler-no-message");
      return ADD_FAILURE() << "no message for a file that is no profile";
    }
    peer.WaitFocused(error);
    peer.Key("Return");
    if (!TXPeer::Until([&] { return peer.FindTitled("Chyba") == 0; })) return ADD_FAILURE() << "the message stayed";
    peer.WaitFocused(profiler);

    // Pause, then Show statistics by its key, Ctrl+F4: what was recorded shows, and the threads
    // tree at once.
    peer.Click(p.X + pauseX, p.Y + toolY);
    away();
    const std::vector<unsigned> paused = settled("x11-profiler-paused", [&](const std::vector<unsigned>& px) {
      return changed(recording, px, start) && changed(recording, px, stop);
    });
    EXPECT_TRUE(changed(recording, paused, start)) << "Start looks enabled again";
    EXPECT_TRUE(changed(recording, paused, stop)) << "Stop looks disabled once paused";
    EXPECT_FALSE(changed(idle, paused, rows)) << "nothing is shown before Show statistics";
    peer.Chord({"Control_L", "F4"});
    const std::vector<unsigned> stopped = settled("x11-profiler-stopped", [&](const std::vector<unsigned>& px) {
      return changed(idle, px, rows) && showsAllThread(px);
    });
    EXPECT_FALSE(changed(paused, stopped, stop)) << "Stop stays disabled";
    EXPECT_TRUE(changed(idle, stopped, rows)) << "Pause and Show statistics show the recorded calls";
    EXPECT_TRUE(showsAllThread(stopped)) << "the threads tree shows \"All thread\" without input";

    // 3,000 methods from a file: the list scrolls by the wheel, PgDn and its bar, and sideways.
    if (!openFile(dir + "/many.op")) return ADD_FAILURE() << "the file form did not open or close";
    peer.Click(p.X + 400, p.Y + 200);  // a row: the list has the keyboard
    away();
    std::vector<unsigned> last = settled("x11-profiler-opened", [&](const std::vector<unsigned>& px) {
      return changed(stopped, px, rows) && showsAllThread(px);
    });
    EXPECT_TRUE(changed(stopped, last, rows));
    EXPECT_TRUE(showsAllThread(last)) << "the threads tree shows \"All thread\" after Open";
    const TArea header{182, 163, 960, 181};
    const struct {
      const char* what;
      std::function<void()> act;
      TArea where;
    } steps[] = {
        {"wheel", [&] { peer.Wheel(p.X + 400, p.Y + 300, true); }, rows},
        {"page-down", [&] { peer.Key("Next"); }, rows},
        {"vertical-bar", [&] { peer.Click(p.X + 991, p.Y + 450); }, rows},
        {"horizontal-bar", [&] { peer.Click(p.X + 974, p.Y + 549); }, header},  // its right arrow
        {"shift-wheel", [&] { peer.Wheel(p.X + 400, p.Y + 300, false, true); }, header},
    };
    for (const auto& step : steps) {
      step.act();
      away();
      std::vector<unsigned> now = settled((std::string("x11-profiler-") + step.what).c_str(),
                                          [&](const std::vector<unsigned>& px) { return changed(last, px, step.where); });
      EXPECT_TRUE(changed(last, now, step.where)) << step.what << " did not scroll the list";
      last = std::move(now);
    }

    // The filter: typed into its box, only the matching rows stay, and the box shows the text.
    const TArea filterBox{306, 141, 600, 156};
    peer.Click(p.X + 450, p.Y + 148);
    away();
    const std::vector<unsigned> unfiltered = picture("x11-profiler-unfiltered");
    peer.Type("Method2999");
    const std::vector<unsigned> filtered = settled("x11-profiler-filtered", [&](const std::vector<unsigned>& px) {
      return changed(unfiltered, px, rows) && changed(unfiltered, px, filterBox);
    });
    EXPECT_TRUE(changed(unfiltered, filtered, rows)) << "the filter kept every row";
    EXPECT_TRUE(changed(unfiltered, filtered, filterBox)) << "the filter box does not show what was typed";

    // Alt+Tab under the window manager: back to the settings dialog, whose keys work (Escape
    // closes it).
    if (openbox.Running()) {
      peer.Chord({"Alt_L", "Tab"});
      EXPECT_TRUE(peer.WaitFocused(dialog)) << "Alt+Tab from the profiler did not reach the settings dialog";
      peer.Key("Escape");
      EXPECT_TRUE(TXPeer::Until([&] { return peer.FindTitled("Quarnel - nastavení parametrů") == 0; }))
          << "Escape after Alt+Tab did not close the settings dialog";
    }
  };
  person();
  peer.Close();
  xvfb.Stop();
  run.join();
  RunCommand("rm -rf " + dir);
  (void)status;
#endif
}

}  // namespace
