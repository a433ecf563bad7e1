// Decoders of recorded method texts: a pattern matched against the text, whose groups the
// decoder then reads.
#pragma once

#include "runtime/uRegex.h"
#include "runtime/uZOZObjects.h"

struct IPmProfilerDataDecoder : IInterface {
  static constexpr TGUID IID = "{BDF0E30D-EEEA-4DEA-BA38-6D88BED01E3B}"_guid;
  virtual bool Match(const String& AValue) = 0;
};

class TPmCustomDataDecoder : public TImplements<TInterfacedObject, IPmProfilerDataDecoder> {
  PM_CLASS(TPmCustomDataDecoder, TImplements<TInterfacedObject, IPmProfilerDataDecoder>)
 public:
  ~TPmCustomDataDecoder() override;
  // Whether the pattern matches, searching from the start of the text; the groups of the last
  // match stay readable.
  bool Match(const String& AValue) override;

 protected:
  virtual void DoInitRegEx(TPmRegEx* ARegEx) {}
  // A group of the last match; empty for one that took no part.
  String Group(Integer AIndex) const;
  // A group as a number; -1 when it is none.
  Integer GroupNumber(Integer AIndex) const;

 private:
  TPmRegEx* fRegex = nullptr;
};

// "method?O|C<code><params>": a persistence action.
class TPmPADecoder : public TPmCustomDataDecoder {
  PM_CLASS(TPmPADecoder, TPmCustomDataDecoder)
 public:
  String GetMethodName() const { return Group(1); }
  bool IsObjectAction() const { return Group(2) == u"O"; }
  Integer GetActionCode() const { return GroupNumber(3); }
  String GetParams() const { return Group(4); }

 protected:
  void DoInitRegEx(TPmRegEx* ARegEx) override;
};

// A persistence action as the PA area records it, or any other method name.
class TPmSRVDecoder : public TPmCustomDataDecoder {
  PM_CLASS(TPmSRVDecoder, TPmCustomDataDecoder)
 public:
  String GetMethodName() const;
  bool IsObjectAction() const { return Group(2) == u"O"; }
  Integer GetActionCode() const { return GroupNumber(3); }

 protected:
  void DoInitRegEx(TPmRegEx* ARegEx) override;
};

// "class?method?kind?hexdata": a remote call.
class TPmTCPDecoder : public TPmCustomDataDecoder {
  PM_CLASS(TPmTCPDecoder, TPmCustomDataDecoder)
 public:
  String GetClassMethod() const { return Group(1) + u"." + Group(2); }
  Integer GetCallKind() const { return GroupNumber(3); }
  String GetCallKindName() const;
  String GetData() const { return Group(4); }

 protected:
  void DoInitRegEx(TPmRegEx* ARegEx) override;
};
