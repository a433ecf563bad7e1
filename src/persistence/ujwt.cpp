/*
 * Builds verification results (blank, filled with token data, or from an exception) and holds the
 * purpose texts; it checks no token itself.
 */
#include "persistence/ujwt.h"

#include "sys/system/Format.h"

// Indexed by TNALJWTAPIPurpose, so the order must follow that enum: prpRefresh (2) gives "rt".
const Char* const NALJWTAPIPurposeText[3] = {u"", u"at", u"rt"};

TNALVerification TNALVerification::New() { return {}; }

TNALVerification TNALVerification::New(bool AIsVerified, const String& AIssuer, const String& ALogin,
                                       TNALJWTAPIPurpose APurpose, TDateTime AIssuedAt, TDateTime AExpiration) {
  TNALVerification v;
  v.fIsVerified = AIsVerified;
  v.fIssuer = AIssuer;
  v.fLogin = ALogin;
  v.fPurpose = APurpose;
  v.fIssuedAt = AIssuedAt;
  v.fExpiration = AExpiration;
  return v;
}

TNALVerification TNALVerification::New(const Exception& AException) {
  TNALVerification v;
  v.fError = Format(u"%0:s %1:s", {AException.ClassName(), AException.Message()});
  return v;
}
