// A compiled Perl-compatible expression over UTF-16 texts, with its last match.
// Positions are 1-based; a capture that took no part has an empty text.
#pragma once

#include <bitset>
#include <vector>

#include "sys/system/Pcre16.h"
#include "sys/system/Types.h"

// Compile and search flags, as the library numbers them.
enum : uint32_t {
  reIgnoreCase = 0x1,
  reMultiLine = 0x2,
  reDotAll = 0x4,
  reExtended = 0x8,
  reAnchored = 0x10,
  reUnGreedy = 0x200,
  reNotEmpty = 0x400,  // a search flag: an empty match is not accepted
  reUTF16 = 0x800,
  reNoAutoCapture = 0x1000,
  reNewLineAny = 0x400000,
  reUCP = 0x20000000,
};

class TWideRegEx : public TObject {
  PM_CLASS(TWideRegEx, TObject)
 public:
  ~TWideRegEx() override;

  uint32_t Options() const { return fOptions; }
  void SetOptions(uint32_t options) { fOptions = options; }
  // Compiles (and studies) the pattern; EPCREError with the library's message when it
  // rejects it or is not loaded. The capture count becomes the number of groups.
  void Compile(const String& pattern, bool study);
  bool Compiled() const { return fCode != nullptr; }
  // Searches subject from a 1-based position. On success the capture count is the
  // number of slots filled (one more than the highest group that took part); a failed
  // search leaves it. EPCREError for a failure of the library.
  // The subject is searched where it is, not copied: the captures read it, so it must
  // stay alive and unchanged while they are read. The text before firstChar (1-based, at
  // most start) is not looked at, as though the subject began there; positions stay
  // those of the whole subject.
  bool Match(const String& subject, Integer start, Integer firstChar = 1);
  // How far back of a position the compiled pattern may look, in characters (its
  // longest lookbehind; \b and \A count one); -1 when the library cannot tell.
  Integer MaxLookBehind() const;

  Integer CaptureCount() const { return fCaptureCount; }
  void ResetCaptures() { fCaptureCount = 0; }
  // Capture index (0 = the whole match); EArgumentOutOfRangeException outside the count.
  String Capture(Integer index) const;
  Integer CaptureFirst(Integer index) const;  // 1-based start, 0 when it took no part
  Integer CaptureLast(Integer index) const;   // 1-based last character (first - 1 when empty)
  // The number of a named group, -1 when the pattern has none of that name.
  Integer NamedGroup(const String& name) const;
  // The code units below 128 that can begin a match, from a pattern compiled unanchored and
  // studied; false when the library cannot tell (any may begin one). Code units from 128 on
  // are not described.
  bool FirstCodeUnits(std::bitset<128>& units) const;

 private:
  void Free();
  void CheckIndex(Integer index) const;
  void* fCode = nullptr;
  void* fExtra = nullptr;
  uint32_t fOptions = 0;
  Integer fGroups = 0;
  Integer fCaptureCount = 0;
  const String* fSubject = nullptr;
  std::vector<int> fOffsets;
  std::vector<int> fScratch;  // the offsets of a search under way
};
