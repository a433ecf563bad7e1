// Commands and replies on the recording and byte wires: headers, layouts, class lookup
// and the handling of bad input.
#include <gtest/gtest.h>

#include "backend/support/Fakes.h"
#include "sys/system/Strings.h"

namespace {

// Checks how commands and replies are written to and read from two kinds of wire: a recording one
// that keeps typed entries, and a byte one. A command writes its class name and then its fields,
// with inner commands written in place; reading looks the name up among the registered classes and
// lets the object read the rest. Commands are not compared directly: the tests write the object
// read back once more and compare the output. Later tests feed in unknown names, foreign objects
// and damaged bytes.
IPtr<ICmd> SampleCmd() {
  return AsCmd(TNestedCmd::New(
      u"p", AsCmd(TBatchCmd::New({AsCmd(TEmptyCmd::New()), AsCmd(TNopeCmd::New())})),
      AsCmd(TWithLockCmd::New(u"L1", AsCmd(TReleaseSessionCmd::New())))));
}

IPtr<TRecordingWriter> Record(const IPtr<ICmd>& cmd) {
  IPtr<TRecordingWriter> w(::New<TRecordingWriter>());
  TCmd::SerializeTo(w, cmd);
  return w;
}

TBytes Bytes(const IPtr<ICmd>& cmd) {
  IPtr<TByteWriter> w(::New<TByteWriter>());
  TCmd::SerializeTo(w, cmd);
  return w->Bytes();
}

// Puts the high four bits first, so 0x1f becomes "1f" and the text reads in wire order.
std::string Hex(const TBytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t x : b) {
    s.push_back(d[x >> 4]);
    s.push_back(d[x & 15]);
  }
  return s;
}

// Only exceptions of type E are turned into text; others pass through and fail the test. The
// marker for no exception makes a missing throw show up in the comparison.
template <class E, class F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return Narrow(e.Message());
  }
  return "<no exception>";
}

}  // namespace

TEST(BackendWire, NestedCommandCallSequence) {
  // Inner commands follow their parent's fields with no length or end mark, and only the batch
  // writes a count. Reading must therefore take the same fields in the same order, or everything
  // after them shifts.
  EXPECT_EQ(Narrow(Record(SampleCmd())->Trace()),
            "String TNestedCmd\nString p\n"
            "String TBatchCmd\nInteger 2\nString TEmptyCmd\nString TNopeCmd\n"
            "String TWithLockCmd\nString L1\nString TReleaseSessionCmd\n");
}

TEST(BackendWire, NestedCommandStableBytes) {
  // The length counts characters, not bytes: "TNestedCmd" gives 0a000000 and then 20 bytes.
  TBytes b = Bytes(SampleCmd());
  // Tag 2 (text) with the length and UTF-16LE characters, tag 1 (integer) little-endian.
  EXPECT_EQ(Hex(b),
            "020a00000054004e006500730074006500640043006d006400"  // "TNestedCmd"
            "02010000007000"                                      // variable "p"
            "020900000054004200610074006300680043006d006400"      // "TBatchCmd"
            "0102000000"                                          // 2 items
            "0209000000540045006d0070007400790043006d006400"      // "TEmptyCmd"
            "020800000054004e006f007000650043006d006400"          // "TNopeCmd"
            "020c000000540057006900740068004c006f0063006b0043006d006400"  // "TWithLockCmd"
            "02020000004c003100"                                  // lock id "L1"
            "02120000005400520065006c006500610073006500530065007300730069006f006e0043006d006400");
  EXPECT_EQ(Bytes(SampleCmd()), b) << "the same command gives the same bytes";
  IPtr<TByteReader> r(::New<TByteReader>(b));
  IPtr<ICmd> back = TCmd::DeserializeFrom(r);
  // Bytes left over would mean that some class reads less than it writes.
  EXPECT_TRUE(r->AtEnd());
  EXPECT_EQ(Bytes(back), b);
}

TEST(BackendWire, ClassNamesReadInAnyLetterCase) {
  for (bool upper : {false, true}) {
    std::vector<TWireEntry> entries = Record(SampleCmd())->Entries();
    // Only strings starting with "T" are changed. In the sample those are the class names; the
    // fields "p" and "L1" keep their case.
    for (TWireEntry& e : entries)
      if (e.Kind == TWireKind::String && e.Value.AsString().starts_with(u"T"))
        e.Value = upper ? UpperCase(e.Value.AsString()) : LowerCase(e.Value.AsString());
    IPtr<TRecordingReader> r(::New<TRecordingReader>(entries));
    IPtr<ICmd> back = TCmd::DeserializeFrom(r);
    EXPECT_TRUE(r->AtEnd());
    // Writing uses the class's own spelling, so the changed case is gone again after the round
    // trip.
    EXPECT_EQ(Record(back)->Trace(), Record(SampleCmd())->Trace());
  }
}

TEST(BackendWire, HeaderOnlyAndClassQueries) {
  EXPECT_EQ(Narrow(Record(AsCmd(TEmptyCmd::New()))->Trace()), "String TEmptyCmd\n");
  IPtr<ICmd> batch = AsCmd(TBatchCmd::New({}));
  // An empty batch still writes its count, because the reader expects an integer after the name.
  EXPECT_EQ(Narrow(Record(batch)->Trace()), "String TBatchCmd\nInteger 0\n");
  EXPECT_EQ(Narrow(batch->GetClassName()), "TBatchCmd");
  EXPECT_TRUE(batch->GetTriggeredByUser());
}

TEST(BackendWire, UnregisteredNamesFailAndReadNothingMore) {
  std::vector<TWireEntry> entries{{TWireKind::String, Variant(u"TNoSuchCmd")}, {TWireKind::Integer, Variant(1)}};
  IPtr<TRecordingReader> r(::New<TRecordingReader>(entries));
  std::string m = MessageOf<EAssertionFailed>([&] { TCmd::DeserializeFrom(r); });
  // Only the start of the message is compared, so more text may follow it.
  EXPECT_EQ(m.rfind("Backend class name TNoSuchCmd not registered.", 0), 0u) << m;
  EXPECT_TRUE(r->CanRead(0)) << "the integer after the name stays unread";

  // A fresh reader is needed, since the first one has already consumed the name. Replies are
  // looked up separately from commands and have their own error text.
  IPtr<TRecordingReader> r2(::New<TRecordingReader>(entries));
  m = MessageOf<EAssertionFailed>([&] { TMsg::DeserializeFrom(r2); });
  EXPECT_EQ(m.rfind("\"TNoSuchCmd\" not register on backend messages.", 0), 0u) << m;
}

TEST(BackendWire, FirstRegistrationWins) {
  TCmd::Register({TProbeCmd::StaticClass()});
  // Registering a class again, in the same or another call, raises no error and leaves the name
  // usable.
  TCmd::Register({TProbeCmd::StaticClass(), TEmptyCmd::StaticClass()});
  std::vector<TWireEntry> entries{{TWireKind::String, Variant(u"TEMPTYCMD")}};
  IPtr<TRecordingReader> r(::New<TRecordingReader>(entries));
  EXPECT_TRUE(Supports(TCmd::DeserializeFrom(r), IEmptyCmd::IID));
}

TEST(BackendWire, WritingAForeignObjectIsAnInvalidCast) {
  // Implements ICmd without being one of the TCmd classes, so the interface alone is not enough to
  // be written.
  class TForeign : public TImplements<TInterfacedObject, ICmd> {
   public:
    IPtr<IMsg> Run(const IPtr<IContext>&) override { return nullptr; }
    void Serialize(const IPtr<IPmTCPWriter>&) override {}
    void Deserialize(const IPtr<IPmTCPReader>&) override {}
    String GetClassName() override { return u"TForeign"; }
    bool GetTriggeredByUser() override { return true; }
  };
  IPtr<ICmd> foreign(::New<TForeign>());
  IPtr<TRecordingWriter> w(::New<TRecordingWriter>());
  EXPECT_THROW(TCmd::SerializeTo(w, foreign), EInvalidCast);
  // The cast fails before the class name is written, so no half command is left on the wire.
  EXPECT_TRUE(w->Entries().empty());
}

TEST(BackendWire, OptionalValuesAndOptionalReplies) {
  auto writeStr = [](const IPtr<IPmTCPWriter>& w, const String& s) { w->WriteString(s); };
  auto readStr = [](const IPtr<IPmTCPReader>& r) { return r->ReadString(); };
  for (const TMaybe<String>& v : {Maybe::None<String>(), Maybe::Some<String>(u"abc")}) {
    IPtr<TRecordingWriter> w(::New<TRecordingWriter>());
    // The helper writes the flag itself and calls the given function only for a present value, so
    // None takes a single entry.
    TMaybeHelper::Serialize<String>(w, v, writeStr);
    EXPECT_EQ(Narrow(w->Trace()), v.GetIsJust() ? "Boolean True\nString abc\n" : "Boolean False\n");
    IPtr<TRecordingReader> r(::New<TRecordingReader>(w->Entries()));
    TMaybe<String> back = TMaybeHelper::Deserialize<String>(r, readStr);
    EXPECT_EQ(back.GetIsJust(), v.GetIsJust());
    EXPECT_EQ(back.fValue, v.fValue);
  }
  // A reply read with False has none, also when the object had one before.
  IPtr<IOptionalMsg> opt = TOptionalMsg::New(AsMsg(TEmptyMsg::New()));
  IPtr<TRecordingReader> r(::New<TRecordingReader>(std::vector<TWireEntry>{{TWireKind::Boolean, Variant(false)}}));
  AsMsg(opt)->Deserialize(r);
  EXPECT_FALSE(opt->Msg());
}

TEST(BackendWire, VariantsTravelOnTheByteWire) {
  Variant arr = Variant::ArrayOf({Variant(1), Variant(u"x"), Variant::Null(), Variant::ArrayOf({Variant(2.5)})});
  // The array starts at index -1, which shows that a lower bound other than zero survives the
  // trip.
  Variant ints = Variant::CreateArray({{-1, 3}}, varInteger);
  ints.PutElement({-1}, Variant(7));
  ints.PutElement({1}, Variant(-9));
  // The type is compared as well as the value, so the byte and the 16-bit integer must not come
  // back widened. The shifted value needs more than 32 bits.
  const Variant values[] = {Variant(),        Variant::Null(),     Variant(42),          Variant(u"žluť"),
                            Variant(true),    Variant(false),      Variant(2.25),        Variant(Currency::FromScaled(123456)),
                            Variant(TDateTime{45000.5}), Variant(static_cast<long long>(1) << 40), Variant(String()),
                            Variant::FromBytes({0, 1, 255}), arr, ints, Variant(uint8_t(200)), Variant(int16_t(-3))};
  for (const Variant& v : values) {
    IPtr<TByteWriter> w(::New<TByteWriter>());
    w->WriteOleVariant(v);
    IPtr<TByteReader> r(::New<TByteReader>(w->Bytes()));
    Variant back = r->ReadOleVariant();
    EXPECT_TRUE(r->AtEnd());
    EXPECT_EQ(back.VarType(), v.VarType()) << Narrow(VarTypeAsText(v.VarType()));
    IPtr<TByteWriter> again(::New<TByteWriter>());
    again->WriteOleVariant(back);
    // Comparing bytes covers nested arrays too, without a separate comparison for each type.
    EXPECT_EQ(again->Bytes(), w->Bytes()) << "the value read writes the same bytes";
  }
}

TEST(BackendWire, BadBytesGiveClearErrors) {
  TBytes good = Bytes(SampleCmd());
  // Every truncation is refused by the reader.
  for (size_t n = 0; n < good.size(); ++n) {
    // Keeps the first n bytes, from none at all up to one short of the whole, so the cut falls at
    // every position: in tags, lengths and text.
    IPtr<TByteReader> r(::New<TByteReader>(TBytes(good.begin(), good.begin() + n)));
    EXPECT_THROW(TCmd::DeserializeFrom(r), ETCPError) << n;
  }
  auto batchWithCount = [](int32_t count, size_t extra) {
    IPtr<TByteWriter> w(::New<TByteWriter>());
    w->WriteString(u"TBatchCmd");
    w->WriteInteger(count);
    TBytes b = w->Bytes();
    b.resize(b.size() + extra);
    return b;
  };
  IPtr<TByteReader> negative(::New<TByteReader>(batchWithCount(-1, 0)));
  // A negative count is a range error of its own, distinct from running out of data.
  EXPECT_THROW(TCmd::DeserializeFrom(negative), ERangeError);
  // The count is a valid integer, but no items follow it. The reader must fail on the missing data
  // and not trust the number.
  IPtr<TByteReader> huge(::New<TByteReader>(batchWithCount(INT32_MAX, 0)));
  EXPECT_THROW(TCmd::DeserializeFrom(huge), ETCPError);
  // A text length beyond the message fails before anything is allocated.
  TBytes longText{2, 0xff, 0xff, 0xff, 0x7f, 'a', 0};
  // Tag 2, then the length 0x7fffffff in little-endian order, with a single character behind it.
  IPtr<TByteReader> text(::New<TByteReader>(longText));
  EXPECT_THROW(text->ReadString(), ETCPError);
  // A hostile nesting depth ends in an error, not in a stack overflow.
  IPtr<TByteWriter> deep(::New<TByteWriter>());
  // Each pair is a lock command with an empty lock id whose inner command is the next pair, so
  // reading goes one level deeper per pair.
  for (int i = 0; i < 100000; ++i) {
    deep->WriteString(u"TWithLockCmd");
    deep->WriteString(u"");
  }
  IPtr<TByteReader> dr(::New<TByteReader>(deep->Bytes()));
  EXPECT_THROW(TCmd::DeserializeFrom(dr), ETCPError);
}
