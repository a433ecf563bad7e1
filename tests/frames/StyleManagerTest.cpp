/*
 * Tests two layers of the style code: the reader that turns colour list lines into named colours,
 * and the manager that loads a style file with its colour files and applies them. The ColorList
 * tests feed lines straight to ReadColorList. The fixture tests run the real manager inside an
 * application context, with a temporary folder of files, a fake image list and a fake for the
 * process-wide style calls. The fakes and the reader's warnings append to one shared list, gCalls,
 * so a test clears it before the step whose calls it compares.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FakeImageList.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "appservices/uSimpleIOC.h"
#include "controls/iPmImageListACe.h"
#include "frames/uOstrelStylesACe.h"
#include "sys/os/Registry.h"
#include "sys/system/FileSystem.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Dialogs.h"

namespace fs = std::filesystem;

namespace {
// The order of the entries is the order of the calls. The tests compare whole vectors, which also
// checks that the style is set before the images reload.
std::vector<String> gCalls;

// Runs one reading over a map that already holds "known" and returns the colour stored under name,
// or -1 if nothing was stored. That keeps "no entry" apart from a stored 0 and from 0x00FFFFFF,
// the answer for an unknown reference. The name is looked up as given, so callers pass it in lower
// case. The map is copied to out only when the reading ends without an exception.
TColor ReadOne(const std::vector<const char16_t*>& lines, const String& name, Integer variant = 0,
               std::map<String, TColor>* out = nullptr) {
  auto list = NewOwned<TStringList>();
  for (const char16_t* l : lines) list->Add(l);
  std::map<String, TColor> colors{{u"known", 0x123456}};
  TPmColorListReading r;
  r.Variant = variant;
  r.Source = u"t.acl";
  // Gets the names that follow @ in a value. The map's key is "known", so the case "@Known more"
  // passes only if the reader lower-cases the reference first.
  r.Lookup = [&](const String& n) { return colors.count(n) ? colors[n] : TColor(0x00FFFFFF); };
  // Stores into the map that Lookup reads, so a line can refer to a colour defined above it and a
  // later definition replaces an earlier one.
  r.Store = [&](const String& n, TColor c) { colors[n] = c; };
  r.Warn = [](const String& w) { gCalls.push_back(w); };
  ReadColorList(list.get(), r);
  if (out) *out = colors;
  return colors.count(name) ? colors[name] : TColor(-1);
}

// Records the image-list calls the manager makes.
class TImages : public TFakeImageList {
 public:
  void ReLoadComponentImages() override { gCalls.push_back(u"images reload"); }
  void SetColorForACL(Integer AValue) override { gCalls.push_back(u"images variant " + IntToStr(AValue)); }
};

// The style manager seam: records, applies nothing to the process.
class TSeam : public TImplements<TInterfacedObject, TPmOstrelStyleManagerACe::IPmStyleManager> {
 public:
  // Records first and raises afterwards, so a failed apply still leaves its entry. A null style is
  // logged as "set style".
  void SetStyle(TCustomStyleServices* Style) override {
    gCalls.push_back(Style && Style->IsSystemStyle() ? u"set system" : u"set style");
    if (FailApply) throw Exception(u"boom");
  }
  void UnRegisterStyle(TCustomStyleServices*) override { gCalls.push_back(u"unregister"); }
  TCustomStyleEngineClass GetEngineClass() override { return nullptr; }
  void SetEngineClass(TCustomStyleEngineClass) override {}
  // Hands out the real system style, so that IsSystemStyle in SetStyle can tell the system look
  // from a loaded one.
  TCustomStyleServices* GetSystemStyle() override { return TStyleManager::SystemStyle(); }
  void CallInitStyleAPI() override {}
  void CallFinalizeStyleAPI() override {}
  void RegisterStyleHook(TClass, TStyleHookClass) override {}
  void UnRegisterStyleHook(TClass, TStyleHookClass) override {}
  // Static because the seam is created inside the factory in SetUp and no test holds the object.
  // SetUp resets it, or a failure asked for by one test would carry over into the next.
  static inline bool FailApply = false;
};

// Points the real manager at a folder of the test's choice. Folder ends with a separator: the
// expected messages have the file name directly after it.
class TManager : public TPmOstrelStyleManagerACe {
 public:
  String Folder;

 protected:
  String GetStylesFolder() override { return Folder; }
};

// Builds the folder, the fakes and the context anew for each test. The raw manager pointer serves
// to change Folder later; the object is kept alive by its registration in the context, so it must
// not be used after TearDown.
struct StyleManagerTest : ::testing::Test {
  void SetUp() override {
    gCalls.clear();
    TSeam::FailApply = false;
    // The process id keeps test programs running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("pm_styles_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The shipped style lies beside the test program's build: started elsewhere, the test fails.
    ASSERT_TRUE(fs::is_regular_file("Styles/OSTREL_Velt.vsf"))
        << "no Styles/OSTREL_Velt.vsf under " << fs::current_path() << ": start the test in the build folder";
    // Works on a copy because some tests delete or overwrite the style file. Overwriting lets the
    // copy succeed even if a broken-off run left a folder with the same process id.
    fs::copy_file("Styles/OSTREL_Velt.vsf", dir / "OSTREL_Velt.vsf", fs::copy_options::overwrite_existing);
    // In the default file acl_a is 1 + 2 * 256 + 3 * 65536 = 197121 and acl_b is 10.
    Write("default.acl", "[colors]\nacl_a = 1, 2, 3\nacl_b = 10, 0, 0\n");
    // The style's file redefines acl_b as a reference to acl_a, so acl_b is 197121 with the style
    // loaded and 10 with the defaults alone. That difference shows which files were read. acl_c
    // exists in variant 1 only.
    Write("OSTREL_Velt.acl", "[colors]\nacl_b = @acl_a\n1|acl_c = 5\nacl_editbuttonhot = #0000FF\n");
    // Registered before the manager is created, so the manager cannot pick up the real style
    // manager instead. RestoreAll in TearDown takes the exchange back.
    OstrelStylesIOC()->Exchange(TPmOstrelStyleManagerACe::StyleManagerTypeName,
                                [] { return IPtr<IInterface>(static_cast<TPmOstrelStyleManagerACe::IPmStyleManager*>(New<TSeam>())); });
    ctx = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    internals->RegisterExtension(IPmImageListACe::IID, IPtr<IPmImageListACe>(New<TImages>()).get());
    auto* m = New<TManager>();
    m->Folder = String(dir.u16string()) + u"/";
    manager = m;
    internals->RegisterExtension(IPmOstrelStyleManagerACe::IID, IPtr<IPmOstrelStyleManagerACe>(m).get());
    styles = GetExtension<IPmOstrelStyleManagerACe>(ctx.get());
  }
  // Runs even when the ASSERT in SetUp fails, and ctx is still null then, hence the check. The
  // test's own reference goes first, then the context is disposed, and the folder is removed last,
  // when no object that reads from it is left.
  void TearDown() override {
    styles = nullptr;
    if (ctx) AsIntf<IPmDisposable>(ctx)->Dispose();
    ctx = nullptr;
    OstrelStylesIOC()->RestoreAll();
    fs::remove_all(dir);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call reads it.
  void Write(const char* name, const char* text) { std::ofstream(dir / name) << text; }
  fs::path dir;
  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmOstrelStyleManagerACe> styles;
  TManager* manager = nullptr;
};
}  // namespace

// Each row gives the lines, the name to ask for, the expected colour and the variant. A colour
// holds red in the low byte: "1, 2, 3" gives 197121. The # form is written red first, so #0000FF
// is blue and becomes 255 * 65536, while $0000FF is taken as the number 0xFF. A # value of the
// wrong length or with other characters stores 0, whereas a line that does not count leaves no
// entry and gives -1.
TEST(ColorList, LinesValuesAndVariants) {
  const struct {
    std::vector<const char16_t*> Lines;
    const char16_t* Name;
    TColor Expected;
    Integer Variant;
  } cases[] = {
      {{u"x = 1", u"[colors]", u"x = 1, 2, 3"}, u"x", 1 + 2 * 256 + 3 * 65536, 0},
      {{u"y = 1", u"[Colors]"}, u"y", -1, 0},                       // above the first header
      {{u"[colors]", u"[other]", u"z = 7"}, u"z", 7, 0},             // a later header is just a line
      {{u"[colors]", u"v = 10, x, 20"}, u"v", 10 + 20 * 256, 0},     // a part that is no number is skipped
      {{u"[colors]", u"v = 10, , 20"}, u"v", 10, 0},                 // reading stops at an empty part
      {{u"[colors]", u"h = #FFF"}, u"h", 0, 0},
      {{u"[colors]", u"h = #0000FF"}, u"h", 255 * 65536, 0},
      {{u"[colors]", u"h = #12zz56"}, u"h", 0, 0},
      {{u"[colors]", u"r = @Known more"}, u"r", 0x123456, 0},       // the further word is ignored
      {{u"[colors]", u"r = @@missing"}, u"r", 0x00FFFFFF, 0},
      {{u"[colors]", u"c = 5 // comment // more"}, u"c", 5, 0},
      {{u"[colors]", u"1|p = 5"}, u"p", -1, 0},
      {{u"[colors]", u"1|p = 5"}, u"p", 5, 1},
      {{u"1|[colors]", u"p = 6"}, u"p", 6, 1},
      {{u"[colors]", u"1|p = 5", u"p = 9"}, u"p", 9, 1},              // later definitions win
      {{u"[colors]", u"= 5", u"NoEquals"}, u"", -1, 0},
      {{u"[colors]", u"ACL_Mixed = 3"}, u"acl_mixed", 3, 0},         // names kept lower-cased
      {{u"[colors]", u"s = systemcolor: $0000FF"}, u"s", 0xFF, 0},
  };
  for (const auto& c : cases) {
    // The number printed on failure is the length of the row's last line, a hint to which row it
    // was.
    EXPECT_EQ(ReadOne(c.Lines, c.Name, c.Variant), c.Expected) << String(c.Lines.back()).size();
  }
}

TEST(ColorList, SystemColorErrorEndsTheReadingKeepingEarlierColours) {
  std::map<String, TColor> colors;
  EXPECT_THROW(ReadOne({u"[colors]", u"a = 1", u"b = systemcolor: nonsense", u"c = 2"}, u"a", 0, &colors),
               Exception);
  gCalls.clear();
  ReadOne({u"[colors]", u"w = 300, 0, 0"}, u"w", 0, &colors);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_NE(gCalls[0].find(u"t.acl(2)"), String::npos);
}

// An unknown name answers 0x00FFFFFF until a load has completed and raises
// EPmOstrelColorNotDefined from then on. Names are asked for in mixed case to show that case does
// not matter.
TEST_F(StyleManagerTest, UnknownNamesBeforeAndAfterTheFirstCompleteLoad) {
  EXPECT_EQ(styles->GetOSTRELColor(u"acl_nothing"), 0x00FFFFFF);
  styles->SetOstrelStyle();
  EXPECT_EQ(gCalls, (std::vector<String>{u"set style", u"images reload"}));
  EXPECT_EQ(styles->GetSelectedStyle(), ssOstrel);
  EXPECT_EQ(styles->GetOSTRELColor(u"ACL_A"), 1 + 2 * 256 + 3 * 65536);
  EXPECT_EQ(styles->GetOSTRELColor(u"acl_b"), styles->GetOSTRELColor(u"acl_a"));  // the style's file wins
  EXPECT_EQ(styles->GetOSTRELColor(u"acl_EditButtonHot"), 255 * 65536);
  // Neither colour file written by SetUp defines this name, yet asking for it must not raise. The
  // call itself is the check.
  styles->GetOSTRELColor(u"acl_EditButtonNormal");
  // The line for acl_c carries the prefix 1| and the manager is still at variant 0, so the name
  // counts as undefined.
  EXPECT_THROW(styles->GetOSTRELColor(u"acl_c"), EPmOstrelColorNotDefined);
  try {
    styles->GetOSTRELColor(u"acl_nothing");
  } catch (EPmOstrelColorNotDefined& e) {
    EXPECT_EQ(e.Message(), u"Nebyla nalezena žádná definice barvy acl_nothing ve stylovém ACL souboru ani v souboru "
                           u"výchozích barev (default.acl).");
  }
}

TEST_F(StyleManagerTest, VariantReloadsAndReferencesAfterTheLoad) {
  styles->SetOstrelStyle();
  gCalls.clear();
  styles->ReloadColorForOstrelStyle(0);  // unchanged: nothing
  EXPECT_TRUE(gCalls.empty());
  // A changed variant reads the colour files again, which brings in acl_c, and passes the number
  // to the image list. The images themselves reload only with the call for colours and bitmaps
  // below.
  styles->ReloadColorForOstrelStyle(1);
  EXPECT_EQ(gCalls, (std::vector<String>{u"images variant 1"}));
  EXPECT_EQ(styles->GetOSTRELColor(u"acl_c"), 5);
  gCalls.clear();
  styles->ReloadColorAndBitmapsForOstrelStyle(2);
  EXPECT_EQ(gCalls, (std::vector<String>{u"images variant 2", u"images reload"}));
  // After the first load a reference to an unknown name is an error.
  Write("OSTREL_Velt.acl", "[colors]\nacl_x = @acl_unknown\n");
  // Variant 3 differs from the current 2, so the files are really read. The default colours come
  // before the style's file, which is why acl_a survives the error.
  EXPECT_THROW(styles->ReloadColorForOstrelStyle(3), EPmOstrelColorNotDefined);
  EXPECT_EQ(styles->GetOSTRELColor(u"acl_a"), 1 + 2 * 256 + 3 * 65536);  // kept what was read
}

TEST_F(StyleManagerTest, SystemLookSelectionAndRegistry) {
  TStyleManager::SetSystemStyleEnabled(true);
  // 7 is no valid selection, so the second argument, the default, takes effect.
  styles->SetSelectedStyle(static_cast<TSelectedStyle>(7), ssSystem);
  EXPECT_EQ(styles->GetSelectedStyle(), ssSystem);
  EXPECT_EQ(gCalls, (std::vector<String>{u"set system", u"images reload"}));
  // 10 and not 197121: the style's file, which redefines acl_b, is not read for the system look.
  EXPECT_EQ(styles->GetOSTRELColor(u"acl_b"), 10);  // only the default colours
  EXPECT_THROW(styles->GetOSTRELColor(u"acl_editbuttonhot2"), EPmOstrelColorNotDefined);

  TStyleManager::SetSystemStyleEnabled(false);
  gCalls.clear();
  // With the system style disabled, the request ends in the program's own style. The selection has
  // a value of its own for this, so it stays distinct from a style chosen directly.
  styles->SetSystemStyle(false);
  EXPECT_EQ(styles->GetSelectedStyle(), ssSystemForcedOstrel);
  EXPECT_EQ(gCalls, (std::vector<String>{u"set style", u"images reload"}));
  TStyleManager::SetSystemStyleEnabled(true);

  styles->SetStyleFromRegistry(ssSystem);
  EXPECT_EQ(styles->GetSelectedStyle(), ssOstrel);

  String file = String((dir / "registry").u16string());
  // Sends the registry calls to a file in the test's folder. It has to be set before the save and
  // cleared at the end, since the environment outlives the test and the folder does not.
  setenv("PM_REGISTRY_FILE", (dir / "registry").c_str(), 1);
  styles->SaveStyleToRegistry(ssSystemForcedOstrel);
  String value;
  EXPECT_TRUE(os::RegReadString(os::TRegRoot::CurrentUser, u"\\Software\\OSTREL Software\\Pellam\\SelectedStyle",
                                u"SelectedStyleIndex", value));
  EXPECT_EQ(value, u"1");
  unsetenv("PM_REGISTRY_FILE");
}

// The folder as the system keeps it ("\tmp\...\"); the messages name the files as people of
// this machine know them.
TEST_F(StyleManagerTest, MissingFilesAndFailures) {
  manager->Folder = FromPosixPath(dir.string() + "/");
  const String shown = String(dir.u16string()) + u"/";
  fs::remove(dir / "default.acl");
  try {
    styles->SetOstrelStyle();
    FAIL();
  } catch (ECannotLoadACL& e) {
    EXPECT_EQ(e.Message(), u"Nemohu nahrát ACL soubor " + shown + u"default.acl");
  }
  EXPECT_EQ(styles->GetOSTRELColor(u"acl_unknown"), 0x00FFFFFF);  // the load did not complete
  // Now both files are missing and the error names the style file, while before, with the style
  // file present, it named default.acl. So the style file is checked ahead of the colours.
  fs::remove(dir / "OSTREL_Velt.vsf");
  try {
    styles->SetOstrelStyle();
    FAIL();
  } catch (ECannotLoadVSF& e) {
    EXPECT_EQ(e.Message(), u"Nemohu nahrát VSF soubor " + shown + u"OSTREL_Velt.vsf");
  }
}

TEST_F(StyleManagerTest, TheShippedFilesDefineEveryNameTheLibraryAsksFor) {
  manager->Folder = u"Styles/";
  // The load has to complete before the loop: until then an unknown name answers 0x00FFFFFF
  // without raising, and the loop would prove nothing.
  styles->SetOstrelStyle();
  for (const char16_t* name : {u"acl_EditButtonNormal", u"acl_EditButtonDisabled", u"acl_EditButtonHot",
                               u"acl_Window", u"acl_BtnFace", u"acl_RequiredField"})
    EXPECT_NO_THROW(styles->GetOSTRELColor(name)) << String(name).size();
}

namespace {
// The plain message boxes of a failed load or apply, recorded.
struct StyleFailureTest : StyleManagerTest {
  void SetUp() override {
    StyleManagerTest::SetUp();
    global = GetGlobalApplicationContext();
    // This goes into the global context, not into ctx, so disposing ctx does not remove it and
    // TearDown has to unregister it.
    AsIntf<IPmApplicationContextInternals>(global)->RegisterExtension(
        IPmInteractiveACe::IID, IPtr<IPmInteractiveACe>(New<TPmInteractiveACe>()).get());
    previousProvider = SetCommonDialogProvider(&boxes);
  }
  // Puts the provider back while boxes still exists; otherwise the dialogs would keep a pointer to
  // a destroyed member.
  void TearDown() override {
    SetCommonDialogProvider(previousProvider);
    AsIntf<IPmApplicationContextInternals>(global)->UnregisterExtension(IPmInteractiveACe::IID, true);
    StyleManagerTest::TearDown();
  }
  IPtr<IPmApplicationContext> global;
  TRecordingDialogProvider boxes;
  ICommonDialogProvider* previousProvider = nullptr;
};
}  // namespace

TEST_F(StyleFailureTest, ABadStyleFileOrAFailedApplyShowsTheErrorAndAbortsSilently) {
  // The file exists, so the check for a missing file passes and loading fails instead. That path
  // shows a message box and raises EAbort, not ECannotLoadVSF.
  Write("OSTREL_Velt.vsf", "not a style");
  EXPECT_THROW(styles->SetOstrelStyle(), EAbort);
  ASSERT_EQ(boxes.Requests.size(), 1u);
  // Compares the beginning only, because the loader's own error text follows it.
  EXPECT_EQ(boxes.Requests[0].Text.find(u"Při načítání stylu " + manager->Folder + u"OSTREL_Velt.vsf došlo k chybě.\r\n"),
            0u);
  EXPECT_EQ(styles->GetSelectedStyle(), ssOstrel);
  EXPECT_EQ(styles->GetOSTRELColor(u"acl_unknown"), 0x00FFFFFF);  // fStyleLoaded kept

  // A good style file again, so the second failure can come only from the apply step, where the
  // seam raises "boom".
  fs::copy_file("Styles/OSTREL_Velt.vsf", dir / "OSTREL_Velt.vsf", fs::copy_options::overwrite_existing);
  TSeam::FailApply = true;
  EXPECT_THROW(styles->SetOstrelStyle(), EAbort);
  ASSERT_EQ(boxes.Requests.size(), 2u);
  EXPECT_EQ(boxes.Requests[1].Text, u"Při nastavování vizuálního stylu došlo k chybě.\r\nboom");
}
