// The driver base's work behind the exports, seen through a driver that reports what it got.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "driver/uHBDriver.h"

namespace {

// Overrides the document-level calls and keeps what they receive. The using lines are needed
// because an override hides the base's overloads of the same name, and the tests call those with
// raw buffers or without arguments.
class TProbeDriver : public TPmCustomHBDriver {
 public:
  using TPmCustomHBDriver::GetDriverName;
  using TPmCustomHBDriver::ReceiveBankStatement;
  using TPmCustomHBDriver::SendPaymentOrder;
  String GetDriverName() override { return u"Probe"; }
  TGUID GetDriverID() override { return TGUID(); }
  Integer GetBankInfo() override { return 0; }
  Integer SendPaymentOrder(IPmXMLDOMDocument* aDocument) override {
    aDocument->OpenRoot();
    fOrder = aDocument->GetElementName() + u"/" + IntToStr(aDocument->GetElementCount());
    return 42;
  }
  // An empty fStatement stands for a bank with nothing to deliver, so a test picks the outcome by
  // setting the field.
  bool ReceiveBankStatement(IPmXMLDOMDocument* aDocument) override {
    if (fStatement.empty()) return false;
    aDocument->AddChildElementWithText(u"Line", fStatement);
    return true;
  }
  TModalDialog* CreatePropertiesDialog() override { return nullptr; }
  TPmParameters* Extra() { return fExtraParameters; }
  String fOrder, fStatement;
};

// The order has line breaks and indents around its two children. The recorded count of 2 shows
// that none of that whitespace was counted, and 42 shows that the driver's answer is passed on
// unchanged.
TEST(HBDriver, PaymentOrderArrivesAsDocumentWithoutWhitespace) {
  TOwned<TProbeDriver> d(New<TProbeDriver>());
  static const char order[] = "<Order>\n  <A>1</A>\n  <B>2</B>\n</Order>";
  // The size leaves out the literal's terminating zero, which is not part of the XML.
  EXPECT_EQ(d->SendPaymentOrder(order, sizeof order - 1), 42);
  EXPECT_EQ(U8(d->fOrder), "Order/2");
  static const char broken[] = "<Order><A></Order>";
  EXPECT_THROW(d->SendPaymentOrder(broken, sizeof broken - 1), Exception);
}

TEST(HBDriver, StatementIsKeptAsUtf16AndSurvivesAnEmptyAnswer) {
  TOwned<TProbeDriver> d(New<TProbeDriver>());
  EXPECT_EQ(d->ReceiveBankStatement(), 0);
  d->fStatement = u"Příjem 100";
  Integer size = d->ReceiveBankStatement();
  ASSERT_GT(size, 0);
  std::string kept(static_cast<size_t>(size), '\0');
  EXPECT_EQ(d->GetReceivedData(kept.data(), size), size);
  // The size is in bytes, two for each UTF-16 code unit.
  String text(reinterpret_cast<const Char*>(kept.data()), kept.size() / 2);
  // A byte order mark is accepted but not required. It is dropped so that the declaration can be
  // matched at index 0, the only place rfind looks when given position 0.
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  EXPECT_EQ(text.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"", 0), 0u) << U8(text);
  EXPECT_NE(text.find(u"<OSTREL-KV-BankStatement><Line>Příjem 100</Line></OSTREL-KV-BankStatement>"),
            String::npos)
      << U8(text);

  // Without a new statement the answer is 0, yet the one kept before can still be fetched byte for
  // byte.
  d->fStatement.clear();
  EXPECT_EQ(d->ReceiveBankStatement(), 0);
  std::string again(static_cast<size_t>(size), '\0');
  EXPECT_EQ(d->GetReceivedData(again.data(), size), size);
  EXPECT_EQ(again, kept);
}

// Three calls give three members: a repeated name adds an entry and leaves the first in place, and
// a null name is stored as empty text.
TEST(HBDriver, ExtraPropertiesOnlyGrow) {
  TOwned<TProbeDriver> d(New<TProbeDriver>());
  d->SetExtraProperty(u"Host", u"A");
  d->SetExtraProperty(u"Host", u"B");
  d->SetExtraProperty(nullptr, nullptr);
  ASSERT_EQ(d->Extra()->Count(), 3);
  auto member = [&](Integer i) { return static_cast<TPmParameter*>(d->Extra()->Member(i)); };
  EXPECT_EQ(U8(member(1)->Name()), "Host");
  EXPECT_EQ(U8(member(1)->GetAsString()), "B");
  EXPECT_EQ(U8(member(2)->Name()), "");
}

// Not registered for streaming, so saving it raises before a byte is written.
class TUnstreamableParams : public TPmParameters {
  PM_CLASS(TUnstreamableParams, TPmParameters)
};
PM_CLASS_IMPL(TUnstreamableParams)

TEST(HBDriver, FailedSaveOfTheSettingsKeepsTheBlob) {
  TOwned<TProbeDriver> d(New<TProbeDriver>());
  TOwned<TPmParameters> params(New<TPmParameters>());
  params->GetOrCreateParam(dtString, u"Folder")->SetAsString(u"/data");
  d->ParamsToProperties(params.get());
  const Integer size = d->GetPropertiesSize();
  ASSERT_GT(size, 0);

  // The save must raise and leave the earlier blob whole. Equal size alone would not prove that,
  // so the blob is also read back into fresh parameters.
  TOwned<TPmParameters> failing(New<TUnstreamableParams>());
  EXPECT_THROW(d->ParamsToProperties(failing.get()), Exception);
  ASSERT_EQ(d->GetPropertiesSize(), size);
  TOwned<TPmParameters> back(New<TPmParameters>());
  d->PropertiesToParams(back.get());
  EXPECT_EQ(U8(back->GetOrCreateParam(dtString, u"Folder")->GetAsString()), "/data");
}

// Seven characters do not fit into four, and the message must give both numbers. The exception is
// caught by hand because its text is checked, and FAIL covers the case where nothing is thrown.
TEST(HBDriver, TooSmallBufferNamesBothSizes) {
  Char buf[4] = {};
  try {
    NRLPCharStringBuff::CopyStringToBuffer(u"Quarnel", buf, 4);
    FAIL();
  } catch (const ENRLTooSmallBuffer& e) {
    EXPECT_EQ(U8(e.Message()),
              "Buffer pro zápis řetězce je příliš malý. Velikost bufferu 4 znaků. Pokus o zápis 7 znaků");
  }
  // Still zero, so the refused copy left no start of the text behind.
  EXPECT_EQ(buf[0], 0);
  // Three characters fit a buffer made for 3, so callers need not add room for a terminator.
  Char* made = NRLPCharStringBuff::MakeBuffer(3);
  EXPECT_EQ(NRLPCharStringBuff::CopyStringToBuffer(u"abc", made, 3), 3);
  EXPECT_EQ(U8(NRLPCharStringBuff::GetStringFormBuffer(made)), "abc");
  // FreeBuffer also sets the caller's pointer to null.
  NRLPCharStringBuff::FreeBuffer(made);
  EXPECT_EQ(made, nullptr);
}

}  // namespace
