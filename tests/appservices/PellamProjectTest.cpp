// The platform's project extension: which services it registers where.
#include <gtest/gtest.h>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iProject.h"
#include "appservices/uAppContext.h"
#include "appservices/uPellamProject.h"
#include "common/TestSupport.h"

namespace {

class TQuietProject : public TImplements<TInterfacedObject, IPmProject> {
 public:
  void SetErrorExitCode() override {}
  void Log(TPmFineLogLevel, const String&) override {}
  void LogFmt(TPmFineLogLevel, const String&, TOpenArray) override {}
  String ApplicationTitle() override { return String(); }
  Integer GetExitCode() override { return 0; }
  IPtr<IPmApplication> GetApplication() override { return nullptr; }
};

struct TRow {
  const char* Guid;
  bool InTop;
};
const TRow kRows[] = {
    {"{E13ABA32-1328-4AFA-B21D-438AD054C0A5}", true},  {"{23884961-80F8-4130-B60C-A5CF540A67C1}", true},
    {"{3B3C9C24-0E23-44ED-8466-3024DF24011F}", true},  {"{02591FA7-202B-4D63-BEC7-636B00BA1A8C}", true},
    {"{BD78380E-7786-44A2-A9B9-0DD4F7E31B7E}", true},  {"{26C35C31-06E4-4596-B202-358B237EB3D6}", true},
    {"{D8570B49-8FBA-49A9-BA56-FCFB964E8E1B}", true},  {"{B16089A6-6C9C-4D85-9481-55FBB461CAFE}", false},
    {"{82417FCA-43C4-41CC-A420-EE87E59B3648}", true},  {"{992E6C58-0617-4E95-8C96-CA09D0DE66A1}", false},
    {"{24CB4F1B-E53D-49F9-A218-30EFC150350A}", false}, {"{F37799AB-4D7E-490E-8370-02BF875FAF1F}", false},
    {"{D55FA85A-81EF-4A81-A231-00DB8A628F32}", true},  {"{5DDB8771-0C7D-4830-BB74-7B37A6CA3919}", true},
};

TEST(PellamProject, RegistersTenServicesAtTheTopAndFourInTheProject) {
  IPtr<IPmApplicationContext> top =
      AsIntf<IPmApplicationContext>(static_cast<TObject*>(New<TPmApplicationContext>(nullptr)));
  IPtr<IPmApplicationContext> project = AsIntf<IPmApplicationContextInternals>(top)->CreateChildContext();
  IPtr<IPmProject> owner = AsIntf<IPmProject>(static_cast<TObject*>(New<TQuietProject>()));
  IPtr<IPmProjectExtension> ext = AsIntf<IPmProjectExtension>(static_cast<TObject*>(New<TPmPellamProject>()));
  AsIntf<IPmAppContext2>(ext)->ConnectToAppContext(project);

  ext->RegisterAplicationContextExtensions(owner.get(), top.get());
  for (const TRow& row : kRows) {
    const TGUID iid = StringToGUID(UTF8ToString(row.Guid));
    IPtr<IInterface> a, b;
    EXPECT_EQ(top->SupportsExtension(iid, a.out()), row.InTop) << row.Guid;
    EXPECT_TRUE(project->SupportsExtension(iid, b.out())) << row.Guid;
  }

  // A second run stops at the first row: its service is held already.
  try {
    ext->RegisterAplicationContextExtensions(owner.get(), top.get());
    ADD_FAILURE() << "no exception";
  } catch (const EApplicationContext& e) {
    EXPECT_NE(U8(e.Message()).find("E13ABA32-1328-4AFA-B21D-438AD054C0A5"), std::string::npos) << U8(e.Message());
  }
  AsIntf<IPmDisposable>(project)->Dispose();
  AsIntf<IPmDisposable>(top)->Dispose();
}

}  // namespace
