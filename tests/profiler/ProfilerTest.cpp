/*
 * Tests the profiler's small parts one at a time: the version rule for stored data, the key hash,
 * the profiler that forwards to an owner, the one that does nothing, the method data record and
 * the global profiler. The hash is held against two plain bit-level CRCs, one it must equal and
 * one it must differ from. Forwarding is seen through a controller that logs enter and exit calls
 * as text. Method data is followed from values to text, then to bytes and back.
 */
#include "profiler/uProfiler.h"

#include <gtest/gtest.h>

#include "ProfilerFixture.h"
#include "profiler/uProfilerDataStore.h"
#include "profiler/uProfilerFunc.h"

namespace {

using proftest::Bytes;

// A version passes when it lies from 1 up to the current one: 1 read by 2 is accepted, 2 read by 1
// is too new. Version 0 fails even when the current version is 0 too, so equality alone is not
// enough.
TEST(ProfilerFunc, CheckDataVersion) {
  struct {
    Byte read, current;
    bool passes;
  } cases[] = {{1, 1, true}, {1, 2, true}, {2, 2, true}, {0, 1, false}, {2, 1, false}, {0, 0, false}, {255, 2, false}};
  for (const auto& c : cases) {
    if (c.passes) {
      EXPECT_NO_THROW(CFxProfilerFunc::CheckDataVersion(c.read, c.current));
    } else {
      // The message is checked as well as the type, so the exception is caught by hand; the
      // failure line is reached only when nothing was thrown.
      try {
        CFxProfilerFunc::CheckDataVersion(c.read, c.current);
        ADD_FAILURE() << int(c.read) << "/" << int(c.current);
      } catch (const EProfilerDataVersion& e) {
        EXPECT_EQ(e.Message(), u"Data nejsou konzistentní.");
      }
    }
  }
}

// The definition, bit by bit: the message's bytes followed by four zero bytes divided by
// the generator, the register preset to all ones, no final inversion.
Cardinal BitwiseProfilerCrc(const std::vector<Byte>& bytes) {
  Cardinal r = 0xFFFFFFFFu;
  std::vector<Byte> message = bytes;
  // The register is 32 bits wide, so the last message bits reach its top only after 32 more bits
  // have been shifted in.
  message.insert(message.end(), 4, 0);
  for (Byte b : message) {
    for (int bit = 7; bit >= 0; --bit) {
      // The top bit is read before the shift drops it; it decides whether the generator is
      // subtracted afterwards.
      bool top = r & 0x80000000u;
      r = (r << 1) | ((b >> bit) & 1);
      if (top) r ^= 0x04C11DB7u;
    }
  }
  return r;
}

// CRC-32/MPEG-2: the same generator and preset, the bytes entering before the table step.
Cardinal Mpeg2Crc(const std::vector<Byte>& bytes) {
  Cardinal r = 0xFFFFFFFFu;
  for (Byte b : bytes) {
    // The byte goes straight into the top of the register, so this form needs no zero bytes at the
    // end.
    r ^= Cardinal(b) << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  }
  return r;
}

std::vector<Byte> Utf16LE(const String& s) {
  std::vector<Byte> r;
  for (Char c : s) {
    // Low byte first: U+017D becomes 7D 01.
    r.push_back(static_cast<Byte>(c & 0xFF));
    r.push_back(static_cast<Byte>(c >> 8));
  }
  return r;
}

TEST(ProfilerFunc, CrcFollowsTheDefinitionAndIsNotMpeg2) {
  for (const String& key : {String(), String(u"2300BOTFooLoad"), String(u"5BOLoad"), String(u"5BO"), String(u"0Žluťoučký")}) {
    std::vector<Byte> bytes = Utf16LE(key);
    EXPECT_EQ(CFxProfilerFunc::Crc(key), BitwiseProfilerCrc(bytes)) << U8(key);
    if (!key.empty()) {
      EXPECT_NE(CFxProfilerFunc::Crc(key), Mpeg2Crc(bytes)) << U8(key);
    }
  }
  // This pins the reference itself. Without it, the inequality above could hold merely because
  // Mpeg2Crc was wrong.
  EXPECT_EQ(Mpeg2Crc({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x0376E6E7u);  // the check value
  // The key is the thread number in decimal, then area, class and method with no separators. The
  // coarser groupings below leave out the class, then the method as well, but keep the thread.
  EXPECT_EQ(CFxProfilerFunc::MethodID(2300, u"BO", u"TFoo", u"Load"), CFxProfilerFunc::Crc(u"2300BOTFooLoad"));
  TPmProfilerMathodCallData cd(u"BO", u"TA", u"Load", 5);
  EXPECT_EQ(cd.GetHash(ogbAreaClassMethod), CFxProfilerFunc::Crc(u"5BOTALoad"));
  EXPECT_EQ(cd.GetHash(ogbAreaMethod), CFxProfilerFunc::Crc(u"5BOLoad"));
  EXPECT_EQ(cd.GetHash(ogbArea), CFxProfilerFunc::Crc(u"5BO"));
  // 3 lies outside the three groupings used above and must be refused, not hashed.
  EXPECT_THROW(cd.GetHash(static_cast<TPmOutputGroupBy>(3)), EAssertionFailed);
}

// A controller that logs what reaches it.
class TRecordingController : public TImplements<TInterfacedObject, IPmProfilerACeController, IPmProfilerOwner> {
 public:
  IPtr<IPmProfilerDataStore> GetDataStore() override { return nullptr; }
  void SetDataStore(const IPtr<IPmProfilerDataStore>&) override {}
  bool GetEnabled() override { return Enabled; }
  void RegisterArea(const IPtr<IPmProfilerArea>&) override {}
  IPtr<IPmProfilerArea> FindArea(const String&) override { return nullptr; }
  Int64 GetFrequency() override { return 0; }
  void SetFrequency(Int64) override {}
  Int64 GetPerformanceCounter() override { return 0; }
  void EnterProc(const String& a, const String& c, const String& m, const IPtr<IPmMethodData>& md, Int64 cntr) override {
    // The suffix appears only when method data came along, so the log also shows whether a null
    // was passed on as null.
    Log.push_back("enter " + U8(a + u" " + c + u" " + m) + " " + std::to_string(cntr) + (md ? " md" : ""));
  }
  void ExitProc(const String& a, const String& c, const String& m, const IPtr<IPmMethodData>& md, Int64 cntr) override {
    Log.push_back("exit " + U8(a + u" " + c + u" " + m) + " " + std::to_string(cntr) + (md ? " md" : ""));
  }
  bool Enabled = true;
  std::vector<std::string> Log;
};

TEST(Profiler, ForwardsToTheController) {
  IPtr<TRecordingController> controller(New<TRecordingController>());
  IPtr<IPmProfiler> p(New<TPmProfiler>(u"BO", IPtr<IPmProfilerACeController>(controller.get())));
  IPtr<IPmMethodData> md = p->NewMethodData({u"a"}, {1});
  p->EnterProc(u"TFoo", u"Load", nullptr);
  p->EnterProc(u"TFoo", 42, md);
  p->ExitProc(u"TFoo", -7, nullptr);
  p->ExitProc(u"TFoo", u"Load", md);
  // The profiler adds its own area, turns a numeric method into decimal text and passes -1 as the
  // counter.
  EXPECT_EQ(controller->Log, (std::vector<std::string>{"enter BO TFoo Load -1", "enter BO TFoo 42 -1 md",
                                                       "exit BO TFoo -7 -1", "exit BO TFoo Load -1 md"}));
  EXPECT_TRUE(p->GetEnabled());
  // The answer follows the controller after the profiler was made, so it must be asked for each
  // time and not remembered.
  controller->Enabled = false;
  EXPECT_FALSE(p->GetEnabled());
  EXPECT_EQ(p->GetArea(), u"BO");
  // The controller has two interface bases whose addresses may differ, so each comparison casts to
  // the matching one.
  EXPECT_EQ(p->GetOwner().get(), static_cast<IPmProfilerOwner*>(controller.get()));
  IPtr<IPmProfilerInternals> internals;
  ASSERT_TRUE(Supports(p, internals));
  EXPECT_EQ(internals->GetController().get(), static_cast<IPmProfilerACeController*>(controller.get()));
}

TEST(Profiler, WithoutOwner) {
  IPtr<IPmProfiler> p(New<TPmProfiler>(u"DT", nullptr));
  // Five calls need the owner and must raise the same error without one. The area and new method
  // data, checked after the loop, do not depend on it.
  for (auto call : std::vector<std::function<void()>>{[&] { p->EnterProc(u"C", u"M", nullptr); },
                                                      [&] { p->EnterProc(u"C", 1, nullptr); },
                                                      [&] { p->ExitProc(u"C", u"M", nullptr); },
                                                      [&] { p->ExitProc(u"C", 1, nullptr); }, [&] { p->GetEnabled(); }}) {
    try {
      call();
      ADD_FAILURE();
    } catch (const EProfiler& e) {
      EXPECT_EQ(e.Message(), u"Owner není přiřazen.");
    }
  }
  EXPECT_EQ(p->GetOwner(), nullptr);
  EXPECT_EQ(p->GetArea(), u"DT");
  EXPECT_NE(p->NewMethodData({u"x"}, {u"y"}), nullptr);
}

TEST(Profiler, DummyDoesNothing) {
  IPtr<IPmProfiler> p(New<TPmDummyProfiler>(u"E"));
  p->EnterProc(u"C", u"M", nullptr);
  p->ExitProc(u"C", 3, nullptr);
  EXPECT_FALSE(p->GetEnabled());
  EXPECT_EQ(p->GetArea(), u"E");
  // Null even though a name and a value are given; the ordinary profiler returns an object for
  // such a pair.
  EXPECT_EQ(p->NewMethodData({u"a"}, {1}), nullptr);
  EXPECT_EQ(p->GetOwner(), nullptr);
}

TEST(MethodData, ValuesAsText) {
  IPtr<IPmProfiler> p(New<TPmProfiler>(u"BO", nullptr));
  // Without names there is nothing to record, whatever values are passed.
  EXPECT_EQ(p->NewMethodData({}, {1, 2}), nullptr);
  const char* pchar = "p\xE8";  // "pč" in the ANSI code page
  IPtr<IPmMethodData> md =
      p->NewMethodData({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h=i", u"j"},
                       {5, true, 'x', TPmMethodDataValue::ShortString("short"), pchar, AnsiString("ansi"),
                        Int64(-9000000000), u"Zdá", String(u"=v"), u"surplus"});
  // Nine names meet ten values: pairs are made by position and the value left over is dropped.
  ASSERT_EQ(md->GetCount(), 9);
  EXPECT_EQ(md->GetText(),
            u"a=5\r\nb=1\r\nc=x\r\nd=short\r\ne=pč\r\nf=ansi\r\ng=-9000000000\r\nh=i=Zdá\r\nj==v\r\n");
  // Each pair is kept as one line and split at its first equals sign. The name "h=i" with the
  // value "Zdá" therefore reads back as "h" and "i=Zdá", while "j==v" keeps the second sign in its
  // value.
  EXPECT_EQ(md->GetName(7), u"h");
  EXPECT_EQ(md->GetValue(7), u"i=Zdá");
  EXPECT_EQ(md->GetValue(8), u"=v");
  EXPECT_THROW(md->GetName(9), EListError);

  TPmMethodDataValue floating(1);
  // The kind is overwritten by hand to reach the branch for unsupported kinds, whose message
  // starts with the kind's number.
  floating.Kind = static_cast<TPmMethodDataValue::TKind>(3);
  try {
    TPmMethodData::ValueText(floating);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().substr(0, 2), u"3 ");
  }
}

TEST(MethodData, RecordBytesAndReadingBack) {
  IPtr<TPmMethodData> md(New<TPmMethodData>(std::vector<String>{u"x"}, std::vector<TPmMethodDataValue>{1}));
  TOwned<TMemoryStream> m = NewOwned<TMemoryStream>();
  md->SaveToStream(m.get());
  // One version byte, a four-byte pair count, then name and value, each as a four-byte length and
  // UTF-16 text, low byte first. The length counts characters, not bytes: 'x' has length 1 and
  // takes two bytes, which makes 17 bytes in all.
  EXPECT_EQ(Bytes(m.get()), (std::vector<Byte>{1, 1, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 1, 0, 0, 0, '1', 0}));
  // Saving leaves the position at the end, so reading has to start from the beginning again.
  m->SetPosition(0);
  IPtr<TPmMethodData> back(New<TPmMethodData>(std::vector<String>{u"k"}, std::vector<TPmMethodDataValue>{u"v"}));
  back->LoadFromStream(m.get());
  EXPECT_EQ(back->GetText(), u"k=v\r\nx=1\r\n");  // appended after what was there

  struct {
    TBytes bytes;
    bool version;
  } bad[] = {
      {{2, 0, 0, 0, 0}, true},                  // a newer version
      {{0, 0, 0, 0, 0}, true},                  // version 0
      {{1, 0xFF, 0xFF, 0xFF, 0xFF}, false},     // a negative count
      {{1, 0xFF, 0xFF, 0xFF, 0x7F}, false},     // more pairs than bytes
      {{1, 1, 0, 0, 0, 1, 0, 0, 0}, false},     // cut short
  };
  for (const auto& b : bad) {
    TOwned<TBytesStream> s = NewOwned<TBytesStream>(b.bytes);
    IPtr<TPmMethodData> target(New<TPmMethodData>());
    // A wrong version must give its own exception type; for damaged contents any library exception
    // will do.
    if (b.version) {
      EXPECT_THROW(target->LoadFromStream(s.get()), EProfilerDataVersion);
    } else
      EXPECT_THROW(target->LoadFromStream(s.get()), Exception);
  }
}

TEST(GlobalEProfiler, SetReadAndClear) {
  // The global outlives a single test: this check needs it to be null on entry, and the reset at
  // the end leaves it null for the tests that follow.
  EXPECT_EQ(GlobalEProfiler(), nullptr);
  IPtr<IPmProfiler> p(New<TPmDummyProfiler>(u"E"));
  SetGlobalEProfiler(p);
  EXPECT_EQ(GlobalEProfiler(), p);
  SetGlobalEProfiler(nullptr);
  EXPECT_EQ(GlobalEProfiler(), nullptr);
}

}  // namespace
