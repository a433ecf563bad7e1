/*
 * Checks how errors carry code, severity, help context and texts, and how foreign exceptions are
 * turned into them. Convert picks the code and message by the kind of source, keeps the source's
 * own text as the original message, and yields an object of the class it was called on.
 * ConvertCurrent does the same for the exception being handled.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/uError.h"

namespace {

TEST(PmError, CreateSetsCodeHelpContextAndSeverity) {
  PmError e(1750, u"msg", esSerious);
  EXPECT_EQ(e.ErrorCode(), 1750);
  EXPECT_EQ(e.HelpContext(), 1750);
  EXPECT_EQ(e.Severity(), esSerious);
  EXPECT_FALSE(e.Known());
  EXPECT_EQ(e.ExtendedText(), u"");
  e.SetErrorCode(5);
  EXPECT_EQ(e.HelpContext(), 1750);  // only the code changes

  PmError plain(u"only a message");
  EXPECT_EQ(plain.ErrorCode(), 0);
  EXPECT_EQ(plain.HelpContext(), 0);
  EXPECT_EQ(plain.Severity(), esInformational);
}

TEST(PmError, IsFatalOnlyForCodes12And21) {
  const struct {
    Integer code;
    bool fatal;
  } cases[] = {{12, true}, {21, true}, {11, false}, {13, false}, {20, false}, {22, false}, {0, false}, {-12, false}};
  for (auto c : cases) {
    // The code alone decides. The severity has no say, not even esFatal, and -12 is not taken for
    // 12.
    EXPECT_EQ(PmError(c.code, u"", esFatal).IsFatal(), c.fatal) << c.code;
    EXPECT_EQ(PmError(c.code, u"", esInformational).IsFatal(), c.fatal) << c.code;
  }
}

TEST(PmError, CreateFmtFallsBackToTheFormatText) {
  EXPECT_EQ(PmError::CreateFmt(1, u"Value %d of %s", esSerious, {3, u"x"}).Message(), u"Value 3 of x");
  // A text for %d, or a %d without an argument, must not raise a second error that hides the one
  // being built, so the raw format becomes the message.
  EXPECT_EQ(PmError::CreateFmt(1, u"Value %d", esSerious, {u"x"}).Message(), u"Value %d");
  EXPECT_EQ(PmError::CreateFmt(1, u"Value %d %d", esSerious, {1}).Message(), u"Value %d %d");
}

TEST(PmError, ConvertRules) {
  // Any other exception: code 0, fatal, "Nastala chyba (class): message".
  PmError other = PmError::Convert(EConvertError(u"bad number"));
  EXPECT_EQ(other.ErrorCode(), 0);
  EXPECT_EQ(other.Severity(), esFatal);
  EXPECT_EQ(other.Message(), u"Nastala chyba (EConvertError): bad number");
  EXPECT_EQ(other.OriginalMessage(), u"bad number");
  EXPECT_EQ(other.SourceClassName(), u"EConvertError");

  // OLE errors: help context as code, or code 10 with "Chyba OLE ".
  EOleError ole(u"com failed");
  // The help context is 0 here, so the fixed code 10 and the prefix are used. The exception with
  // 4711 below keeps its text unprefixed.
  PmError ole0 = PmError::Convert(ole);
  EXPECT_EQ(ole0.ErrorCode(), 10);
  EXPECT_EQ(ole0.Severity(), esFatal);
  EXPECT_EQ(ole0.Message(), u"Chyba OLE com failed");
  EOleException oleCtx(u"com failed", 4711);
  PmError ole1 = PmError::Convert(oleCtx);
  EXPECT_EQ(ole1.ErrorCode(), 4711);
  EXPECT_EQ(ole1.Message(), u"com failed");

  // A PmError keeps code, message, severity, Known and ExtendedText.
  PmError src(77, u"source", esSerious);
  src.SetKnown(true);
  src.SetExtendedText(u"record 5");
  PmError conv = PmError::Convert(src);
  EXPECT_EQ(conv.ErrorCode(), 77);
  EXPECT_EQ(conv.Message(), u"source");
  EXPECT_EQ(conv.Severity(), esSerious);
  EXPECT_TRUE(conv.Known());
  EXPECT_EQ(conv.ExtendedText(), u"record 5");
  EXPECT_EQ(conv.OriginalMessage(), u"");  // src was never converted
  // A second conversion hands on the original text of the first, not the already prefixed message.
  PmError twice = PmError::Convert(other);
  EXPECT_EQ(twice.OriginalMessage(), u"bad number");

  // The new message replaces the text of the source, which survives as the original message.
  PmError to = PmError::ConvertToFmt(EAbort(), 9, u"Step %s failed", esInformational, {u"three"});
  EXPECT_EQ(to.Message(), u"Step three failed");
  EXPECT_EQ(to.OriginalMessage(), u"Operation aborted");
}

TEST(PmError, HiddenErrorClasses) {
  PmHiddenError hidden = PmHiddenError::Convert(EAbort());
  EXPECT_EQ(hidden.ClassName(), u"PmHiddenError");
  PmError fromHidden = PmError::Convert(hidden);
  EXPECT_EQ(fromHidden.ClassName(), u"PmError");
  try {
    // Raise has to throw the object's real class. A plain throw from the base class would cut it
    // down to PmError, and the handler below would see that name.
    hidden.Raise();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ClassName(), u"PmHiddenError");
  }
  try {
    throw std::bad_alloc();
  } catch (...) {
    // Takes no argument, so it must be called while the exception is being handled. The standard
    // class is reported under the name EOutOfMemory.
    PmError e = PmError::ConvertCurrent();
    EXPECT_EQ(e.Message(), u"Nastala chyba (EOutOfMemory): Out of memory");
  }
}

}  // namespace
