// Per-field parameters of the roll (browse list) that fills a link field: named values, the
// field codes they depend on, and whether related or unrelated filters were added. A value
// record over counted holders: copies share them, Clone makes independent ones.
#pragma once

#include <functional>

#include "backend/Backend.Rc.h"
#include "backend/iObjectSpaces.h"
#include "runtime/iGenericsCollections.h"
#include "sys/system/Generics.h"

enum TPmBOFieldRollParamKind : uint8_t { pkRelated, pkUnrelated, pkNonFilter };

struct TPmBOFieldRollParams {
  using TParamsProc = std::function<void(TPmBOFieldRollParams&)>;
  using TKindFunc = std::function<TPmBOFieldRollParamKind()>;
  class TEC;

  IPtr<IRc<TPmParameters>> InternalParams;
  IPtr<IPmHashSet<Integer>> InternalDependsOn;
  IPtr<IRc<TPmBooleanParameter>> RelatedFilter;
  IPtr<IRc<TPmBooleanParameter>> ExistFilter;

  // Empty tree and code set, both flags False.
  static TPmBOFieldRollParams New();
  static TPmBOFieldRollParams New(TPmParameters* AInternalParams);
  // Independent copy of every holder.
  TPmBOFieldRollParams Clone() const;
  // The tree stays the caller's: the holder never frees it.
  void SetForeignInternalParams(TPmParameters* AInternalParams);
  void SetRelatedFilter();
  void SetExistFilter();
  static IPtr<IEqualityComparer<TPmBOFieldRollParams>> EqualityComparer();

  TPmParameters* Params() const { return InternalParams->Get(); }
  bool IsRelated() const { return RelatedFilter->Get()->GetAsBoolean(); }
  bool IsExist() const { return ExistFilter->Get()->GetAsBoolean(); }

  // By kind.
  void Add(const String& AParamName, const String& AValue, TPmBOFieldRollParamKind AKind);
  void Add(const String& AParamName, bool AValue, TPmDataType AParamType, TPmBOFieldRollParamKind AKind);
  void Add(const String& AParamName, TDateTime AValue, TPmBOFieldRollParamKind AKind);
  void Add(const String& AParamName, double AValue, TPmBOFieldRollParamKind AKind);
  void Add(const String& AParamName, Integer AValue, TPmDataType AParamType, TPmBOFieldRollParamKind AKind);
  void Add(const String& AParamName, TObject* AValue, TPmBOFieldRollParamKind AKind);
  void Add(const String& AParamName, const TGUID& AValue, TPmBOFieldRollParamKind AKind);
  TPmParameter* Add(TPmDataType ADataType, const String& AParamName, TPmBOFieldRollParamKind AKind);
  // By dependency codes: unrelated.
  void Add(const String& AParamName, const String& AValue, const std::vector<Integer>& ADependsOn);
  void Add(const String& AParamName, bool AValue, TPmDataType AParamType, const std::vector<Integer>& ADependsOn);
  void Add(const String& AParamName, TObject* AValue, const std::vector<Integer>& ADependsOn);
  void Add(const String& AParamName, TDateTime AValue, const std::vector<Integer>& ADependsOn);
  void Add(const String& AParamName, Integer AValue, const std::vector<Integer>& ADependsOn);
  void Add(const String& AParamName, double AValue, const std::vector<Integer>& ADependsOn);
  void Add(const String& AParamName, const TGUID& AValue, const std::vector<Integer>& ADependsOn);
  // By dependency on a moniker: related only when its bound object changed those fields.
  void Add(const String& AParamName, const String& AValue, const IPtr<IPmBusinessMoniker>& ADependOn,
           const std::vector<String>& AFields);
  void Add(const String& AParamName, bool AValue, const IPtr<IPmBusinessMoniker>& ADependOn,
           const std::vector<String>& AFields);
  void Add(const String& AParamName, Integer AValue, const IPtr<IPmBusinessMoniker>& ADependOn,
           const std::vector<String>& AFields);
  void Add(const String& AParamName, TObject* AValue, const IPtr<IPmBusinessMoniker>& ADependOn,
           const std::vector<String>& AFields);
  void Add(const String& AParamName, const String& AValue, const IPtr<IPmBusinessMoniker>& ADependOn,
           const std::vector<Integer>& AFields);
  // By procedure: the flags of the kind, then AParams adds the values itself.
  void Add(const TParamsProc& AParams, TPmBOFieldRollParamKind AKind);
  void Add(const TParamsProc& AParams, const std::vector<Integer>& ADependsOn);
  void Add(const TParamsProc& AParams, const TKindFunc& AFuncKind);
  void Add(const TParamsProc& AParams, const IPtr<IPmBusinessMoniker>& ADependOn, const std::vector<String>& AFields);
  void Add(const TParamsProc& AParams, const IPtr<IPmBusinessMoniker>& ADependOn, const std::vector<Integer>& AFields);

  // The kind of the moniker overloads.
  template <class TFields>
  static TPmBOFieldRollParamKind KindOf(const IPtr<IPmBusinessMoniker>& ADependOn, const TFields& AFields) {
    if (ADependOn && !ADependOn->GetIsNull() && ADependOn->GetBinded() &&
        ADependOn->GetBusinessObject()->IsFieldChange(AFields))
      return pkRelated;
    return pkUnrelated;
  }

 private:
  void SetFlags(TPmBOFieldRollParamKind AKind);
  void AddCodes(const std::vector<Integer>& ACodes);
};

// Equality and hash by content: the tree, the codes and the flag values.
class TPmBOFieldRollParams::TEC : public TImplements<TInterfacedObject, IEqualityComparer<TPmBOFieldRollParams>> {
  PM_CLASS_INLINE(TEC, u"TPmBOFieldRollParams.TEC", TImplements<TInterfacedObject, IEqualityComparer<TPmBOFieldRollParams>>)
 public:
  bool Equals(const TPmBOFieldRollParams& ALeft, const TPmBOFieldRollParams& ARight) override;
  Integer GetHashCode(const TPmBOFieldRollParams& AValue) override;
};

class PmBOFieldRollParams {
 public:
  PmBOFieldRollParams() = delete;
  static TPmBOFieldRollParams New() { return TPmBOFieldRollParams::New(); }
  static TPmBOFieldRollParams New(TPmParameters* AInternalParams) { return TPmBOFieldRollParams::New(AInternalParams); }
};
