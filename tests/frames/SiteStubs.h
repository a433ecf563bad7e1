// Stand-ins for the host's rolls and sites: every operation answers a default; the tests
// override what they watch.
#pragma once

#include "backend/iPellam.h"
#include "dynsql/Roll.Interfaces.h"

// Supplies do-nothing implementations of two host interfaces, so a test can derive from one and
// override just the operations it watches. The primary template is declared without a body, so
// naming an interface that has no specialisation below stops at compile time. Nothing is stored:
// setters drop their argument, getters answer a value-initialised result, and no call affects a
// later one. A returned {} means false, 0, an empty string, a zero GUID or a null pointer,
// depending on the return type.
template <class I>
struct TSiteStub;

// Each member is marked override, so a changed signature in the interface breaks the build here
// instead of leaving a stub that is silently never called. A derived test that overrides one
// overload of LookUp, FindExact, GetIDs or GetMonikers hides its siblings when called through the
// derived type; calls through IPmRoll still reach them all.
template <>
struct TSiteStub<IPmRoll> : IPmRoll {
  TPmRollCacheType GetCacheType() override { return {}; }
  // The callback is neither kept nor called, so a test that relies on it must override this.
  void Init(Integer AMask, const TPmGetRollCacheFunc& AOnCacheObject) override {}
  void InitParams(TPmParameters* AParams) override {}
  String GetNullID() override { return {}; }
  // Answers false for every ID, even the empty one that GetNullID returns: IsNullID(GetNullID())
  // is false. A test of null handling has to override the two together.
  bool IsNullID(const String& AID) override { return {}; }
  String GetSQLNullID() override { return {}; }
  void ReLoad() override {}
  bool DeprecatedValidate(TPmValidate AType, TPmParameters* AParams, TPmPrefillingMethod APrefilling) override { return {}; }
  bool CanReload() override { return {}; }
  String GetDescription() override { return {}; }
  TGUID SiteClassID() override { return {}; }
  bool HasSiteCaching() override { return {}; }
  // Stays null even after SetRollSite, which discards the site it is given.
  IPtr<IPmSite> GetRollSite() override { return {}; }
  void SetRollSite(const IPtr<IPmSite>& ASite) override {}
  void EditableFields(TStrings* ANames, TStrings* AValues) override {}
  void ComboBevelFields(TStrings* ANames, TStrings* AValues) override {}
  String GetDefaultTextKey() override { return {}; }
  Integer GetMask() override { return {}; }
  void GetFieldsDescriptions(TStrings* ANames, TStrings* ADescriptions, Integer AMode) override {}
  void GetFilterParametersDescriptions(TObjectList* AInfoList) override {}
  void SaveProperties() override {}
  TGUID GetBusinessObjectCLSID() override { return {}; }
  Integer AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) override { return {}; }
  void GetMonikers(TPmParameters* AParams, TInterfaceList* AMonikers) override {}
  // Gives a null interface, not an empty list, and so does the GetIDs overload that returns one.
  // Code under test that walks the result needs an override.
  IPtr<IPmListOfMonikers> GetMonikers(TPmParameters* AParams) override { return {}; }
  void GetIDs(TPmParameters* AFilterData, TStrings* AList, bool AApostrophes) override {}
  IPtr<IPmListString> GetIDs(TPmParameters* AFilterData, bool AApostrophes) override { return {}; }
  void GetIDs(const String& AFieldName, const String& AFieldValue, TPmParameters* AParams, TStringList* AIDs) override {}
  IPtr<IPmObjectSpace> GetObjectSpace() override { return {}; }
  TGUID GetDynSource() override { return {}; }
  String GetDeafultDescriptionFieldName() override { return {}; }
  bool LookUp(TPmParameters* AParams) override { return {}; }
  String LookUp(const String& AID, const String& AFieldName, TPmParameters* AParams) override { return {}; }
  // Reports a miss and leaves AResult as the caller set it, so a value from before the call
  // survives.
  bool LookUp(const String& AID, const String& AFieldName, String& AResult, TPmParameters* AParams) override { return {}; }
  bool LookUp(const String& AID, TPmParameters* AParams) override { return {}; }
  bool FindExact(TPmParameters* AParams) override { return {}; }
  String FindExact(const String& AFieldName, const String& AValue, TPmParameters* AParams) override { return {}; }
  String FindExact(const String& AFieldName, double AValue, TPmParameters* AParams) override { return {}; }
  bool FindPart(TPmParameters* AParams) override { return {}; }
  bool CorrectSelected(TPmParameters* AParams) override { return {}; }
  bool CorrectSelected(TPmParameters* AOIDs, TPmParameters* AParams) override { return {}; }
  bool Prefill(TPmParameters* AParams, TPmPrefillingMethod APrefilling) override { return {}; }
  void AddMonikerIfNotExists(const String& AReqOID) override {}
  IPtr<IPmRollHiddenItems> PopulateHidden() override { return {}; }
  IPtr<IPmWhispererItems> GetWhispererItems(const String& AValue, bool AOnlyFirstItem, const IPtr<IPmBusinessObject>& ADataObject) override { return {}; }
  Integer GetWhispererMinWidth() override { return {}; }
  Integer GetDefaultWhispererMinWidth() override { return {}; }
  bool HasWhisperer() override { return {}; }
  bool HasOnlyAutoCompleteDataSource() override { return {}; }
  void ConfigWhisperer(const String& ATextFieldToWhispererSource, TPmParameters* AFilterData) override {}
  void AddMissingToPackage(const IPtr<IPmCompanyCache>& ACompanyCache, const TGUID& ACOMCLSID, TStringList* fFSFilterIDs, TStringList* fAddedToPackage, Integer RollMask) override {}
  // Hands out no data set and leaves Cookie unwritten. An override that returns a real one should
  // pair it with ReleaseDataSet, which frees nothing here.
  TDataSet* RequestDataSet(Integer& Cookie) override { return {}; }
  void ReleaseDataSet(Integer Cookie, TDataSet* ADataSet) override {}
  TStrings* GetDefaultKeys() override { return {}; }
  void SetDefaultKeys(TStrings* Value) override {}
  void SetDefaultKeysDefinition() override {}
  String GetDefaultKey() override { return {}; }
  void SetDefaultKey(const String& Value) override {}
  Integer GetDefaultSecurityMask(const IPtr<IPmObjectSpace>& AObjectSpace) override { return {}; }
  IPtr<IPmRollServicePaging> GetPaging() override { return {}; }
  void SetNewTimeStamp() override {}
  // The same zero GUID before and after SetNewTimeStamp, so code comparing stamps sees no change.
  TGUID GetTimeStamp() override { return {}; }
  TWhispererTypes AutoEnabledWhispererMethodOnUpdate() override { return {}; }
};

// Keeps no caption, hint, container or help context: after SetCaption(u"A"), GetCaption still
// answers an empty string.
template <>
struct TSiteStub<IPmSite> : IPmSite {
  TGUID GetBitmap(TPmBitmapKind AKind) override { return {}; }
  String GetCaption() override { return {}; }
  String GetDescription() override { return {}; }
  String GetHint() override { return {}; }
  // The four limits are references and are not written, so the caller must initialise them before
  // the call; GetDefaultSize treats its width and height the same way.
  void GetConstraints(TConstraintSize& AMinWidth, TConstraintSize& AMinHeight, TConstraintSize& AMaxWidth, TConstraintSize& AMaxHeight) override {}
  IPtr<IPmSiteContainer> GetContainer() override { return {}; }
  TGUID GetSiteID() override { return {}; }
  TGUID GetSiteCLSID() override { return {}; }
  TPmSiteInfoRec GetSiteFormInfo() override { return {}; }
  Integer GetHelpContext() override { return {}; }
  String GetPropertiesKey() override { return {}; }
  void SetCaption(const String& AValue) override {}
  void SetHint(const String& AValue) override {}
  void SetDescription(const String& AValue) override {}
  // AProc is never called, which looks to the caller like a site without components.
  void EnumComponents(Integer AType, TPmEnumComponentsProc AProc) override {}
  void SetContainer(const IPtr<IPmSiteContainer>& Value) override {}
  void AfterContainerLink() override {}
  void BeforeContainerUnlink() override {}
  void Close() override {}
  void InitRequest(const IPtr<IPmSiteRequest>& ARequest) override {}
  void GetDefaultSize(Integer& AWidth, Integer& AHeight) override {}
  void SetHelpContext(Integer AHelpContext) override {}
  TGUID GetReportProgramPoint() override { return {}; }
  // Releases nothing whatever the flag says, so a form made by a test remains the test's to free.
  void DestroyForm(bool AOnlyDestroy) override {}
  void RunAction(TPmAspAction AAction, const IPtr<IInterface>& AObject) override {}
  void ApplySiteCommand(const String& ASiteCommand) override {}
  void VerifyFormExists() override {}
  void OpenDone() override {}
};
