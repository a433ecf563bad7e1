// The types that describe JSON Web Tokens in the contracts; no token logic.
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/Types.h"

enum TNALJWTAlgorithmId { HS256, HS384, HS512, RS256, RS384, RS512, ES256, ES256K, ES384, ES512 };

enum TNALJWTAPIPurpose { prpUnknown, prpAccess, prpRefresh };

// "", "at", "rt".
extern const Char* const NALJWTAPIPurposeText[3];

struct TNALVerification {
  bool fIsVerified = false;
  String fIssuer;
  String fLogin;
  TNALJWTAPIPurpose fPurpose = prpUnknown;
  TDateTime fIssuedAt = 0;
  String fError;
  TDateTime fExpiration = 0;

  static TNALVerification New();
  static TNALVerification New(bool AIsVerified, const String& AIssuer, const String& ALogin,
                              TNALJWTAPIPurpose APurpose, TDateTime AIssuedAt, TDateTime AExpiration);
  // Not verified; fError is the class name, a blank and the message.
  static TNALVerification New(const Exception& AException);
};
