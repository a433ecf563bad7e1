// Object IDs: 10-character texts over "0-9A-Z" that identify a business object in its class.
// Old scheme: a counter of 7 digits, least significant first, then the infix and the site.
// New scheme ("~" or "#" first): the mark, the infix, then the counter, most significant first.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Types.h"

PM_DECLARE_EXCEPTION(EOID, Exception, u"")

class CFxOID {
 public:
  CFxOID() = delete;
  static constexpr Integer Length() { return 10; }
  static String Null() { return u"0000000000"; }
  static String Full() { return u"__________"; }

  static bool IsValidLength(const String& AID) { return AID.size() == 10; }
  static bool IsZeroOrValidLength(const String& AID) { return AID.empty() || IsValidLength(AID); }
  static bool IsEmpty(const String& AID);
  static bool IsFull(const String& AID) { return AID == Full(); }
  static bool IsEmptyOrFull(const String& AID) { return IsEmpty(AID) || IsFull(AID); }
  static bool IsSystem(const String& AID);
  static String GetCorrectWhenEmpty(const String& AID) { return IsEmpty(AID) ? Null() : AID; }
  static Int64 ToInt(const String& AID);
  static String ToOID(Int64 AValue, const String& ASite);

  // The format: 10 characters of the alphabet (case-sensitive), after the mark of the new scheme.
  static bool IsValid(const String& AID);
  // The format, and the infix and site where the ID's scheme places them.
  static bool IsValid(const String& AID, const String& AOIDInfix, const String& ASite);

  // Eight characters drawn by the operating system's cryptographic generator, then the
  // site; never the null ID.
  static String CreateRandomOIDInSite(const String& ASite);
  // As above with APosfix in place of the last random characters. EOID when nothing random
  // is left and the fixed part makes the null ID.
  static String CreateRandomOIDInSite(const String& ASite, const String& APosfix);
  // In the site "01"; the context is not consulted.
  static String CreateRandomOID(const IPtr<IPmApplicationContext>& AAppContext);
  static String CreateRandomOID(const IPtr<IPmApplicationContext>& AAppContext, const String& APosfix);

  // Empty IDs first; old-scheme IDs by their counter, before every new-scheme ID.
  static Integer Compare(const String& AFirst, const String& ASecond);
  // Adds one unit of counter digit AOrder (1 the least significant). EOID for an order
  // outside the counter, a wrong length, or a full counter (no wrapping).
  static String Inc(const String& ACurrentOID, Integer AOrder, const String& AOIDInfix);
};
