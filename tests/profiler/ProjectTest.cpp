/*
 * Starts the profiler's project extension in an application context of its own and checks what
 * start-up leaves behind: log sections, areas, a data store and the global profiler. TStarted sets
 * the command line, then connects, registers and initialises the extension, and undoes this when
 * it goes out of scope. The other tests build on it to try the auto-start switch and the hot key,
 * with key states supplied by the test instead of the keyboard.
 */
#include <set>

#include <gtest/gtest.h>

#include "RecordingFixture.h"
#include "profiler/uProfilerProject.h"
#include "sys/os/CommandLine.h"
#include "sys/system/FileSystem.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/Messages.h"

namespace {

class TLogProject : public TImplements<TInterfacedObject, IPmProject> {
 public:
  void SetErrorExitCode() override {}
  // A section's start is marked "> " and any other level "< ", so nesting can be read from the
  // order of the lines.
  void Log(TPmFineLogLevel l, const String& t) override { Lines.push_back((l == llEnter ? "> " : "< ") + U8(t)); }
  // The arguments are ignored and the format text is logged as it is.
  void LogFmt(TPmFineLogLevel l, const String& t, TOpenArray) override { Log(l, t); }
  String ApplicationTitle() override { return u"test"; }
  Integer GetExitCode() override { return 0; }
  IPtr<IPmApplication> GetApplication() override { return nullptr; }
  std::vector<std::string> Lines;
};

// The key state comes from the test.
class TKeyProject : public TPmProfilerProject {
 public:
  std::set<Integer> Down;

 protected:
  bool KeyDown(Integer vk) override { return Down.contains(vk); }
};

// A project extension started in a context of its own, with the given command line.
struct TStarted {
  explicit TStarted(std::vector<String> args) {
    // Stands for the program name, which comes before the real arguments.
    args.insert(args.begin(), u"host");
    // Must come before the extension is initialised, because the auto-start switch takes effect
    // during start-up. The old arguments are kept for the destructor.
    fOldArgs = os::SetCommandLineParams(args);
    Context = IPtr<TPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    Ext = IPtr<TKeyProject>(New<TKeyProject>());
    Ext->ConnectToAppContext(IPtr<IPmApplicationContext>(Context.get()));
    Ext->RegisterAplicationContextExtensions(Project.get(), Context.get());
    Ext->InitializeAplicationContextExtensions(Project.get(), Context.get());
    Ace = AsIntf<IPmProfilerACe>(static_cast<IPmApplicationContext*>(Context.get()));
  }
  // The interface is released before the extension and the context are disposed; the command line
  // is global to the process, so it is put back for the next test.
  ~TStarted() {
    Ace = nullptr;
    Ext->Dispose();
    Context->Dispose();
    os::SetCommandLineParams(fOldArgs);
  }
  IPtr<TLogProject> Project{New<TLogProject>()};
  IPtr<TPmApplicationContext> Context;
  IPtr<TKeyProject> Ext;
  IPtr<IPmProfilerACe> Ace;

 private:
  std::vector<String> fOldArgs;
};

String TempFile(const IPtr<IPmProfilerDataStore>& s) {
  // The file name is not on the interface, so the store must really be a TPmProfilerDataStore.
  return dynamic_cast<TPmProfilerDataStore*>(static_cast<IInterface*>(s.get()))->GetTempFileName();
}

TEST(ProfilerProject, StartUpRegistersAreasAndStoreInLoggedSections) {
  TStarted s({});
  // Each "< " closes the latest open section: InitStore lies inside the data store section, and
  // both close before the application events section opens. The last line closes the
  // initialisation itself.
  EXPECT_EQ(s.Project->Lines, (std::vector<std::string>{"> TPmProfilerProject.InitializeAplicationContextExtensions",
                                                         "> DoInitializeAplicationContextExtensions_DataStore",
                                                         "> InitStore", "< ", "< ",
                                                         "> RegisterAplicationContextExtensions_AppEvents", "< ",
                                                         "< "}));
  auto controller = AsIntf<IPmProfilerACeController>(s.Ace);
  EXPECT_EQ(controller->GetDataStore().get(), s.Ext->GetDataStore().get());
  EXPECT_EQ(controller->FindArea(u"BND")->GetFullAreaName(), u"Backend");
  // An area may have a full name, as BND does, or show its own code, as STCL does.
  EXPECT_EQ(controller->FindArea(u"STCL")->GetFullAreaName(), u"STCL");
  EXPECT_FALSE(controller->GetEnabled());
  EXPECT_EQ(GlobalEProfiler().get(), s.Ace->GetEProfiler().get());
  EXPECT_TRUE(TempFile(s.Ext->GetDataStore()).empty());  // made with the first start only
}

TEST(ProfilerProject, AutoStartSwitch) {
  struct TCase {
    const char16_t* Arg;
    bool Starts;
  } cases[] = {{u"/profilingautostart", true},
               {u"--PROFILINGAUTOSTART", true},
               {u"-ProfilingAutoStart", true},
               {u"-ProfilingAutoStart=1", false},
               {u"ProfilingAutoStart", false},
               {u"/ProfilingAutoStar", false}};
  // One or two dashes or a slash are accepted, in any letter case, but the rest must match
  // completely: a value after it, a missing prefix or a missing last letter leaves profiling off.
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Arg));
    String file;
    {
      // The inner scope ends the started project before the file is looked for again, so the check
      // after it sees the state after disposal.
      TStarted s({c.Arg});
      EXPECT_EQ(AsIntf<IPmProfilingHandler>(s.Ace)->GetEnabled(), c.Starts);
      file = TempFile(s.Ext->GetDataStore());
      EXPECT_EQ(!file.empty() && FileExists(file), c.Starts);
    }
    // The end disposes the store, recording or not: no file is left.
    if (!file.empty()) {
      EXPECT_FALSE(FileExists(file));
    }
  }
}

TEST(ProfilerProject, HotKeyNeedsEveryModifier) {
  TStarted s({});
  int shown = 0;
  // The factory counts the forms made, not the times one is shown.
  SetProfilingFormFactory([&](const IPtr<IPmApplicationContext>&) {
    ++shown;
    return New<TForm>(nullptr);
  });
  struct TCase {
    std::set<Integer> Down;
    Word Key;
    int Shows;
  } cases[] = {{{VK_CONTROL, VK_SHIFT, VK_MENU}, VK_F12, 1},
               {{VK_CONTROL, VK_SHIFT}, VK_F12, 0},
               {{VK_CONTROL, VK_MENU}, VK_F12, 0},
               {{VK_SHIFT, VK_MENU}, VK_F12, 0},
               {{VK_CONTROL, VK_SHIFT, VK_MENU}, VK_F11, 0}};
  int opened = 0;
  for (const TCase& c : cases) {
    s.Ext->Down = c.Down;
    TMessage msg{};
    msg.WParam = c.Key;
    bool handled = false;
    s.Ext->AppEventsShortCut(msg, handled);
    // The key is left unhandled even when the form opens.
    EXPECT_FALSE(handled);
    opened += c.Shows;
  }
  s.Ext->Down = {VK_CONTROL, VK_SHIFT, VK_MENU};
  TMessage msg{};
  msg.WParam = VK_F12;
  bool handled = false;
  // The first case has already made the form, so this second full key press must reuse it and
  // leave the count at 1.
  s.Ext->AppEventsShortCut(msg, handled);  // shown again, made once
  // The factory holds a reference to the local counter, so it must be removed before the test
  // returns.
  SetProfilingFormFactory(nullptr);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(shown, 1);
}

}  // namespace
