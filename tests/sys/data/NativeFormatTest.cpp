#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/TestSupport.h"
#include "sys/data/DB.h"
#include "sys/system/DateUtils.h"
#include "sys/system/TimeStamp.h"

TEST(FieldTypes, StoredOrdinalsAndNames) {
  struct Case {
    TFieldType Type;
    int Ordinal;
    const Char* Name;
  };
  const Case cases[] = {{ftUnknown, 0, u"ftUnknown"},  {ftString, 1, u"ftString"},    {ftInteger, 3, u"ftInteger"},
                        {ftBlob, 15, u"ftBlob"},       {ftWideString, 24, u"ftWideString"},
                        {ftLargeint, 25, u"ftLargeint"}, {ftVariant, 32, u"ftVariant"}, {ftWideMemo, 39, u"ftWideMemo"},
                        {ftSingle, 51, u"ftSingle"}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.Type), c.Ordinal);
    EXPECT_EQ(FieldTypeName(c.Type), c.Name);
  }
  EXPECT_EQ(FieldTypeCount, 52);
  EXPECT_EQ(FieldTypeName(static_cast<TFieldType>(52)), u"");
}

TEST(NativeFormat, DatesAndTimesRoundTrip) {
  struct Case {
    const char* What;
    TDateTime Value;
    TFieldType Type;
    Int64 Expected;  // the stored day number, milliseconds or time-stamp milliseconds
  };
  const Case cases[] = {
      {"first day", EncodeDate(1, 1, 1), ftDate, 1},
      {"day zero of the date type", EncodeDate(1899, 12, 30), ftDate, 693594},
      {"leap day", EncodeDate(2024, 2, 29), ftDate, 738945},
      {"last day", EncodeDate(9999, 12, 31), ftDate, 3652059},
      {"time", EncodeTime(12, 34, 56, 789), ftTime, 45296789},
      {"midnight", EncodeTime(0, 0, 0, 0), ftTime, 0},
      {"first day with time", EncodeDateTime(1, 1, 1, 6, 0, 0, 0), ftDateTime, 86400000LL + 21600000},
      {"before 1899-12-30 with time", EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), ftDateTime,
       693593LL * 86400000 + 21600000},
      {"leap day with time", EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), ftDateTime,
       738945LL * 86400000 + 86399999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    alignas(8) Byte buf[8] = {};
    NativeFormat::PutDateTime(buf, c.Type, c.Value);
    if (c.Type == ftDateTime) {
      double ms;
      std::memcpy(&ms, buf, 8);
      EXPECT_EQ(ms, static_cast<double>(c.Expected));
    } else {
      int32_t v;
      std::memcpy(&v, buf, 4);
      EXPECT_EQ(v, c.Expected);
    }
    EXPECT_NEAR(NativeFormat::GetDateTime(buf, c.Type).Value, c.Value.Value, 1e-9);
  }
}

TEST(NativeFormat, DatesOutsideTheRangeRaiseInsteadOfWrapping) {
  alignas(8) Byte buf[8] = {};
  for (double bad : {-693594.0, 2958466.0, 1e300, -1e300}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(NativeFormat::PutDateTime(buf, ftDateTime, TDateTime(bad)), EConvertError);
  }
  // A stored value outside the range (a broken buffer) raises too.
  int32_t zeroDay = 0;
  std::memcpy(buf, &zeroDay, 4);
  EXPECT_THROW(NativeFormat::GetDateTime(buf, ftDate), EConvertError);
  int32_t badTime = 86400000;
  std::memcpy(buf, &badTime, 4);
  EXPECT_THROW(NativeFormat::GetDateTime(buf, ftTime), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{0, 3652060}), EConvertError);
  EXPECT_THROW(MSecsToTimeStamp(-1), EConvertError);
}

// Date-times are stored and read without the time-stamp steps where they are plainly
// valid; every value must come out exactly as through those steps, errors included.
TEST(NativeFormat, DateTimesAgreeWithTheTimeStampSteps) {
  std::vector<double> values = {0.0, 1e-9, 0.5, 1.0 / 86400000 / 2, 45000.123456789, 2958465.0,
                                2958465.0 + 86399999.0 / 86400000, 2958465.9999999999, -0.25, -693593.5};
  // Half a millisecond and its neighbours: the store rounds half away from zero.
  for (double ms : {0.5, 1.5, 12345.5, 45000.0 * 86400000 + 0.5, 2958465.0 * 86400000 + 86399998.5}) {
    const double v = ms / 86400000;
    values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e9)});
  }
  for (double v : values) {
    SCOPED_TRACE(v);
    alignas(8) Byte buf[8] = {};
    double expected = 0;
    bool raises = false;
    try {
      expected = TimeStampToMSecs(DateTimeToTimeStamp(TDateTime(v)));
    } catch (const EConvertError&) {
      raises = true;
    }
    if (raises) {
      EXPECT_THROW(NativeFormat::PutDateTime(buf, ftDateTime, TDateTime(v)), EConvertError);
      continue;
    }
    NativeFormat::PutDateTime(buf, ftDateTime, TDateTime(v));
    double stored;
    std::memcpy(&stored, buf, 8);
    EXPECT_EQ(stored, expected);
  }
  const double stored[] = {86400000.0, 86400000.4, 86400000.5, 693594.0 * 86400000 + 1, 3652059.0 * 86400000 + 86399999,
                           3652060.0 * 86400000, 86399999.0, 1e300};
  for (double ms : stored) {
    SCOPED_TRACE(ms);
    alignas(8) Byte buf[8];
    std::memcpy(buf, &ms, 8);
    double expected = 0;
    bool raises = false;
    try {
      expected = TimeStampToDateTime(MSecsToTimeStamp(ms)).Value;
    } catch (const EConvertError&) {
      raises = true;
    }
    if (raises) {
      EXPECT_THROW(NativeFormat::GetDateTime(buf, ftDateTime), EConvertError);
    } else {
      EXPECT_EQ(NativeFormat::GetDateTime(buf, ftDateTime).Value, expected);
    }
  }
}

TEST(NativeFormat, TextsRoundTrip) {
  struct Case {
    const char* What;
    bool Wide;
    Integer Size;
    String In;
    String Out;
  };
  const Case cases[] = {
      {"Czech letters in the ANSI page", false, 30, u"Příliš žluťoučký kůň", u"Příliš žluťoučký kůň"},
      {"a character the page lacks", false, 10, u"a中b", u"a?b"},
      {"cut at the size", false, 5, u"abcdefgh", u"abcde"},
      {"a long text", false, 100, u"Příliš žluťoučký kůň úpěl ďábelské ódy. Příliš žluťoučký kůň úpěl ďábelské ódy.",
       u"Příliš žluťoučký kůň úpěl ďábelské ódy. Příliš žluťoučký kůň úpěl ďábelské ódy."},
      {"empty", false, 5, u"", u""},
      {"wide keeps everything", true, 10, u"a中ěš", u"a中ěš"},
      {"wide cut at the size", true, 3, u"abcdef", u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TBytes buf(static_cast<size_t>(NativeDataSize(c.Wide ? ftWideString : ftString, c.Size)), 0xEE);
    if (c.Wide) NativeFormat::PutWide(buf.data(), c.Size, c.In);
    else NativeFormat::PutAnsi(buf.data(), c.Size, c.In);
    EXPECT_EQ(c.Wide ? NativeFormat::GetWide(buf.data(), c.Size) : NativeFormat::GetAnsi(buf.data(), c.Size), c.Out);
    // Zero-terminated: the last unit is always zero.
    EXPECT_EQ(buf.back(), 0);
  }
  // The Czech text is stored as code page 1250 bytes.
  Byte ansi[4] = {};
  NativeFormat::PutAnsi(ansi, 3, u"řžš");
  EXPECT_EQ(ansi[0], 0xF8);
  EXPECT_EQ(ansi[1], 0x9E);
  EXPECT_EQ(ansi[2], 0x9A);
}

// A wide read stops at the first zero unit, or at the size when the buffer holds no zero
// before it; units whose low or high byte alone is zero are characters; the slot may lie
// at any address.
TEST(NativeFormat, WideReadsStopAtTheFirstZeroUnit) {
  struct Case {
    const char* What;
    Integer Size;
    std::vector<char16_t> Units;
    String Out;
  };
  const Case cases[] = {
      {"terminated", 4, {u'a', u'b', 0, u'x', 0}, u"ab"},
      {"no zero before the size", 3, {u'a', u'b', u'c', u'd', 0}, u"abc"},
      {"units with a zero byte", 4, {0x0100, 0x0001, 0x2000, 0, 0}, String{0x0100, 0x0001, 0x2000}},
      {"empty", 3, {0, u'a', u'b', 0}, u""},
      {"size zero", 0, {u'a'}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (size_t shift : {0, 1}) {
      std::vector<Byte> buf(shift + c.Units.size() * 2 + 1, 0xEE);
      std::memcpy(buf.data() + shift, c.Units.data(), c.Units.size() * 2);
      EXPECT_EQ(NativeFormat::GetWide(buf.data() + shift, c.Size), c.Out);
    }
  }
}

// The wide read looks for the terminator eight units at a time: lengths around the steps,
// no terminator within the size, a last unit whose low byte is zero, any address.
TEST(NativeFormat, WideReadsAroundTheirSteps) {
  for (Integer size : {0, 1, 7, 8, 9, 16, 17, 40})
    for (size_t len : {0, 1, 7, 8, 9, 15, 16, 17, 40})
      for (size_t shift : {0, 1}) {
        std::vector<char16_t> units(static_cast<size_t>(size) + 1, 0);
        for (size_t i = 0; i < len && i < static_cast<size_t>(size); ++i)
          units[i] = i + 1 == len ? char16_t(0x0100) : char16_t(u'a' + i % 26);
        std::vector<Byte> buf(shift + units.size() * 2, 0xEE);
        std::memcpy(buf.data() + shift, units.data(), units.size() * 2);
        SCOPED_TRACE(testing::Message() << "size " << size << ", length " << len << ", shift " << shift);
        const String got = NativeFormat::GetWide(buf.data() + shift, size);
        EXPECT_EQ(got, String(units.data(), std::min(len, static_cast<size_t>(size))));
      }
}

// The ANSI read decodes in steps of sixteen bytes: lengths around the steps, a letter above
// ASCII or a byte the page leaves unmapped at the end, no terminator within the size, and
// sizes beyond the read's own buffer all give what the encoding gives.
TEST(NativeFormat, AnsiReadsAgreeWithTheEncoding) {
  for (Integer size : {0, 1, 15, 16, 17, 32, 33, 300})
    for (size_t len : {0, 1, 15, 16, 17, 31, 32, 40, 300})
      for (Byte last : {Byte('z'), Byte(0x9E), Byte(0x98)}) {
        TBytes buf(static_cast<size_t>(size) + 1, 0);
        for (size_t i = 0; i < len && i < buf.size(); ++i) buf[i] = i + 1 == len ? last : Byte('a' + i % 26);
        buf.back() = 0;
        size_t n = std::min(len, static_cast<size_t>(size));
        SCOPED_TRACE(testing::Message() << "size " << size << ", length " << len << ", last " << int(last));
        EXPECT_EQ(NativeFormat::GetAnsi(buf.data(), size),
                  AnsiToString(std::string_view(reinterpret_cast<const char*>(buf.data()), n)));
      }
}

TEST(NativeFormat, VarBytesKeepTheirLengthFirst) {
  Byte buf[12] = {};
  NativeFormat::PutVarBytes(buf, 10, TBytes{1, 2, 3});
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(buf[2], 1);
  EXPECT_EQ(NativeFormat::GetVarBytes(buf, 10), (TBytes{1, 2, 3}));
  // Longer than the field: cut; a broken length is never trusted beyond the size.
  NativeFormat::PutVarBytes(buf, 10, TBytes(20, 7));
  EXPECT_EQ(NativeFormat::GetVarBytes(buf, 10).size(), 10u);
  buf[0] = 0xFF;
  buf[1] = 0xFF;
  EXPECT_EQ(NativeFormat::GetVarBytes(buf, 10).size(), 10u);
}

TEST(NativeFormat, VariantsLiveInTheBuffer) {
  // All-zero bytes are an empty variant.
  alignas(Variant) Byte buf[sizeof(Variant)] = {};
  EXPECT_TRUE(NativeFormat::GetVariant(buf).IsEmpty());
  NativeFormat::PutVariant(buf, Variant(String(u"žluťoučký")));
  EXPECT_EQ(NativeFormat::GetVariant(buf).AsString(), u"žluťoučký");
  NativeFormat::PutVariant(buf, Variant(42));
  EXPECT_EQ(NativeFormat::GetVariant(buf).AsInteger(), 42);
  NativeFormat::PutVariant(buf, Variant(String(u"again")));
  NativeFormat::ClearVariant(buf);
  EXPECT_TRUE(NativeFormat::GetVariant(buf).IsEmpty());
}

// Plain dates and times are those GetDateTime reads as they are; the rest may be rounded,
// normalised or refused by whoever reads them.
TEST(NativeFormat, PlainDateTimesAreWholeMillisecondsOfAValidDay) {
  struct Case {
    TFieldType Type;
    double Value;
    bool Plain;
  };
  constexpr double kDay = 86400000.0;
  const Case cases[] = {
      {ftDate, 1, true},          {ftDate, 0, false},           {ftDate, -5, false},
      {ftDate, 3652059, true},    {ftDate, 3652060, false},     {ftTime, 0, true},
      {ftTime, kDay - 1, true},   {ftTime, kDay, false},        {ftTime, -1, false},
      {ftDateTime, kDay, true},   {ftDateTime, kDay - 1, false}, {ftDateTime, 0, false},
      {ftDateTime, kDay + 0.5, false}, {ftDateTime, 3652060.0 * kDay - 1, true},
      {ftDateTime, 3652060.0 * kDay, false}, {ftInteger, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    alignas(8) Byte buf[8];
    if (c.Type == ftDateTime) std::memcpy(buf, &c.Value, 8);
    else {
      const auto v = static_cast<int32_t>(c.Value);
      std::memcpy(buf, &v, 4);
    }
    EXPECT_EQ(NativeFormat::IsPlainDateTime(buf, c.Type), c.Plain);
    if (c.Plain) {
      EXPECT_NO_THROW(NativeFormat::GetDateTime(buf, c.Type));
    }
  }
}
