/*
 * Creates, checks, orders and increments object identifiers written in digits and capital letters.
 * A leading ~ or # marks the new scheme, whose counter grows from the right end; without the mark
 * the counter stands at the front, lowest digit first, and the site closes the identifier.
 * Validation, comparison and increment each branch on that mark, so a change to the layout touches
 * all three.
 */
#include "businessobjects/uOID.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "runtime/uCoreFunc.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EOID)

namespace {

const String kAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool InAlphabet(Char c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }
bool IsNewScheme(const String& id) { return !id.empty() && (id[0] == u'~' || id[0] == u'#'); }

// Characters of the alphabet from the system's cryptographic generator; bytes of 252 and
// above are drawn again, so that every character is equally likely.
String SecureRandomChars(Integer count) {
  String r;
  uint8_t buffer[32];
  // Rejected bytes and short reads leave r unfilled, so the loop draws again until count is
  // reached; a count of 0 makes no system call.
  while (static_cast<Integer>(r.size()) < count) {
    ssize_t n = ::getrandom(buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(errno);
    }
    // 252 is 7 times 36; bytes 252 to 255 would give the characters 0 to 3 an eighth chance.
    for (ssize_t i = 0; i < n && static_cast<Integer>(r.size()) < count; ++i)
      if (buffer[i] < 252) r.push_back(kAlphabet[buffer[i] % 36]);
  }
  return r;
}

const String kMaxReached = u"Byla dosažena maximální velikost OID.";

[[noreturn]] void RaiseExhausted(const String& secondLine, const String& firstLine = kMaxReached) {
  throw EOID(firstLine + u"\r\n" + secondLine);
}

// Adds one at 0-based position pos of id, carrying by step (+1 rightwards, -1 leftwards)
// while last is not passed; false when the carry passes last.
bool AddOne(String& id, Integer pos, Integer step, Integer last) {
  for (; step > 0 ? pos <= last : pos >= last; pos += step) {
    Char& c = id[static_cast<size_t>(pos)];
    if (c != u'Z') {
      // Z is excluded above, so k + 1 stays inside the alphabet: 9 becomes A. With step +1, ZA
      // turns into 0B.
      size_t k = kAlphabet.find(c);
      c = k == String::npos ? u'0' : kAlphabet[k + 1];
      return true;
    }
    c = u'0';
  }
  return false;
}

}  // namespace

bool CFxOID::IsEmpty(const String& AID) { return uCoreFunc::IsEmptyOID(AID); }
bool CFxOID::IsSystem(const String& AID) { return uCoreFunc::IsSystemOID(AID); }
Int64 CFxOID::ToInt(const String& AID) { return uCoreFunc::OIDToInt(AID); }
String CFxOID::ToOID(Int64 AValue, const String& ASite) { return uCoreFunc::IntToOID(AValue, ASite); }

bool CFxOID::IsValid(const String& AID) {
  if (!IsValidLength(AID)) return false;
  return std::all_of(AID.begin() + (IsNewScheme(AID) ? 1 : 0), AID.end(), InAlphabet);
}

bool CFxOID::IsValid(const String& AID, const String& AOIDInfix, const String& ASite) {
  if (!IsValid(AID)) return false;
  // Copy counts from 1, so position 2 is the first character after the mark. In the new scheme the
  // doubled mark is expected as the site.
  if (AID[0] == u'~') return Copy(AID, 2, ::Length(AOIDInfix)) == AOIDInfix && ASite == u"~~";
  if (AID[0] == u'#') return Copy(AID, 2, ::Length(AOIDInfix)) == AOIDInfix && ASite == u"##";
  return EndsStr(AOIDInfix + ASite, AID);
}

String CFxOID::CreateRandomOIDInSite(const String& ASite) { return CreateRandomOIDInSite(ASite, String()); }

String CFxOID::CreateRandomOIDInSite(const String& ASite, const String& APosfix) {
  // The suffix takes the place of random characters: ABC leaves five, and a suffix of eight or
  // more leaves none.
  const Integer randomCount = std::max<Integer>(0, 8 - ::Length(APosfix));
  // Without random characters the result never changes: the null ID would loop forever.
  if (randomCount == 0 && APosfix + ASite == Null()) throw EOID(u"The object ID cannot differ from the null ID");
  while (true) {
    String id = SecureRandomChars(randomCount) + APosfix + ASite;
    if (id != Null()) return id;
  }
}

String CFxOID::CreateRandomOID(const IPtr<IPmApplicationContext>&) { return CreateRandomOIDInSite(u"01"); }

String CFxOID::CreateRandomOID(const IPtr<IPmApplicationContext>&, const String& APosfix) {
  return CreateRandomOIDInSite(u"01", APosfix);
}

Integer CFxOID::Compare(const String& AFirst, const String& ASecond) {
  if (AFirst == ASecond) return 0;
  if (IsEmpty(ASecond)) return 1;
  if (IsEmpty(AFirst)) return -1;
  const bool firstNew = IsNewScheme(AFirst), secondNew = IsNewScheme(ASecond);
  if (firstNew != secondNew) return firstNew ? 1 : -1;
  if (firstNew) return CompareStr(AFirst, ASecond);
  // The lowest digit comes first in the old scheme, so reversed texts compare by value: Z000000101
  // precedes 0100000101, as 101000000Z sorts below 1010000010. The site, reversed too, weighs
  // first.
  return CompareStr(String(AFirst.rbegin(), AFirst.rend()), String(ASecond.rbegin(), ASecond.rend()));
}

String CFxOID::Inc(const String& ACurrentOID, Integer AOrder, const String& AOIDInfix) {
  if (AOrder < 1) throw EOID(Format(u"Out of range (Order %d)", {AOrder}));
  if (!IsValidLength(ACurrentOID)) throw EOID(Format(u"Wrong length (Length %d)", {::Length(ACurrentOID)}));
  String id = ACurrentOID;
  if (!IsNewScheme(id)) {
    // Counter at positions 1 to 7, least significant first.
    if (AOrder > 7) throw EOID(Format(u"Out of range (Order %d)", {AOrder}));
    // Order 3 starts at index 2 and so adds 36 squared; a carry past index 6 would run into the
    // characters after the counter.
    if (!AddOne(id, AOrder - 1, +1, 6))
      RaiseExhausted(
          u"Zapněte používání nového schématu pro generování identifikátorů v nastavení spojení v aplikaci Tervalo.");
    return id;
  }
  // Counter from position 2 + length(infix) to 10, most significant first.
  const Int64 first = 11 - Int64(AOrder), last = 2 + Int64(::Length(AOIDInfix));
  // With a two-character infix last is 4, so order 7 is the highest allowed: 11 - 7 = 4, while
  // order 8 gives 3 and would alter the infix.
  if (first < last) throw EOID(Format(u"Out of range (Order %d)", {AOrder}));
  if (!AddOne(id, static_cast<Integer>(first - 1), -1, static_cast<Integer>(last - 1))) {
    // Without an infix the whole counter is used up; with one, only the range under it.
    if (AOIDInfix.empty()) RaiseExhausted(u"Kontaktujte výrobce systému.");
    RaiseExhausted(
        u"Použíjte nový rozsah pomocí změny OID infix pro generování ID v nastavení spojení v aplikaci Tervalo.",
        u"Byla dosažena maximální velikost OID v daném rozsahu.");
  }
  return id;
}
