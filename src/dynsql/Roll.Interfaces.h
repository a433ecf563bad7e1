// The contracts of browse lists (rolls) as the visual layer calls them, and the whisperer
// lists that carry a roll's type-ahead suggestions to the drop-down list. No roll lives in
// the module: the host's roll modules implement these.
#pragma once

#include <functional>
#include <vector>

#include "backend/iObjectSpaces.h"
#include "backend/iPellam.h"
#include "dynsql/Paging.Interfaces.h"
#include "dynsql/iWhispererActuallySearched.h"
#include "datasets/iRollFilters.h"
#include "runtime/uPmObjects.h"
#include "sys/system/VarRec.h"

class TDataSet;
class TObjectList;
class TInterfaceList;
class TStringList;
class TPmMonikerPackage;

// The enumerator values are bit positions in TWhispererTypes, so their order must stay:
// wtAutoComplete with wtFastSearch is 1 | 4 = 5. One byte has room for eight kinds.
enum TWhispererType : uint8_t { wtAutoComplete, wtLike, wtFastSearch };
using TWhispererTypes = uint8_t;  // bit (1 << TWhispererType)

// The contracts refer to each other in a circle: a roll is initialised with a callback that
// returns a roll cache, and the cache returns rolls. The names must therefore be known before the
// aliases and definitions that use them.
struct IPmRoll;
struct IPmRollCache;
struct IPmRollHiddenItems;
struct IPmRollServicePaging;
struct IPmWhispererItems;

using TPmGetRollCacheFunc = TMethodPtr<IPtr<IPmRollCache>()>;
using TPmOnGetRollEvent = TMethodPtr<IPtr<IPmRoll>()>;

// The roll of one business-object class under one security mask.
struct IPmRoll : IInterface {
  static constexpr TGUID IID = "{A7623400-6A82-11D3-905B-005004746B42}"_guid;
  virtual TPmRollCacheType GetCacheType() = 0;
  // Takes a callback instead of the cache itself, so the roll obtains the cache by calling it and
  // the caller need not have one at hand when Init runs.
  virtual void Init(Integer AMask, const TPmGetRollCacheFunc& AOnCacheObject) = 0;
  virtual void InitParams(TPmParameters* AParams) = 0;
  virtual String GetNullID() = 0;
  // Ask the roll whether an ID is its null ID instead of comparing with a literal, because the
  // null ID is supplied by the roll through GetNullID.
  virtual bool IsNullID(const String& AID) = 0;
  virtual String GetSQLNullID() = 0;
  virtual void ReLoad() = 0;
  // May raise EDataProtection: the caller then takes the value as valid and shows "*****".
  virtual bool DeprecatedValidate(TPmValidate AType, TPmParameters* AParams, TPmPrefillingMethod APrefilling) = 0;
  virtual bool CanReload() = 0;
  virtual String GetDescription() = 0;
  virtual TGUID SiteClassID() = 0;
  virtual bool HasSiteCaching() = 0;
  virtual IPtr<IPmSite> GetRollSite() = 0;
  virtual void SetRollSite(const IPtr<IPmSite>& ASite) = 0;
  // The method returns nothing, so its results come back through the two lists, which the caller
  // has to create beforehand.
  virtual void EditableFields(TStrings* ANames, TStrings* AValues) = 0;
  virtual void ComboBevelFields(TStrings* ANames, TStrings* AValues) = 0;
  virtual String GetDefaultTextKey() = 0;
  virtual Integer GetMask() = 0;
  virtual void GetFieldsDescriptions(TStrings* ANames, TStrings* ADescriptions, Integer AMode) = 0;
  virtual void GetFilterParametersDescriptions(TObjectList* AInfoList) = 0;
  virtual void SaveProperties() = 0;
  virtual TGUID GetBusinessObjectCLSID() = 0;
  virtual Integer AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) = 0;
  virtual void GetMonikers(TPmParameters* AParams, TInterfaceList* AMonikers) = 0;
  // Returns the monikers in a list of its own, where the overload above fills a list supplied by
  // the caller.
  virtual IPtr<IPmListOfMonikers> GetMonikers(TPmParameters* AParams) = 0;
  virtual void GetIDs(TPmParameters* AFilterData, TStrings* AList, bool AApostrophes) = 0;
  // The same question as the overload above, but the IDs come back in a reference-counted list
  // that the caller does not have to free by hand.
  virtual IPtr<IPmListString> GetIDs(TPmParameters* AFilterData, bool AApostrophes) = 0;
  // Selects by the value of one field and fills the caller's list; unlike the two forms above, it
  // has no switch for apostrophes.
  virtual void GetIDs(const String& AFieldName, const String& AFieldValue, TPmParameters* AParams,
                      TStringList* AIDs) = 0;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
  virtual TGUID GetDynSource() = 0;
  virtual String GetDeafultDescriptionFieldName() = 0;
  virtual bool LookUp(TPmParameters* AParams) = 0;
  // With a String as its sole result, this form cannot separate a missing record from an empty
  // field. Where that matters, use the overload with AResult, which reports success in its bool.
  virtual String LookUp(const String& AID, const String& AFieldName, TPmParameters* AParams) = 0;
  virtual bool LookUp(const String& AID, const String& AFieldName, String& AResult, TPmParameters* AParams) = 0;
  virtual bool LookUp(const String& AID, TPmParameters* AParams) = 0;
  virtual bool FindExact(TPmParameters* AParams) = 0;
  virtual String FindExact(const String& AFieldName, const String& AValue, TPmParameters* AParams) = 0;
  // Takes the number as a double, which saves the caller from turning it into text with a decimal
  // separator.
  virtual String FindExact(const String& AFieldName, double AValue, TPmParameters* AParams) = 0;
  // Can raise EDataProtection. RollFindPart, at the end of this header, catches it and answers
  // false; a direct caller has to deal with it itself.
  virtual bool FindPart(TPmParameters* AParams) = 0;
  virtual bool CorrectSelected(TPmParameters* AParams) = 0;
  virtual bool CorrectSelected(TPmParameters* AOIDs, TPmParameters* AParams) = 0;
  virtual bool Prefill(TPmParameters* AParams, TPmPrefillingMethod APrefilling) = 0;
  virtual void AddMonikerIfNotExists(const String& AReqOID) = 0;
  virtual IPtr<IPmRollHiddenItems> PopulateHidden() = 0;
  // Never null when HasWhisperer is true; the list stands on its first item.
  virtual IPtr<IPmWhispererItems> GetWhispererItems(const String& AValue, bool AOnlyFirstItem,
                                                    const IPtr<IPmBusinessObject>& ADataObject) = 0;
  virtual Integer GetWhispererMinWidth() = 0;
  virtual Integer GetDefaultWhispererMinWidth() = 0;
  virtual bool HasWhisperer() = 0;
  virtual bool HasOnlyAutoCompleteDataSource() = 0;
  virtual void ConfigWhisperer(const String& ATextFieldToWhispererSource, TPmParameters* AFilterData) = 0;
  virtual void AddMissingToPackage(const IPtr<IPmCompanyCache>& ACompanyCache, const TGUID& ACOMCLSID,
                                   TStringList* fFSFilterIDs, TStringList* fAddedToPackage, Integer RollMask) = 0;
  // Cookie is passed by reference so that the roll can write it. Keep it together with the data
  // set, because ReleaseDataSet wants both back.
  virtual TDataSet* RequestDataSet(Integer& Cookie) = 0;
  // The counterpart of RequestDataSet: hand the data set back here with its cookie instead of
  // deleting it.
  virtual void ReleaseDataSet(Integer Cookie, TDataSet* ADataSet) = 0;
  virtual TStrings* GetDefaultKeys() = 0;
  virtual void SetDefaultKeys(TStrings* Value) = 0;
  virtual void SetDefaultKeysDefinition() = 0;
  virtual String GetDefaultKey() = 0;
  virtual void SetDefaultKey(const String& Value) = 0;
  virtual Integer GetDefaultSecurityMask(const IPtr<IPmObjectSpace>& AObjectSpace) = 0;
  virtual IPtr<IPmRollServicePaging> GetPaging() = 0;
  virtual void SetNewTimeStamp() = 0;
  // The stamp is a GUID, so two stamps can be compared for equality but do not show which one is
  // newer. To notice a change, keep the last stamp and compare it with the current one.
  virtual TGUID GetTimeStamp() = 0;
  // A bit set, so test one method with a mask: for wtLike that is the result & (1 << wtLike),
  // which is 2 when set.
  virtual TWhispererTypes AutoEnabledWhispererMethodOnUpdate() = 0;
};

// A roll is addressed by its class and its mask together, so one class under two masks means two
// different requests.
struct IPmRollCache : IInterface {
  static constexpr TGUID IID = "{CBCF21A2-E77E-11D1-9911-00E0ED0111A9}"_guid;
  virtual IPtr<IPmRoll> GetRoll(const TGUID& AClassID, Integer AMask) = 0;
  virtual IPtr<IPmRoll> GetNewRoll(const TGUID& AClassID, Integer AMask) = 0;
  // Needs the same mask the roll was requested with, since the class alone does not name one roll.
  virtual void DropRoll(const TGUID& AClassId, Integer AMask) = 0;
  // Takes no mask, unlike the other methods here: the stamp is addressed by class.
  virtual void SetNewTimeStamp(const TGUID& AClassId) = 0;
};

struct IPmRollKeeper : IInterface {
  static constexpr TGUID IID = "{42D3604F-B123-4B36-88CE-C8C46D4345D9}"_guid;
  virtual IPtr<IPmRoll> GetRoll() = 0;
};

// For objects that are given a finished roll; IPmOnGetRollEventInjection instead gives them a
// callback.
struct IPmRollInjection : IInterface {
  static constexpr TGUID IID = "{C56D0C60-75F4-4F4A-97E5-A979FD4A3260}"_guid;
  virtual void SetRoll(const IPtr<IPmRoll>& ARoll) = 0;
};

// Hands over a way to get the roll rather than the roll, so the receiver can put off fetching it
// until it is needed.
struct IPmOnGetRollEventInjection : IInterface {
  static constexpr TGUID IID = "{ACD4D269-B491-4998-AA94-94EF16BBE479}"_guid;
  virtual void SetOnGetRollEvent(const TPmOnGetRollEvent& AValue) = 0;
};

// One record a roll keeps out of sight: a row of field texts.
struct IPmRollHiddenItem : IInterface {
  static constexpr TGUID IID = "{91C09515-6362-4079-8F0F-12C816CBC64D}"_guid;
  // Fields are addressed by number; the names belong to the collection, see
  // IPmRollHiddenItems::AddFieldName.
  virtual String GetFieldData(Integer AIndex) = 0;
  virtual Integer Count() = 0;
  virtual IPtr<Generics::IEnumerator<String>> GetEnumerator() = 0;
  virtual void Add(const String& AValue) = 0;
  // A raw pointer, in contrast to the enumerator above, so the caller gains no reference by
  // holding it.
  virtual TPmParameters* AsParams() = 0;
};

// The field names are added once for the whole collection while each record carries bare texts.
// Position is thus what links a text to its field, and a record's texts must be added in the order
// of the names.
struct IPmRollHiddenItems : IInterface {
  static constexpr TGUID IID = "{A6D1931F-5DF5-4BB3-8BAE-A19119354864}"_guid;
  virtual IPtr<IPmRollHiddenItem> GetRecord(Integer AIndex) = 0;
  virtual Integer Count() = 0;
  virtual IPtr<Generics::IEnumerator<IPtr<IPmRollHiddenItem>>> GetEnumerator() = 0;
  virtual void Add(const IPtr<IPmRollHiddenItem>& AValue) = 0;
  virtual void AddFieldName(const String& AName) = 0;
  virtual String GetID(Integer AIndex) = 0;
  virtual Integer IDIndex() = 0;
};

// Makes the two kinds of paging. Their result types are unrelated, so the caller decides by the
// method it calls whether it will read pages or obtain a persist action.
struct IPmRollServicePaging : IInterface {
  static constexpr TGUID IID = "{DC58ECFF-9DFC-45B5-9531-C7956B3556D9}"_guid;
  virtual IPtr<IPmRollPaging> New() = 0;
  virtual IPtr<IPmPsaPaging> NewPsa() = 0;
};

// --- Whisperers ---

struct IPmWhispererItem : IInterface {
  static constexpr TGUID IID = "{BD57A054-EAF0-4517-AF92-AA5C0DE0050D}"_guid;
  // Names the item within its list, while GetID names the object suggested. FindItem expects this
  // one.
  virtual String GetIdentification() = 0;
  virtual String GetID() = 0;
  virtual String GetCaption() = 0;
  virtual String GetSecondaryRow() = 0;
  // Ask this before using GetSecondaryRow; a one-row item answers false here and gives an empty
  // text there.
  virtual bool GetHasSecondaryRow() = 0;
  virtual String GetHaderCaption() = 0;
  virtual bool GetIsError() = 0;
  virtual String GetClassIdentification() = 0;
};

// The walk is First, then GetItem and Next while Eof is false. Next returns false when there is no
// further item, and the cursor then stays on the last one.
struct IPmWhispererItems : IInterface {
  static constexpr TGUID IID = "{483A439B-55A3-4F60-81F9-BA84B3051687}"_guid;
  virtual void First() = 0;
  virtual bool Next() = 0;
  virtual bool Eof() = 0;
  virtual IPtr<IPmWhispererItem> GetItem() = 0;
  virtual IPtr<IPmWhispererItem> FindItem(const String& AItemID) = 0;
  virtual void Add(const IPtr<IPmWhispererItem>& AItem) = 0;
};

// One suggestion; only its descendants are made. Items never change once made.
class TPmWhispererItem : public TImplements<TPmInterfacedObject, IPmWhispererItem> {
  PM_CLASS(TPmWhispererItem, TImplements<TPmInterfacedObject, IPmWhispererItem>)
 public:
  // The null object ID of error items.
  static constexpr const char16_t* ErrorID = u"0000000000";

  TPmWhispererItem(const String& AID, const String& AHaderCaption);
  // An error item: ID "0000000000".
  struct TError {};
  // The empty TError tag selects this constructor, so an error item cannot arise from an ordinary
  // ID and caption by accident.
  TPmWhispererItem(TError, const String& AHaderCaption);

  // Returns a reference that lives no longer than the item; GetID gives the caller its own String.
  const String& ID() const { return fID; }
  const String& HaderCaption() const { return fHaderCaption; }
  bool IsError() const { return fIsError; }

  String GetIdentification() override { return fIdentification; }
  String GetID() override { return fID; }
  String GetHaderCaption() override { return fHaderCaption; }
  bool GetIsError() override { return fIsError; }

 protected:
  String fIdentification;  // a new packed GUID: the item's key in lists
  String fID;
  String fHaderCaption;
  // Recognise an error by this flag and not by the ID, since the ordinary constructor accepts
  // whatever ID it is given.
  bool fIsError = false;
};

// A one-row suggestion.
class TPmWhispererItemAutoComplete : public TPmWhispererItem {
  PM_CLASS(TPmWhispererItemAutoComplete, TPmWhispererItem)
 public:
  TPmWhispererItemAutoComplete(const String& AID, const String& ACaption, const String& AHaderCaption);
  // An error item that shows its caption.
  TPmWhispererItemAutoComplete(TError, const String& ACaption, const String& AHaderCaption);

  String GetCaption() override { return fCaption; }
  String GetSecondaryRow() override { return {}; }
  bool GetHasSecondaryRow() override { return false; }
  // A fixed text, not taken from the actual type: a descendant that must be told apart has to
  // override it.
  String GetClassIdentification() override { return u"TPmWhispererItemAutoComplete"; }

 protected:
  String fCaption;
};

// A roll's list of suggestions with its cursor; it stands on its first item when filled.
class TPmWhispererItems : public TImplements<TPmInterfacedObject, IPmWhispererActuallySearched, IPmWhispererItems> {
  PM_CLASS(TPmWhispererItems, TImplements<TPmInterfacedObject, IPmWhispererActuallySearched, IPmWhispererItems>)
 public:
  // A new list has Eof false although it is empty, because the flag is worked out by First and
  // Next. Call First before testing Eof on a list that may have no items.
  TPmWhispererItems() = default;

  void First() override;
  bool Next() override;
  bool Eof() override { return fEof; }
  // Null for an empty list.
  IPtr<IPmWhispererItem> GetItem() override;
  // By identification, exactly; the cursor stays.
  IPtr<IPmWhispererItem> FindItem(const String& AItemID) override;
  // Appends without touching the cursor or Eof. Items added after a walk has ended are reached by
  // calling First again.
  void Add(const IPtr<IPmWhispererItem>& AItem) override { fItems.push_back(AItem); }

  String GetActuallySearched() override { return fActuallySearched; }
  bool GetUseActuallySearched() override { return fUseActuallySearched; }
  // Stores the text alone; SetUseActuallySearched must be called as well if the text is to be
  // used.
  void SetActuallySearched(const String& Value) override { fActuallySearched = Value; }
  void SetUseActuallySearched(bool Value) override { fUseActuallySearched = Value; }

 protected:
  std::vector<IPtr<IPmWhispererItem>> fItems;
  // Zero-based. It stays at 0 in an empty list and otherwise does not go beyond the last index.
  Integer fActualItem = 0;
  // True once Next has failed or First has found no items; standing on the last item is not yet
  // the end.
  bool fEof = false;
  String fActuallySearched;
  bool fUseActuallySearched = false;
};

// The find-part question to a roll between the asker's validation hooks: ABefore without a
// result, AAfter with it. A refusal by data protection reads as nothing found.
using TPmRollValidateHook = std::function<void(bool AResult, TPmParameters* AParams, TPmValidate AType)>;
// Both hooks must hold a callable, because calling an empty std::function throws. They receive the
// same AParams as the search, so what ABefore changes there is what FindPart sees.
bool RollFindPart(IPmRoll& ARoll, TPmParameters* AParams, const TPmRollValidateHook& ABefore,
                  const TPmRollValidateHook& AAfter);
