/*
 * Checks how profiler areas turn recorded calls into what the user sees: the registered names,
 * colours and viewer forms, the decoded class and method texts, and the docking of a viewer's
 * panel. The decoding tests build a call from two strings and pass it to DecodeClass and
 * DecodeMethod. Tests that create forms first install fixed text measures, which are global and
 * have to outlast the forms. Where an area needs the repository, a subclass overrides the two
 * look-ups and answers from one descriptor held in memory.
 */
#include <gtest/gtest.h>

#include "RecordingFixture.h"
#include "backend/uDescriptors.h"
#include "controls/uNCLLabel.h"
#include "controls/uNCLPanel.h"
#include "profiler/iProfilerAreas.h"
#include "profiler/uMethodCallData.h"
#include "runtime/iZOZGuids.h"
#include "profiler/uMethodStatistics.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/TextMeasure.h"

namespace {

using proftest::TProfilerHarness;

// The first and last arguments are the same for every call, so the tests differ only in the class
// and method texts.
IPtr<IPmProfilerMathodCallData> Call(const String& cls, const String& method) {
  return IPtr<IPmProfilerMathodCallData>(New<TPmProfilerMathodCallData>(u"X", cls, method, 1));
}

// Fixed text measures for the viewers' labels.
struct TFixedMeasures {
  // Installing a measurer returns the one in force before, which the destructor puts back, so that
  // other tests see no change.
  TFixedMeasures() : Previous(SetTextMeasurer(&Measurer)) {}
  ~TFixedMeasures() { SetTextMeasurer(Previous); }
  // Must stay declared before Previous: members are initialised in this order, and the constructor
  // passes the address of Measurer while setting Previous.
  TFixedTextMeasurer Measurer;
  ITextMeasurer* Previous;
};

TEST(ProfilerAreas, RegisteredWithCodesNamesColoursAndViewers) {
  struct TRow {
    const char16_t *Code, *Name;
    Integer Background;
    // Compared as text with the form's ClassName, so the spelling has to match exactly, including
    // the double T in the UF row.
    const char16_t* Form;
  } rows[] = {{u"BO", u"BusinessObject", 0x7EFF98, u"TPmProfilerBOAreaForm"},
              {u"PA", u"PersistAction", 0xFFFFFF, u"TPmProfilerPSAAreaForm"},
              {u"SCR", u"Skripting", 0xFFD8D8, u"TPmProfilerSCRAreaForm"},
              {u"TCP", u"TCP/IP", 0xC8C8FF, u"TPmProfilerTCPAreaForm"},
              {u"ROL", u"Rolls", 0x8CFFFF, u"TPmProfilerRollAreaForm"},
              {u"PCH", u"PersistChannel", 0xC1FFFF, u"TPmProfilerPersistChannelAreaForm"},
              {u"SRV", u"ApplicationServer", 0x7DC1FF, u"TPmProfilerAppServerAreaForm"},
              {u"ALA", u"ActionListAction", 0xF0F0F0, u"TPmProfilerActionListActionWrapperForm"},
              {u"SITE", u"Site", 0xC9C994, u"TPmProfilerSiteFormAreaForm"},
              {u"SG", u"ShowGrid", 0x95BAD3, u"TPmProfilerSGWrapperForm"},
              {u"UF", u"UserForm", 0xE8DCE3, u"TTPmProfilerUFWrapperForm"},
              {u"E", u"Exception", 0xAED5DA, u"TPmProfilerEWrapperForm"},
              {u"RC", u"RestoreConnection", 0xD7FFFF, u"TPmProfilerAreaRestoreConnectionWrapperForm"},
              {u"UC", u"UpdateConnection", 0xB7FFC5, u"TPmProfilerAreaUpdateConnectionWrapperForm"},
              {u"FR", u"Frame", 0xF2FF79, u"TPmProfilerAreaFRWrapperForm"},
              {u"SH", u"Shell", 0x9696FF, u"TPmProfilerAreaShellWrapperForm"},
              {u"CRP", u"CRPlanning", 0xFFF095, u"TPmProfilerAreaCRPWrapperForm"},
              {u"SCM", u"SCM", 0xFFDD7D, u"TPmProfilerAreaSCMWrapperForm"},
              {u"UI", u"UserInteraction", 0xCDB0C2, u"TPmProfilerAreaUserInteractionWrapperForm"},
              {u"AST", u"AutoServerTask", 0xD7D7D7, u"TPmProfilerAreaAutoServerTaskWrapperForm"},
              {u"SM", u"ServiceManager", 0xABFF7E, u"TPmProfilerServiceManagerAreaForm"},
              {u"CPNT", u"Component", 0x95BAD3, u"TPmProfilerCPNTWrapperForm"},
              {u"DT", u"DataSet", 0x95BAD3, u"TPmProfilerDataSetWrapperForm"},
              {u"DP", u"DataProtection", 0x95BAD3, u"TPmProfilerDataProtectionWrapperForm"},
              {u"DSQL", u"Dynamic SQL", 0x88A9BF, u"TPmProfilerDynamicSQLWrapperForm"},
              {u"CH", u"Cache", 0xC0A689, u"TPmProfilerCacheWrapperForm"},
              {u"WA", u"WebAPI", 0xCDB0C2, u"TPmProfilerAreaWebAPIWrapperForm"},
              {u"BND", u"Backend", 0xC6D6FF, u"TPmProfilerCMDAreaForm"},
              // A code without an area class gets a plain one with the base viewer.
              {u"STCL", u"STCL", Integer(GetSysColor(5)), u"TPmProfilerAreaForm"}};
  // Declared before the window, so it is destroyed after it and the labels never outlive their
  // measurer.
  TFixedMeasures measures;
  TProfilerHarness h;
  RegisterProfilerAreas(h.Ace);
  // The refused second registration must leave the first intact, since all rows are checked after
  // it.
  EXPECT_THROW(RegisterProfilerAreas(h.Ace), EAssertionFailed);  // every code once
  // Owns every form made in the loop and frees them with itself, so the raw pointers below are not
  // deleted.
  TOwned<TForm> window = NewOwned<TForm>(nullptr);
  for (const TRow& r : rows) {
    SCOPED_TRACE(U8(r.Code));
    IPtr<IPmProfilerArea> a = h.Raw->FindArea(r.Code);
    EXPECT_EQ(a->GetFullAreaName(), String(r.Name));
    EXPECT_EQ(a->GetBackgroundColor(), r.Background);
    // Forms are made through a second interface of the same area object, hence the conversion.
    TPmProfilerAreaForm* form = AsIntf<IPmProfilerAreaFrame>(a)->CreateForm(window.get());
    EXPECT_EQ(form->ClassName(), String(r.Form));
    EXPECT_EQ(form->Owner(), window.get());
    EXPECT_EQ(form->lblDescription->Caption(), u"No detail avaliable.");
  }
  EXPECT_THROW(RegisterProfilerAreas(nullptr), EAssertionFailed);
}

// A viewer that shows what the base hands it.
class TProbeAreaForm : public TPmProfilerAreaForm {
  PM_CLASS(TProbeAreaForm, TPmProfilerAreaForm)
 public:
  using TPmProfilerAreaForm::TPmProfilerAreaForm;
  // Records whether the area was already assigned when this hook ran, because viewers may rely on
  // it there.
  void DoAfterCreate() override { AfterCreateHadArea = fProfilerArea != nullptr; }
  // Keeps the statistics it was given, so the test can see that UpdateData passes on the same
  // object.
  void DoUpdateData(const IPtr<IPmMethodStatistics>& AMS) override { Updated = AMS; }
  bool AfterCreateHadArea = false;
  IPtr<IPmMethodStatistics> Updated;
};
PM_CLASS_IMPL(TProbeAreaForm)

class TProbeArea : public TPmProfilerAreaFrame {
  PM_CLASS(TProbeArea, TPmProfilerAreaFrame)
 public:
  TProbeArea(TClass AForm) : TPmProfilerAreaFrame(u"PRB", u"Probe"), Form(AForm) {}
  // CreateForm asks this for the class to build, which lets one probe area produce both a proper
  // viewer and a wrong class.
  TClass GetFormClass() override { return Form; }
  TClass Form;
};
PM_CLASS_IMPL(TProbeArea)

TEST(ProfilerAreas, BaseViewerDocksItsPanelAndPassesStatistics) {
  TFixedMeasures measures;
  TOwned<TForm> window = NewOwned<TForm>(nullptr);
  TPanel* detail = New<TPanel>(window.get());
  detail->SetParent(window.get());
  IPtr<TProbeArea> area(New<TProbeArea>(TProbeAreaForm::StaticClass()));
  auto* form = dynamic_cast<TProbeAreaForm*>(area->CreateForm(window.get()));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->AfterCreateHadArea);
  EXPECT_EQ(form->GetFocusControl(), nullptr);
  // The label as designed, on a borderless panel filling the form.
  EXPECT_EQ(form->lblDescription->Parent(), form->pnFrame);
  EXPECT_EQ(form->lblDescription->Left(), 12);
  EXPECT_EQ(form->lblDescription->Top(), 9);
  EXPECT_EQ(form->pnFrame->Align(), alClient);
  EXPECT_EQ(form->pnFrame->BevelOuter(), bvNone);
  // Until told otherwise a viewer is docked to itself.
  EXPECT_EQ(form->GetDockTo(), form);

  // Docking moves only the panel to the new parent. The form stays behind and, as checked below,
  // never gets a window handle of its own.
  form->SetDockTo(detail);
  EXPECT_EQ(form->GetDockTo(), detail);
  EXPECT_EQ(form->pnFrame->Parent(), detail);
  EXPECT_FALSE(form->HandleAllocated());
  // Activation shows and hides the panel and not the form, because the panel is what sits in the
  // foreign parent.
  form->DeactivateFrameForm();
  EXPECT_FALSE(form->pnFrame->Visible());
  form->ActivateFrameForm();
  EXPECT_TRUE(form->pnFrame->Visible());

  // Null statistics are refused with an assertion.
  EXPECT_THROW(form->UpdateData(nullptr), EAssertionFailed);
  IPtr<IPmProfilerOutput> owner(New<proftest::TLogOutput>());
  IPtr<IPmMethodStatistics> ms(New<TPmMethodStatistics>(owner, Call(u"C", u"M"), ogbAreaClassMethod));
  form->UpdateData(ms);
  EXPECT_EQ(form->Updated, ms);

  // A class that is no viewer form: an invalid cast, and nothing is left behind.
  IPtr<TProbeArea> wrong(New<TProbeArea>(TPanel::StaticClass()));
  // Counted before the failing call: an object built and then rejected by the cast would otherwise
  // remain as a component of the window.
  const Integer owned = window->ComponentCount();
  EXPECT_THROW(wrong->CreateForm(window.get()), EInvalidCast);
  EXPECT_EQ(window->ComponentCount(), owned);
}

TEST(ProfilerAreas, ScriptAndRemoteCallMethods) {
  IPtr<TPmProfilerAreaSCR> scr(New<TPmProfilerAreaSCR>());
  IPtr<TPmProfilerAreaTCP> tcp(New<TPmProfilerAreaTCP>());
  struct TCase {
    IPmProfilerArea* Area;
    // A script method is object?method?number, where -1 adds no suffix, 1 gives businessObject and
    // 9 gives unknown; 99999999999 does not fit 32 bits and must also end as unknown. A remote
    // call is object?method?kind?data, and its data is not shown. A kind that is no number, such
    // as x, leaves the text as it was.
    const char16_t *Method, *Shown;
  } cases[] = {{scr.get(), u"Doc?Save?-1", u"Doc.Save"},
               {scr.get(), u"Doc?Save?1", u"Doc.Save.businessObject"},
               {scr.get(), u"Lib??0", u"Lib..lib"},
               {scr.get(), u"Doc?Save?5", u"Doc.Save.service"},
               {scr.get(), u"Doc?Save?9", u"Doc.Save.unknown"},
               {scr.get(), u"Doc?Save?99999999999", u"Doc.Save.unknown"},
               {tcp.get(), u"TObj?Call?3?0A00", u"TObj.Call.CallMethod"},
               {tcp.get(), u"TObj?Call?7?", u"TObj.Call.Check"},
               {tcp.get(), u"TObj?Call?8?FF", u"TObj.Call.Unknown"},
               {tcp.get(), u"TObj?Call?x?FF", u"TObj?Call?x?FF"},
               {tcp.get(), u"Plain", u"Plain"}};
  for (const TCase& c : cases) EXPECT_EQ(U8(c.Area->DecodeMethod(Call(u"C", c.Method))), U8(c.Shown)) << U8(c.Method);
  // The script area raises on a text that does not match, whereas the remote-call area returned
  // Plain unchanged above.
  try {
    scr->DecodeMethod(Call(u"C", u"Doc"));
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    // The first 40 characters end inside the quoted pattern, at its minus sign, so the rest of the
    // pattern may change. The last bracket closes the raw string and is not part of the text.
    EXPECT_EQ(U8(e.Message()).substr(0, 40), R"(RegEx: Doc doesnt match (\S+)\?(\S*)\?(-)");
  }
}

TEST(ProfilerAreas, Decoders) {
  IPtr<TPmPADecoder> pa(New<TPmPADecoder>());
  // The text splits into the name Save, O for an object action, the code 12 and the parameters
  // from the first non-digit on. The literal is in two pieces because \x1EB would be read as one
  // escape.
  ASSERT_TRUE(pa->Match(u"Save?O12A=1\x1E" u"B=2"));
  EXPECT_EQ(pa->GetMethodName(), u"Save");
  EXPECT_TRUE(pa->IsObjectAction());
  EXPECT_EQ(pa->GetActionCode(), 12);
  EXPECT_EQ(pa->GetParams(), u"A=1\x1E" u"B=2");
  // This decoder needs the question mark and a code, while the one below also accepts a bare name.
  EXPECT_FALSE(pa->Match(u"Save"));
  IPtr<TPmSRVDecoder> srv(New<TPmSRVDecoder>());
  ASSERT_TRUE(srv->Match(u"ReadNext?C3"));
  EXPECT_EQ(srv->GetMethodName(), u"ReadNext");
  EXPECT_FALSE(srv->IsObjectAction());
  EXPECT_EQ(srv->GetActionCode(), 3);
  ASSERT_TRUE(srv->Match(u"Load"));
  EXPECT_EQ(srv->GetMethodName(), u"Load");
  // The same decoder held code 3 from the match before, so a bare name has to reset it to -1.
  EXPECT_EQ(srv->GetActionCode(), -1);
  IPtr<TPmTCPDecoder> tcp(New<TPmTCPDecoder>());
  ASSERT_TRUE(tcp->Match(u"TObj?Call?3?0A00"));
  EXPECT_EQ(tcp->GetData(), u"0A00");
  EXPECT_EQ(tcp->GetCallKind(), 3);
}

// Areas over a repository that holds one class, named "Orders", whose SQL class has the class
// action 3 named "Renumber" and the class action 4 without a name.
const TGUID kOrders = ZOZGuid::ToGuid(u"{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}");

using proftest::RepoContext;

template <class Area>
class TRepoArea : public Area {
 public:
  // Builds the descriptor once per area object. Action 4 gets a statement but no name, so the
  // cases can tell an unnamed action from a named one.
  TRepoArea() : fSql(New<TPmPersistSQLClassDescriptor>(RepoContext())) {
    fSql->SetName(u"Orders");
    fSql->SetCmdClassAction(3, u"UPDATE O SET N = N + 1");
    fSql->SetCmdClassActionName(3, u"Renumber");
    fSql->SetCmdClassAction(4, u"DELETE FROM O");
  }
  ~TRepoArea() override { FreeObj(fSql); }
  // Counts the look-ups, so a test can prove that none took place.
  int Lookups = 0;
  // Can be changed by a test, which uses it to simulate a class without a name.
  String ClassName = u"Orders";

 protected:
  // For an unknown id the result is false and name is left untouched.
  bool FindClassName(const TGUID& id, String& name) override {
    ++Lookups;
    if (id != kOrders) return false;
    name = ClassName;
    return true;
  }
  // Hands out the same descriptor at each call and keeps ownership; the destructor frees it, so a
  // caller must not.
  TPmPersistSQLClassDescriptor* OpenSQLClass(const TGUID& id) override { return id == kOrders ? fSql : nullptr; }

 private:
  TPmPersistSQLClassDescriptor* fSql;
};

TEST(ProfilerAreas, ClassesAndActionsFromTheRepository) {
  // Calls carry class ids in packed form. The second one is a well-formed id that the look-ups do
  // not know.
  const String orders = ZOZGuid::Pack(kOrders), other = ZOZGuid::Pack(ZOZGuid::ToGuid(u"{00000000-0000-0000-0000-000000000001}"));
  IPtr<TRepoArea<TPmProfilerAreaBO>> bo(New<TRepoArea<TPmProfilerAreaBO>>());
  IPtr<TRepoArea<TPmProfilerAreaRoll>> roll(New<TRepoArea<TPmProfilerAreaRoll>>());
  IPtr<TRepoArea<TPmProfilerAreaPSA>> pa(New<TRepoArea<TPmProfilerAreaPSA>>());
  IPtr<TRepoArea<TPmProfilerAreaAppServer>> srv(New<TRepoArea<TPmProfilerAreaAppServer>>());
  IPtr<TRepoArea<TPmProfilerAreaTCP>> tcp(New<TRepoArea<TPmProfilerAreaTCP>>());
  IPtr<TRepoArea<TPmProfilerAreaSCR>> scr(New<TRepoArea<TPmProfilerAreaSCR>>());
  struct TCase {
    IPmProfilerArea* Area;
    // With C3 a named action gives Renumber(Save), and with C4 the unnamed one leaves just Save.
    // The server area puts PA. before the class and keeps the brackets, as in (readnext), whose
    // lower case shows that the method name is matched without regard to case. With an unknown id
    // it returns both texts unchanged, while the action area still cuts the method to Save.
    String Class, Method, ShownClass, ShownMethod;
  } cases[] = {
      {bo.get(), orders, u"Load", u"Orders", u"Load"},
      {bo.get(), u"short", u"Load", u"short", u"Load"},
      {roll.get(), orders, u"Show", u"Orders", u"Show"},
      {scr.get(), orders, u"A?B?-1", u"Orders", u"A.B"},
      {pa.get(), orders, u"Save?C3", u"Orders", u"Renumber(Save)"},
      {pa.get(), orders, u"Save?C4", u"Orders", u"Save"},
      {pa.get(), other, u"Save?C3", other, u"Save"},
      {pa.get(), orders, u"Save", u"Orders", u"Save"},
      {srv.get(), orders, u"ReadNext?C3", u"PA.Orders", u"Renumber(ReadNext)"},
      {srv.get(), orders, u"readnext?C4", u"PA.Orders", u"(readnext)"},
      {srv.get(), orders, u"Load", u"Orders", u"Load"},
      {srv.get(), other, u"Execute?C3", other, u"Execute?C3"},
      {tcp.get(), orders, u"T?M?5?", u"Orders", u"T.M.Ping"},
      {tcp.get(), u"TNotAGuid", u"x", u"TNotAGuid", u"x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Area->GetArea() + u" " + c.Class + u" " + c.Method));
    // Each decoder gets its own new call object, so neither result can depend on the other having
    // run first.
    EXPECT_EQ(c.Area->DecodeClass(Call(c.Class, c.Method)), c.ShownClass);
    EXPECT_EQ(c.Area->DecodeMethod(Call(c.Class, c.Method)), c.ShownMethod);
  }
  // A class descriptor without a name: the remote-call area takes the SQL class's.
  tcp->ClassName = String();
  EXPECT_EQ(tcp->DecodeClass(Call(orders, u"x")), u"Orders");
  // No look-up for a text that is no packed GUID.
  roll->Lookups = 0;
  // The result alone would not show whether the repository was asked, so the counter is reset
  // before and checked after.
  EXPECT_EQ(roll->DecodeClass(Call(u"short", u"x")), u"short");
  EXPECT_EQ(roll->Lookups, 0);
}

}  // namespace
