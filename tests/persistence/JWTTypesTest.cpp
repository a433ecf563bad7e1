/*
 * Pins what each form of TNALVerification::New yields: from an exception, without arguments and
 * with full values. The first two are unverified, with purpose prpUnknown. The purpose texts and
 * the number of ES512 are fixed here too.
 */
#include <gtest/gtest.h>

#include "persistence/ujwt.h"

namespace {

TEST(JWTTypes, Constructors) {
  TNALVerification e = TNALVerification::New(EConvertError(u"x"));
  EXPECT_FALSE(e.fIsVerified);
  // The exception's class name and message are joined by one space.
  EXPECT_EQ(e.fError, u"EConvertError x");
  EXPECT_EQ(e.fPurpose, prpUnknown);
  EXPECT_EQ(e.fIssuedAt, 0);
  EXPECT_EQ(e.fExpiration, 0);
  EXPECT_TRUE(e.fIssuer.empty() && e.fLogin.empty());

  TNALVerification n = TNALVerification::New();
  EXPECT_FALSE(n.fIsVerified);
  EXPECT_EQ(n.fPurpose, prpUnknown);
  EXPECT_EQ(n.fIssuedAt, 0);
  EXPECT_TRUE(n.fError.empty());

  TNALVerification v = TNALVerification::New(true, u"iss", u"jan", prpRefresh, 45000.5, 45001.25);
  EXPECT_TRUE(v.fIsVerified);
  EXPECT_EQ(v.fIssuer, u"iss");
  EXPECT_EQ(v.fLogin, u"jan");
  EXPECT_EQ(v.fPurpose, prpRefresh);
  EXPECT_EQ(v.fIssuedAt, 45000.5);
  EXPECT_EQ(v.fExpiration, 45001.25);
  EXPECT_TRUE(v.fError.empty());
  EXPECT_EQ(String(NALJWTAPIPurposeText[prpAccess]), u"at");
  EXPECT_EQ(String(NALJWTAPIPurposeText[prpRefresh]), u"rt");
  EXPECT_EQ(static_cast<int>(ES512), 9);
}

}  // namespace
