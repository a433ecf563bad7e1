// The parent binding of an alias's JOIN fragment: which column of which other alias the
// joined table hangs on, read by a light token scan of the ON condition's operands.
#pragma once

#include "sys/system/Interfaces.h"

struct TPmSQLJoinBindingResult {
  String Alias;
  String FieldName;
  bool operator==(const TPmSQLJoinBindingResult&) const = default;
};

struct IPmSQLJoin : IInterface {
  static constexpr TGUID IID = "{FC7ED2F4-F931-4151-8165-1A89B58A9FA0}"_guid;
  // True when the scan ran to its end (also without a binding); false, with an empty
  // result, when it raised.
  virtual bool FindParentBinding(const String& fragment, TPmSQLJoinBindingResult& bindingResult) = 0;
};

class TPmSQLJoin : public TImplements<TInterfacedObject, IPmSQLJoin> {
  PM_CLASS(TPmSQLJoin, TImplements<TInterfacedObject, IPmSQLJoin>)
 public:
  bool FindParentBinding(const String& fragment, TPmSQLJoinBindingResult& bindingResult) override;

  // One comparison P0.P1 = P2.P3: the side that is not the joined alias J gives the field
  // and the alias; with neither side J the field is empty and the alias stays.
  static void PickParentSide(const String& joined, const String (&operands)[4], String& field, String& alias);
};
