// The value layer, the class registry and the object records of the persistent stream.
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "persistence/TestNodes.h"
#include "persistence/uPersistent.h"

namespace {

// Runs the callback against a fresh writer over an empty memory stream and returns what arrived
// there. The inner scope matters: with the writer still alive, Bytes() could miss whatever sits in
// its buffer.
TBytes Written(const std::function<void(TPmWriter&)>& write) {
  TOwned<TBytesStream> stream(New<TBytesStream>());
  {
    TOwned<TPmWriter> w(New<TPmWriter>(stream.get(), PmFilerBufferSize));
    write(*w);
  }  // the writer hands its buffer over when it goes
  return stream->Bytes();
}

// Reads from the hex image; returns how many bytes the reader consumed.
Int64 ReadFrom(const std::string& hex, const std::function<void(TPmReader&)>& read) {
  TOwned<TBytesStream> stream(New<TBytesStream>(Hex(hex)));
  {
    TOwned<TPmReader> r(New<TPmReader>(stream.get(), PmFilerBufferSize));
    read(*r);
  }
  // Asked for only after the inner scope has destroyed the reader. A buffered reader may take more
  // from the stream than it has given out, so the position is meaningful as a count of consumed
  // bytes only once the reader is gone.
  return stream->GetPosition();
}

// The tag fixes the width of the little-endian two's complement value behind it: 02 one byte, 03
// two, 04 four, 13 eight. The cases sit on both sides of each signed limit: 127 still fits one
// byte, while 128 would read back as -128 there and so becomes 80 00 under tag 03.
TEST(PersistentValues, IntegersTakeTheSmallestForm) {
  const struct {
    Int64 value;
    const char* hex;
  } cases[] = {
      {0, "02 00"},
      {127, "02 7F"},
      {128, "03 80 00"},
      {-128, "02 80"},
      {-129, "03 7F FF"},
      {32767, "03 FF 7F"},
      {-32768, "03 00 80"},
      {32768, "04 00 80 00 00"},
      {-32769, "04 FF 7F FF FF"},
      {2147483647, "04 FF FF FF 7F"},
      {-2147483648LL, "04 00 00 00 80"},
      {2147483648LL, "13 00 00 00 80 00 00 00 00"},
      {-2147483649LL, "13 FF FF FF 7F FF FF FF FF"},
      {std::numeric_limits<Int64>::max(), "13 FF FF FF FF FF FF FF 7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Sending the expected text through Hex and ToHex brings both sides to the same spacing, so
    // the layout of the literals does not matter.
    EXPECT_EQ(ToHex(Written([&](TPmWriter& w) { w.WriteInteger(c.value); })), ToHex(Hex(c.hex)));
    const bool fits32 = c.value >= INT32_MIN && c.value <= INT32_MAX;
    if (fits32) {
      // The same number passed as Integer instead of Int64 has to give the same bytes; the
      // argument's type must not influence the form chosen.
      EXPECT_EQ(ToHex(Written([&](TPmWriter& w) { w.WriteInteger(static_cast<Integer>(c.value)); })),
                ToHex(Hex(c.hex)));
    }
    Int64 back = 0;
    // Checks the consumed count as well as the value, since a reader that stopped short would put
    // everything after it out of step.
    EXPECT_EQ(ReadFrom(c.hex, [&](TPmReader& r) { back = r.ReadInt64(); }), static_cast<Int64>(Hex(c.hex).size()));
    EXPECT_EQ(back, c.value);
    if (fits32) {
      ReadFrom(c.hex, [&](TPmReader& r) { back = r.ReadInteger(); });
      EXPECT_EQ(back, c.value);
    } else {
      // The values outside 32 bits all carry tag 13. ReadInteger must refuse them instead of
      // cutting them down: the low four bytes of 2147483648 would come out as -2147483648.
      ExpectError<EReadError>([&] { ReadFrom(c.hex, [](TPmReader& r) { r.ReadInteger(); }); },
                              u"Invalid property value");
    }
  }
}

// Pure ASCII takes tag 06 with a one-byte length up to 255 characters, then 0C with a four-byte
// length. Other text takes UTF-8 (14) only if that is strictly shorter than UTF-16 (12). "Číslo"
// needs 7 bytes against 10, so 14 wins; "¶" needs 2 against 2, and the tie goes to 12. The empty
// string is also written as 12. The length counts bytes under 14 but 16-bit code units under 12.
TEST(PersistentValues, StringsTakeTheFormOfTheRule) {
  const std::string ascii255(255, 'a'), ascii256(256, 'b');
  const struct {
    String text;
    std::string hexHead;  // tag and length
    std::string hexBody;
  } cases[] = {
      {u"", "12 00 00 00 00", ""},
      {u"ABC", "06 03", "41 42 43"},
      {FromAscii(ascii255), "06 FF", ToHex(TBytes(ascii255.begin(), ascii255.end()))},
      {FromAscii(ascii256), "0C 00 01 00 00", ToHex(TBytes(ascii256.begin(), ascii256.end()))},
      {S("Číslo"), "14 07 00 00 00", "C4 8C C3 AD 73 6C 6F"},
      {S("¶"), "12 01 00 00 00", "B6 00"},
      {S("→"), "12 01 00 00 00", "92 21"},
      {S("ab→"), "14 05 00 00 00", "61 62 E2 86 92"},  // 5 UTF-8 bytes < 6
      {u"\U0001F600", "12 02 00 00 00", "3D D8 00 DE"},  // 4 UTF-8 bytes, 2 code units
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    // For the empty string this leaves a trailing space, which the round trip through Hex and
    // ToHex below removes.
    const std::string hex = c.hexHead + " " + c.hexBody;
    EXPECT_EQ(ToHex(Written([&](TPmWriter& w) { w.WriteString(c.text); })), ToHex(Hex(hex)));
    String back;
    EXPECT_EQ(ReadFrom(hex, [&](TPmReader& r) { back = r.ReadString(); }), static_cast<Int64>(Hex(hex).size()));
    EXPECT_EQ(back, c.text);
  }
}

// In the writer cases above, tags 06 and 0C hold only ASCII, so bytes from 80 up matter just for
// reading. Here 8A, E8 and 41 must become Š, č and A; Latin-1 would turn E8 into è. Both the short
// and the long form need the conversion.
TEST(PersistentValues, EightBitStringsOfOtherWritersAreCodePage1250) {
  String s;
  ReadFrom("06 03 8A E8 41", [&](TPmReader& r) { s = r.ReadString(); });
  EXPECT_EQ(U8(s), "ŠčA");
  ReadFrom("0C 02 00 00 00 9E B9", [&](TPmReader& r) { s = r.ReadString(); });
  EXPECT_EQ(U8(s), "žą");
}

// Behind tag 05 come eight little-endian bytes of significand, with its leading 1 stored
// explicitly, then two bytes of sign and exponent biased by 16383. For -2.5 = -1.25 * 2^1 the
// significand starts with A0 and the last word is 0x4000 plus the sign bit, 0xC000. Zero keeps its
// sign, but NaNs of either sign and with any of the payloads tried collapse into one pattern.
TEST(PersistentValues, FloatsAreWrittenAsExactExtendedValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    const char* hex;
  } cases[] = {
      {1.0, "05 00 00 00 00 00 00 00 80 FF 3F"},
      {0.0, "05 00 00 00 00 00 00 00 00 00 00"},
      {-0.0, "05 00 00 00 00 00 00 00 00 00 80"},
      {-2.5, "05 00 00 00 00 00 00 00 A0 00 C0"},
      {std::numeric_limits<double>::infinity(), "05 00 00 00 00 00 00 00 80 FF 7F"},
      {-std::numeric_limits<double>::infinity(), "05 00 00 00 00 00 00 00 80 FF FF"},
      {nan, "05 00 00 00 00 00 00 00 C0 FF FF"},
      {-nan, "05 00 00 00 00 00 00 00 C0 FF FF"},
      {std::bit_cast<double>(0x7FF0000000000123ull), "05 00 00 00 00 00 00 00 C0 FF FF"},
      // the smallest denormal, 2^-1074: normalised to exponent 16383 - 1074
      {std::numeric_limits<double>::denorm_min(), "05 00 00 00 00 00 00 00 80 CD 3B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(ToHex(Written([&](TPmWriter& w) { w.WriteFloat(c.value); })), ToHex(Hex(c.hex)));
  }
}

TEST(PersistentValues, EveryWrittenFloatReadsBackUnchanged) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -2.5,
                           3.141592653589793,
                           1e-300,
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           3 * std::numeric_limits<double>::denorm_min(),
                           std::bit_cast<double>(0x000FFFFFFFFFFFFFull),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double v : values) {
    uint8_t ext[10];
    DoubleToExtended(v, ext);
    // Compares bit patterns because == treats 0.0 and -0.0 as equal and would let a lost sign
    // through.
    EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(ext)), std::bit_cast<uint64_t>(v)) << v;
  }
  // NaN stands apart from the table: its sign and payload are not preserved, so only its being a
  // NaN can be checked.
  uint8_t ext[10];
  DoubleToExtended(std::numeric_limits<double>::quiet_NaN(), ext);
  EXPECT_TRUE(std::isnan(ExtendedToDouble(ext)));
}

TEST(PersistentValues, ExtendedValuesRoundToTheNearestDouble) {
  // Builds the ten-byte image from a 64-bit significand and the sign and exponent word, low byte
  // first, so that values no double could produce can be fed to the conversion.
  const auto ext = [](uint64_t mant, uint16_t se) {
    uint8_t b[10];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(mant >> (8 * i));
    b[8] = static_cast<uint8_t>(se);
    b[9] = static_cast<uint8_t>(se >> 8);
    return ExtendedToDouble(b);
  };
  // A double keeps 53 of the 64 significand bits, so the low 11 are rounded away. One unit of the
  // result is 0x800 here and 0x400 is exactly half of it.
  EXPECT_EQ(ext(0x8000000000000400ull, 0x3FFF), 1.0);                  // a tie goes to even
  // 0xC00 is one and a half units, a tie between 1 and 2 units above 1.0; the even one is 2, that
  // is 2^-51.
  EXPECT_EQ(ext(0x8000000000000C00ull, 0x3FFF), 1.0 + std::ldexp(1.0, -51));
  // Just over half a unit, so no tie: it rounds up by one unit, 2^-52.
  EXPECT_EQ(ext(0x8000000000000401ull, 0x3FFF), 1.0 + std::ldexp(1.0, -52));
  EXPECT_EQ(ext(0xFFFFFFFFFFFFFFFFull, 0x3FFF), 2.0);                  // carry into the exponent
  EXPECT_EQ(ext(0x4000000000000000ull, 0x3FFF), 0.5);                  // unnormal significand
  // The value is 1.5 * 2^-1075, or 0.75 of the smallest denormal, and has to round up to it
  // instead of vanishing to zero.
  EXPECT_EQ(ext(0xC000000000000000ull, 0x3FFF - 1075), std::numeric_limits<double>::denorm_min());
  // Far below the double range the result is zero but must keep the sign, hence the comparison of
  // bits.
  EXPECT_EQ(std::bit_cast<uint64_t>(ext(0x8000000000000000ull, 0x8000 | 1)), 0x8000000000000000ull);
  EXPECT_TRUE(std::isinf(ext(0x8000000000000000ull, 0x7FFE)));         // beyond the double range
  // With the exponent all ones, a significand of just the top bit means infinity; a further bit
  // set makes it a NaN.
  EXPECT_TRUE(std::isnan(ext(0x8000000000000001ull, 0x7FFF)));
}

// ReadFloat also takes integer tags and the eight-byte double under 15, and ReadDate also takes an
// integer as a whole number of days. Writing is stricter: a date goes out under tag 11 with its
// double unchanged.
TEST(PersistentValues, ReadersAcceptTheLenientForms) {
  double f = 0;
  TDateTime d;
  ReadFrom("02 02", [&](TPmReader& r) { f = r.ReadFloat(); });
  EXPECT_EQ(f, 2.0);
  ReadFrom("13 00 00 00 00 01 00 00 00", [&](TPmReader& r) { f = r.ReadFloat(); });
  EXPECT_EQ(f, 4294967296.0);
  ReadFrom("15 00 00 00 00 00 00 F8 3F", [&](TPmReader& r) { f = r.ReadFloat(); });  // vaDouble
  EXPECT_EQ(f, 1.5);
  ReadFrom("02 01", [&](TPmReader& r) { d = r.ReadDate(); });
  EXPECT_EQ(d.Value, 1.0);
  ReadFrom("11 00 00 00 00 00 00 F8 3F", [&](TPmReader& r) { d = r.ReadDate(); });
  EXPECT_EQ(d.Value, 1.5);
  EXPECT_EQ(ToHex(Written([](TPmWriter& w) { w.WriteDate(TDateTime(1.5)); })), "11 00 00 00 00 00 00 F8 3F");
}

// The two messages separate two failures: bytes that are present but do not fit the request are an
// invalid value, while a stream that ends too early is a read error. In the 12 case with count
// 7FFFFFFF the count is in code units, so the byte length is 0xFFFFFFFE and no longer fits a
// signed 32-bit integer.
TEST(PersistentValues, WrongTagsAreInvalidAndMissingBytesAreReadErrors) {
  const struct {
    const char* hex;
    std::function<void(TPmReader&)> read;
    const char16_t* message;
  } cases[] = {
      {"02 01", [](TPmReader& r) { r.ReadBoolean(); }, u"Invalid property value"},
      {"02 01", [](TPmReader& r) { r.ReadString(); }, u"Invalid property value"},
      {"06 01 41", [](TPmReader& r) { r.ReadInteger(); }, u"Invalid property value"},
      {"06 01 41", [](TPmReader& r) { r.ReadFloat(); }, u"Invalid property value"},
      {"09", [](TPmReader& r) { r.ReadDate(); }, u"Invalid property value"},
      {"00", [](TPmReader& r) { r.ReadListBegin(); }, u"Invalid property value"},
      {"12 FF FF FF FF", [](TPmReader& r) { r.ReadString(); }, u"Invalid property value"},  // negative count
      {"", [](TPmReader& r) { r.ReadValue(); }, u"Stream read error"},
      {"04 FF FF", [](TPmReader& r) { r.ReadInteger(); }, u"Stream read error"},
      {"05 00 00", [](TPmReader& r) { r.ReadFloat(); }, u"Stream read error"},
      {"06 05 41", [](TPmReader& r) { r.ReadString(); }, u"Stream read error"},
      // lengths far beyond the stream fail before anything is allocated
      {"12 FF FF FF 7F 41 00", [](TPmReader& r) { r.ReadString(); }, u"Stream read error"},
      {"14 FF FF FF 7F 41", [](TPmReader& r) { r.ReadString(); }, u"Stream read error"},
      {"0C FF FF FF 7F 41", [](TPmReader& r) { r.ReadString(); }, u"Stream read error"},
      {"41", [](TPmReader& r) { r.ReadBytes(0x7FFFFFFF); }, u"Stream read error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    ExpectError<EReadError>([&] { ReadFrom(c.hex, c.read); }, c.message);
  }
}

// A list has no count: 01 opens it and 00 closes it, so the reader must ask EndOfList before each
// item and then consume the 00 with ReadListEnd. Booleans are a bare tag, 09 or 08. Write and Read
// move raw bytes with neither tag nor length, so both sides have to agree on the size.
TEST(PersistentValues, ListsBooleansAndRawBytes) {
  const TBytes image = Written([](TPmWriter& w) {
    w.WriteListBegin();
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteListEnd();
    const uint8_t raw[3] = {0xAA, 0xBB, 0xCC};
    w.Write(raw, 3);
  });
  EXPECT_EQ(ToHex(image), "01 09 08 00 AA BB CC");
  ReadFrom(ToHex(image), [](TPmReader& r) {
    r.ReadListBegin();
    std::vector<bool> got;
    while (!r.EndOfList()) got.push_back(r.ReadBoolean());
    r.ReadListEnd();
    EXPECT_EQ(got, (std::vector<bool>{true, false}));
    uint8_t raw[3];
    r.Read(raw, 3);
    EXPECT_EQ(raw[2], 0xCC);
    EXPECT_FALSE(r.Perform64IO());
  });
}

TEST(PersistentValues, BuffersCrossTheirBoundaries) {
  // Values straddling the 4096-byte buffer on both sides.
  const String big(5000, u'x');
  const TBytes image = Written([&](TPmWriter& w) {
    // From i = 5 on each integer takes five bytes, and 4096 is no multiple of five, so values get
    // split at the buffer's end. The string of 5000 ASCII characters is larger than the whole
    // buffer and cannot be handled in a single fill.
    for (int i = 0; i < 3000; ++i) w.WriteInteger(i * 7919);
    w.WriteString(big);
    w.WriteFloat(0.1);
  });
  ReadFrom(ToHex(image), [&](TPmReader& r) {
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(r.ReadInteger(), i * 7919);
    EXPECT_EQ(r.ReadString(), big);
    EXPECT_EQ(r.ReadFloat(), 0.1);
  });
}

TEST(PersistentValues, ValuesReadAlikeAtEveryPlaceAroundTheBufferEnd) {
  // A lead of 0 to 11 bytes puts each kind of value across the buffer's end at every offset.
  for (int lead = 0; lead < 12; ++lead) {
    SCOPED_TRACE(lead);
    const TBytes image = Written([&](TPmWriter& w) {
      // A boolean is one byte, so each step of lead shifts everything behind it by exactly one.
      // The 400 rounds come to about 12,800 bytes, enough to pass the buffer's end three times.
      for (int i = 0; i < lead; ++i) w.WriteBoolean(true);
      for (int i = 0; i < 400; ++i) {
        w.WriteInteger(i * 1000003);
        w.WriteInteger(-i);
        w.WriteInteger(i * 300);
        w.WriteFloat(i / 7.0);
        // the double form of other writers
        w.WriteValue(vaDouble);
        // Shifting the bits out gives little-endian bytes whatever the byte order of the host.
        const uint64_t bits = std::bit_cast<uint64_t>(-i / 3.0);
        uint8_t b[8];
        for (int k = 0; k < 8; ++k) b[k] = static_cast<uint8_t>(bits >> (8 * k));
        w.Write(b, 8);
      }
    });
    ReadFrom(ToHex(image), [&](TPmReader& r) {
      for (int i = 0; i < lead; ++i) ASSERT_TRUE(r.ReadBoolean());
      for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(r.ReadInteger(), i * 1000003);
        ASSERT_EQ(r.ReadInteger(), -i);
        ASSERT_EQ(r.ReadInteger(), i * 300);
        ASSERT_EQ(r.ReadFloat(), i / 7.0);
        ASSERT_EQ(r.ReadFloat(), -i / 3.0);
      }
      // After the last value the reader must report the end, not hand out bytes left in its buffer
      // from earlier.
      EXPECT_THROW(r.ReadValue(), EReadError);
    });
  }
}

// A stream that takes no bytes.
class TFullStream : public TStream {
  PM_CLASS_INLINE(TFullStream, u"TFullStream", TStream)
 public:
  Int64 Read(void*, Int64) override { return 0; }
  // Reports a short count instead of throwing, so turning it into an error is up to the code that
  // writes to the stream.
  Int64 Write(const void*, Int64) override { return 0; }
  Int64 Seek(Int64, TSeekOrigin) override { return 0; }
};

TEST(PersistentValues, AStreamThatTakesNothingIsAWriteError) {
  // This test does not use the fixture below, so it registers the classes itself. Saving needs a
  // class id, and without one the save would fail with a different error. RegisterTestClasses also
  // runs in every SetUp, so it must bear repeated calls.
  RegisterTestClasses();
  TOwned<TFullStream> full(New<TFullStream>());
  TOwned<TTestNode> node(New<TTestNode>(u"n"));
  ExpectError<EWriteError>([&] { node->SaveToStream(full.get()); }, u"Stream write error");
}

class PersistentObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    // The logs and the flag are static and outlive each test, so leftovers of one would show up in
    // the next. The flag starts at true, and the test that reads it checks that no node has turned
    // it false.
    TTestNode::LoadedLog.clear();
    TTestNode::DestroyedLog.clear();
    TTestNode::LoadingSeenInLoaded = true;
  }
};

// Two classes share kTestDupId. From id to class the answer is TTestPlainA; from class to id
// TTestPlainB still gets its own entry. TTestNodeChild has no entry and gets error 1750, not the
// id of some other class.
TEST_F(PersistentObjects, RegistryLookupsTakeTheFirstEntryAndExactClasses) {
  EXPECT_EQ(FindPersistentClass(kTestDupId), TTestPlainA::StaticClass());
  EXPECT_EQ(GetPersistentClassID(TTestPlainB::StaticClass()), kTestDupId);
  EXPECT_EQ(GetPersistentClassID(TTestNode::StaticClass()), kTestNodeId);
  ExpectPmError([] { FindPersistentClass(-1); }, 1750, S("Perzistentní třída není registrována"));
  ExpectPmError([] { GetPersistentClassID(TTestNodeChild::StaticClass()); }, 1750,
                S("Perzistentní třída není registrována"));

  // Reading the duplicated id creates the class registered first.
  TBytes image = Written([](TPmWriter& w) { w.WriteInteger(kTestDupId); });
  TOwned<TBytesStream> s(New<TBytesStream>(image));
  TOwned<TPmReader> r(New<TPmReader>(s.get(), PmFilerBufferSize));
  // Given no target object, the reader creates one from the id in the stream, and the caller owns
  // the result. The image holds nothing but the id, which is enough for this class.
  TOwned<TPmPersistent> obj(r->ReadRootObject(nullptr));
  EXPECT_EQ(obj->ClassType(), TTestPlainA::StaticClass());
}

TEST_F(PersistentObjects, UnregisteredClassesAndMismatchesFail) {
  TOwned<TTestNodeChild> child(New<TTestNodeChild>());
  TOwned<TBytesStream> s(New<TBytesStream>());
  ExpectPmError([&] { child->SaveToStream(s.get()); }, 1750, S("Perzistentní třída není registrována"));

  // An image of a TTestNode read into a TTestPlainA: 1751 right after the id.
  TOwned<TTestNode> node(New<TTestNode>(u"n"));
  const TBytes image = node->SaveToBytes();
  TOwned<TTestPlainA> plain(New<TTestPlainA>());
  ExpectPmError([&] { plain->LoadFromBytes(image); }, 1751,
                S("Nesprávný datový stream. Očekávaná třída: TTestPlainA, načtená třída: TTestNode"));

  // Even assigning an object to itself is refused; there is no shortcut that quietly succeeds.
  ExpectPmError([&] { plain->Assign(plain.get()); }, 1752, S("Přiřazení perzistentního objektu není implementováno"));

  // An id that nothing is registered under.
  ExpectPmError([&] { node->LoadFromBytes(Hex("04 39 30 00 00 06")); }, 1750,
                S("Perzistentní třída není registrována"));
}

TOwned<TTestNode> SampleTree() {
  // R { A { A1 }, B }
  TOwned<TTestNode> r(New<TTestNode>(u"R"));
  auto* a = New<TTestNode>(u"A");
  // The parent takes ownership of a member, so the raw pointer stays usable for adding A1 but must
  // not be deleted here.
  r->AddMember(a);
  a->AddMember(New<TTestNode>(u"A1"));
  auto* b = New<TTestNode>(u"B");
  b->Payload = 70000;
  r->AddMember(b);
  return r;
}

TEST_F(PersistentObjects, LoadedRunsInReadOrderAfterTheWholeRoot) {
  const TBytes image = SampleTree()->SaveToBytes();
  // The tree saved above was a temporary and logged its own destruction on the previous line.
  TTestNode::DestroyedLog.clear();
  TOwned<TTestNode> back(New<TTestNode>());
  back->LoadFromBytes(image);
  // A parent comes before its members, although A1 is finished before A is. The nodes still carry
  // the Loading state while Loaded runs, and State is 0 only afterwards.
  EXPECT_EQ(TTestNode::LoadedLog, (std::vector<String>{u"R", u"A", u"A1", u"B"}));
  EXPECT_TRUE(TTestNode::LoadingSeenInLoaded);
  EXPECT_EQ(back->State(), 0);
  EXPECT_EQ(back->At(0)->At(0)->State(), 0);
  EXPECT_EQ(back->At(1)->Payload, 70000);
  EXPECT_EQ(back->At(0)->At(0)->Owner(), back->At(0));
}

TEST_F(PersistentObjects, AFailedReadRunsNoLoadedAndLeavesNoOrphans) {
  TBytes image = SampleTree()->SaveToBytes();
  // The 3 depends on how TTestNode lays out the end of its data: the cut must fall after A is
  // complete and before B is. A change to that layout means choosing the number again.
  image.resize(image.size() - 3);  // cut into B's payload
  TOwned<TTestNode> back(New<TTestNode>());
  // Cleared after the temporary tree has gone and read while back is still alive, so the log shows
  // just what the failed read itself freed.
  TTestNode::DestroyedLog.clear();
  ExpectError<EReadError>([&] { back->LoadFromBytes(image); }, u"Stream read error");
  // Empty even though A was read in full, because Loaded waits for the whole root. The root also
  // stays marked as Loading.
  EXPECT_TRUE(TTestNode::LoadedLog.empty());
  EXPECT_NE(back->State() & TPmPersistent::Loading, 0);
  ASSERT_EQ(back->Count(), 1);  // A read completely stays; B, half read, is freed
  EXPECT_EQ(back->At(0)->Name, u"A");
  EXPECT_EQ(TTestNode::DestroyedLog, std::vector<String>{u"B"});
}

TEST_F(PersistentObjects, TheStreamStandsRightBehindTheObject) {
  TOwned<TBytesStream> s(New<TBytesStream>());
  SampleTree()->SaveToStream(s.get());
  const Int64 objectEnd = s->GetPosition();
  // The trailing bytes outnumber the 4096-byte buffer, so a reader that fills it takes bytes
  // beyond the object and has to give them back. Without that, whatever follows in the stream
  // could not be read.
  const TBytes trailing(6000, 0xEE);
  s->WriteBuffer(trailing);
  s->SetPosition(0);
  TOwned<TTestNode> back(New<TTestNode>());
  back->LoadFromStream(s.get());
  EXPECT_EQ(s->GetPosition(), objectEnd);
  EXPECT_EQ(back->Count(), 2);
}

// The expected message tells the two outcomes apart. A reader without a limit would follow all
// 5000 levels, run out of bytes and report "Stream read error"; "Invalid property value" shows
// that it stopped earlier.
TEST_F(PersistentObjects, NestingBeyondTheLimitIsRefused) {
  // Each level: id, name "", one member.
  TOwned<TBytesStream> s(New<TBytesStream>());
  {
    TOwned<TPmWriter> w(New<TPmWriter>(s.get(), PmFilerBufferSize));
    for (int i = 0; i < 5000; ++i) {
      w->WriteInteger(kTestNodeId);
      w->WriteString(u"");
      w->WriteInteger(1);
    }
  }
  s->SetPosition(0);
  TOwned<TTestNode> back(New<TTestNode>());
  ExpectError<EReadError>([&] { back->LoadFromStream(s.get()); }, u"Invalid property value");
}

}  // namespace
