/*
 * Turns 16-byte GUIDs into 26-character packed texts and back, makes new random ones and tests
 * both forms. Pack and Unpack do the bit work; Compare, IsNull and IsFull unpack a packed argument
 * first and then compare bytes, not text. Nothing is kept between calls: the only static data are
 * the two constants, which are fixed at compile time.
 */
#include "runtime/iZOZGuids.h"

#include <cerrno>
#include <cstring>

#include "sys/os/Random.h"
#include "sys/system/Exceptions.h"


constexpr TGUID ZOZGuid::NullGuid = "{00000000-0000-0000-0000-000000000000}"_guid;
constexpr TGUID ZOZGuid::FullGuid = "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"_guid;

// Reads the 16 bytes, in memory order, as one bit string. Five bits never span more than two
// bytes, and the 17th, zero byte completes the last window (bits 125 to 129). FullGuid gives 25
// times "Z" and then "W": three one-bits and two zero-bits make 28, and 59 + 28 is "W".
String ZOZGuid::Pack(const TGUID& guid) {
  uint8_t bytes[17] = {};
  std::memcpy(bytes, &guid, 16);
  String r(26, u'0');
  for (int i = 0; i < 26; ++i) {
    int bit = i * 5;
    unsigned v = (static_cast<unsigned>(bytes[bit / 8]) << 8 | bytes[bit / 8 + 1]) >> (11 - bit % 8) & 31;
    r[static_cast<size_t>(i)] = static_cast<Char>(v < 6 ? 48 + v : 59 + v);
  }
  return r;
}

TGUID ZOZGuid::Unpack(const String& packedGuid) {
  if (packedGuid.size() != 26) return NullGuid;
  uint8_t bytes[17] = {};
  for (int i = 0; i < 26; ++i) {
    unsigned c = packedGuid[static_cast<size_t>(i)];
    // The mask keeps the value within five bits for whatever character comes in, so it cannot
    // spill into its neighbours' bits.
    unsigned v = (c < 65 ? c - 48 : c - 59) & 31;
    int bit = i * 5;
    unsigned shifted = v << (11 - bit % 8);
    bytes[bit / 8] |= static_cast<uint8_t>(shifted >> 8);
    // For the last character this is the spare 17th byte; it takes the two surplus bits, which the
    // copy below leaves out.
    bytes[bit / 8 + 1] |= static_cast<uint8_t>(shifted);
  }
  TGUID g;
  std::memcpy(&g, bytes, 16);
  return g;
}

TGUID ZOZGuid::UnpackEx(const String& guidStr) {
  if (!guidStr.empty() && guidStr[0] == u'{') return ToGuid(guidStr);
  return Unpack(guidStr);
}

TGUID ZOZGuid::CreateNew() {
  TGUID g;
  if (!os::RandomBytes(&g, sizeof g)) RaiseLastOSError(errno);
  // A version-4 GUID, as the system's generator makes them.
  g.D3 = static_cast<uint16_t>((g.D3 & 0x0FFF) | 0x4000);
  // Sets the top two bits to 10, the standard variant: 0xFF becomes 0xBF.
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);
  return g;
}

String ZOZGuid::CreateNewPacked() { return Pack(CreateNew()); }

bool ZOZGuid::Compare(const TGUID& a, const TGUID& b) { return std::memcmp(&a, &b, sizeof(TGUID)) == 0; }
bool ZOZGuid::Compare(const TGUID& a, const String& packed) { return Compare(a, Unpack(packed)); }
bool ZOZGuid::IsNull(const TGUID& guid) { return Compare(guid, NullGuid); }
// A text of the wrong length unpacks to NullGuid and so counts as null.
bool ZOZGuid::IsNull(const String& packedGuid) { return IsNull(Unpack(packedGuid)); }
bool ZOZGuid::IsFull(const TGUID& guid) { return Compare(guid, FullGuid); }
bool ZOZGuid::IsFull(const String& packedGuid) { return IsFull(Unpack(packedGuid)); }
bool ZOZGuid::IsNullOrFull(const TGUID& guid) { return IsNull(guid) || IsFull(guid); }

bool ZOZGuid::IsValidGUID(const String& guid) {
  // The length is tested first because the fixed indexes up to 37 rely on it.
  if (guid.size() != 38 || guid[0] != u'{' || guid[37] != u'}') return false;
  if (guid[9] != u'-' || guid[14] != u'-' || guid[19] != u'-' || guid[24] != u'-') return false;
  for (size_t i = 1; i < 37; ++i) {
    Char c = guid[i];
    bool ok = c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    if (!ok) return false;
  }
  return true;
}

bool ZOZGuid::IsValidPackedGUID(const String& packedGuid) {
  if (packedGuid.size() != 26) return false;
  for (Char c : packedGuid)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) return false;
  return true;
}

String ZOZGuid::NullPacked() { return Pack(NullGuid); }
String ZOZGuid::FullPacked() { return Pack(FullGuid); }
String ZOZGuid::ToString(const TGUID& guid) { return guid.ToString(); }
TGUID ZOZGuid::ToGuid(const String& guid) { return TGUID::FromString(guid); }
