/*
 * Turns the class and method texts recorded with profiled calls into readable names, with one
 * object per area code. Areas that look up classes share a base that makes two repository
 * descriptors on first use and reopens them for each look-up, so what one look-up returns holds
 * only until the next. Where a look-up finds nothing, the class decoders fall back on the
 * inherited decoding. RegisterProfilerAreas creates the areas and hands them to the profiler's
 * controller. Each area also carries the class of its viewer form, and the two functions at the
 * end register and unregister those form classes as one list.
 */
#include "profiler/iProfilerAreas.h"

#include "appservices/iAppContextGlobal.h"
#include "backend/uDescriptors.h"
#include "backend/uRepObj.h"
#include "backend/uRepos.h"
#include "profiler/uProfilerAreaViewers.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

// The viewers of the areas other than PA, SRV and TCP: the base viewer's label.
PM_PROFILER_AREA_FORM(TPmProfilerBOAreaForm)
PM_PROFILER_AREA_FORM(TPmProfilerSCRAreaForm)
PM_PROFILER_AREA_FORM(TPmProfilerRollAreaForm)
PM_PROFILER_AREA_FORM(TPmProfilerPersistChannelAreaForm)
PM_PROFILER_AREA_FORM(TPmProfilerActionListActionWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerSiteFormAreaForm)
PM_PROFILER_AREA_FORM(TPmProfilerSGWrapperForm)
PM_PROFILER_AREA_FORM(TTPmProfilerUFWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerEWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaRestoreConnectionWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaUpdateConnectionWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaFRWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaShellWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaCRPWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaSCMWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaUserInteractionWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaAutoServerTaskWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerServiceManagerAreaForm)
PM_PROFILER_AREA_FORM(TPmProfilerCPNTWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerDataSetWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerDataProtectionWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerDynamicSQLWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerCacheWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerAreaWebAPIWrapperForm)
PM_PROFILER_AREA_FORM(TPmProfilerCMDAreaForm)

PM_CLASS_IMPL(TPmProfilerBOAreaForm)
PM_CLASS_IMPL(TPmProfilerSCRAreaForm)
PM_CLASS_IMPL(TPmProfilerRollAreaForm)
PM_CLASS_IMPL(TPmProfilerPersistChannelAreaForm)
PM_CLASS_IMPL(TPmProfilerDataSetWrapperForm)
PM_CLASS_IMPL(TPmProfilerActionListActionWrapperForm)
PM_CLASS_IMPL(TPmProfilerSiteFormAreaForm)
PM_CLASS_IMPL(TPmProfilerSGWrapperForm)
PM_CLASS_IMPL(TTPmProfilerUFWrapperForm)
PM_CLASS_IMPL(TPmProfilerEWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaRestoreConnectionWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaUpdateConnectionWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaFRWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaShellWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaCRPWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaSCMWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaUserInteractionWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaAutoServerTaskWrapperForm)
PM_CLASS_IMPL(TPmProfilerServiceManagerAreaForm)
PM_CLASS_IMPL(TPmProfilerCPNTWrapperForm)
PM_CLASS_IMPL(TPmProfilerDataProtectionWrapperForm)
PM_CLASS_IMPL(TPmProfilerDynamicSQLWrapperForm)
PM_CLASS_IMPL(TPmProfilerCacheWrapperForm)
PM_CLASS_IMPL(TPmProfilerAreaWebAPIWrapperForm)
PM_CLASS_IMPL(TPmProfilerCMDAreaForm)
PM_CLASS_IMPL(TPmColouredProfilerArea)
PM_CLASS_IMPL(TPmRepositoryProfilerArea)
PM_CLASS_IMPL(TPmProfilerAreaPSA)
PM_CLASS_IMPL(TPmProfilerAreaSCR)
PM_CLASS_IMPL(TPmProfilerAreaTCP)
PM_CLASS_IMPL(TPmProfilerAreaAppServer)

#define PM_AREA_IMPL(Cls, Code, Name, Colour, Form) \
  PM_CLASS_IMPL(Cls)                                \
  Cls::Cls() : PM_CLASS_BASE_OF_##Cls(Code, Name, Colour, Form::StaticClass()) {}

#define PM_CLASS_BASE_OF_TPmProfilerAreaBO TPmRepositoryProfilerArea
#define PM_CLASS_BASE_OF_TPmProfilerAreaRoll TPmRepositoryProfilerArea
#define PM_CLASS_BASE_OF_TPmProfilerAreaDataSet TPmRepositoryProfilerArea
PM_AREA_IMPL(TPmProfilerAreaBO, u"BO", u"BusinessObject", 0x7EFF98, TPmProfilerBOAreaForm)
PM_AREA_IMPL(TPmProfilerAreaRoll, u"ROL", u"Rolls", 0x8CFFFF, TPmProfilerRollAreaForm)
PM_AREA_IMPL(TPmProfilerAreaDataSet, u"DT", u"DataSet", 0x95BAD3, TPmProfilerDataSetWrapperForm)

#define PLAIN(Cls, Code, Name, Colour, Form) \
  PM_CLASS_IMPL(Cls)                         \
  Cls::Cls() : TPmColouredProfilerArea(Code, Name, Colour, Form::StaticClass()) {}
PLAIN(TPmProfilerAreaPersistChannel, u"PCH", u"PersistChannel", 0xC1FFFF, TPmProfilerPersistChannelAreaForm)
PLAIN(TPmProfilerAreaActionListAction, u"ALA", u"ActionListAction", 0xF0F0F0, TPmProfilerActionListActionWrapperForm)
PLAIN(TPmProfilerAreaSiteForm, u"SITE", u"Site", 0xC9C994, TPmProfilerSiteFormAreaForm)
PLAIN(TPmProfilerAreaShowGrid, u"SG", u"ShowGrid", 0x95BAD3, TPmProfilerSGWrapperForm)
PLAIN(TPmProfilerAreaUserForm, u"UF", u"UserForm", 0xE8DCE3, TTPmProfilerUFWrapperForm)
PLAIN(TPmProfilerAreaException, u"E", u"Exception", 0xAED5DA, TPmProfilerEWrapperForm)
PLAIN(TPmProfilerAreaRestoreConnection, u"RC", u"RestoreConnection", 0xD7FFFF, TPmProfilerAreaRestoreConnectionWrapperForm)
PLAIN(TPmProfilerAreaUpdateConnection, u"UC", u"UpdateConnection", 0xB7FFC5, TPmProfilerAreaUpdateConnectionWrapperForm)
PLAIN(TPmProfilerAreaFR, u"FR", u"Frame", 0xF2FF79, TPmProfilerAreaFRWrapperForm)
PLAIN(TPmProfilerAreaShell, u"SH", u"Shell", 0x9696FF, TPmProfilerAreaShellWrapperForm)
PLAIN(TPmProfilerAreaCRP, u"CRP", u"CRPlanning", 0xFFF095, TPmProfilerAreaCRPWrapperForm)
PLAIN(TPmProfilerAreaSCM, u"SCM", u"SCM", 0xFFDD7D, TPmProfilerAreaSCMWrapperForm)
PLAIN(TPmProfilerAreaUserInteraction, u"UI", u"UserInteraction", 0xCDB0C2, TPmProfilerAreaUserInteractionWrapperForm)
PLAIN(TPmProfilerAreaAutoServerTask, u"AST", u"AutoServerTask", 0xD7D7D7, TPmProfilerAreaAutoServerTaskWrapperForm)
PLAIN(TPmProfilerAreaServiceManager, u"SM", u"ServiceManager", 0xABFF7E, TPmProfilerServiceManagerAreaForm)
PLAIN(TPmProfilerAreaCPNT, u"CPNT", u"Component", 0x95BAD3, TPmProfilerCPNTWrapperForm)
PLAIN(TPmProfilerAreaDataProtection, u"DP", u"DataProtection", 0x95BAD3, TPmProfilerDataProtectionWrapperForm)
PLAIN(TPmProfilerAreaDynamicSQL, u"DSQL", u"Dynamic SQL", 0x88A9BF, TPmProfilerDynamicSQLWrapperForm)
PLAIN(TPmProfilerAreaCache, u"CH", u"Cache", 0xC0A689, TPmProfilerCacheWrapperForm)
PLAIN(TPmProfilerAreaWebAPI, u"WA", u"WebAPI", 0xCDB0C2, TPmProfilerAreaWebAPIWrapperForm)
PLAIN(TPmProfilerAreaCMD, u"BND", u"Backend", 0xC6D6FF, TPmProfilerCMDAreaForm)

// --- repository look-ups ---

TPmRepositoryProfilerArea::~TPmRepositoryProfilerArea() {
  // Both descriptors belong to the area, so a pointer got from OpenSQLClass or OpenSQLClassOf must
  // not be used once the area is gone.
  FreeObj(fClassDescriptor);
  FreeObj(fSQLClassDescriptor);
}

// AName is written only on success; after false it still holds what the caller put there.
bool TPmRepositoryProfilerArea::FindClassName(const TGUID& AClassID, String& AName) {
  // Made at the first look-up and then reused, so an area that never has to name a class creates
  // no descriptor.
  if (!fClassDescriptor) fClassDescriptor = New<TPmClassDescriptor>(GetGlobalApplicationContext());
  if (!fClassDescriptor->Open(AClassID, toReadOnly)) return false;
  AName = fClassDescriptor->Name();
  return true;
}

// The result is the area's own descriptor, not a new object: the caller must not free it, and the
// next call moves it to another class. Callers therefore read the name or action they need at once
// and keep only the text.
TPmPersistSQLClassDescriptor* TPmRepositoryProfilerArea::OpenSQLClass(const TGUID& AClassID) {
  // A class text that is no packed GUID names no class; the descriptor would open empty on it.
  if (ZOZGuid::IsNull(AClassID)) return nullptr;
  // Has to exist before the storage test below, because the descriptor itself tells whether it
  // works on local storage.
  if (!fSQLClassDescriptor) fSQLClassDescriptor = New<TPmPersistSQLClassDescriptor>(GetGlobalApplicationContext());
  // A host that gives no repository storage (no connection) has no class to open: the rows
  // show their texts as recorded instead of an error each.
  IPtr<IPmLocalStorageACe> storage;
  // The storage is only probed for, its reference is not used further. A descriptor that does not
  // use local storage skips the probe and goes straight to Open.
  if (fSQLClassDescriptor->UseLocalStorage() && !QueryExtension(GetGlobalApplicationContext().get(), storage))
    return nullptr;
  // A failed Open returns nullptr but keeps the descriptor object for the next look-up.
  return fSQLClassDescriptor->Open(AClassID, toReadOnly) ? fSQLClassDescriptor : nullptr;
}

// Needs no check of its own: a text that is no packed GUID is stopped by the null test in
// OpenSQLClass.
TPmPersistSQLClassDescriptor* TPmRepositoryProfilerArea::OpenSQLClassOf(const String& AClassText) {
  return OpenSQLClass(ZOZGuid::Unpack(AClassText));
}

namespace {

// A code alone does not name an action: the flag decides whether it is looked up among the object
// actions or the class actions. ADescriptor must be non-null and open on the class in question,
// which the callers ensure by testing the result of OpenSQLClass first.
String ActionName(TPmPersistSQLClassDescriptor* ADescriptor, bool AObjectAction, Integer ACode) {
  return AObjectAction ? ADescriptor->GetCmdObjectActionName(ACode) : ADescriptor->GetCmdClassActionName(ACode);
}

}  // namespace

// --- areas that name classes ---

String TPmProfilerAreaBO::DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  String name;
  // The name is filled only when the look-up succeeds; otherwise the inherited decoding supplies
  // the text.
  if (FindClassName(ZOZGuid::Unpack(ACallData->GetClass()), name)) return name;
  return TPmRepositoryProfilerArea::DecodeClass(ACallData);
}

// The macro that declares the class also declares this override, so it needs a body even though it
// adds nothing to the inherited decoding.
String TPmProfilerAreaBO::DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  return TPmRepositoryProfilerArea::DecodeMethod(ACallData);
}

String TPmProfilerAreaRoll::DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  String name, cls = ACallData->GetClass();
  // The format is tested first, so a class text that is an ordinary name never reaches the
  // repository and goes directly to the inherited decoding.
  if (ZOZGuid::IsValidPackedGUID(cls) && FindClassName(ZOZGuid::Unpack(cls), name)) return name;
  return TPmRepositoryProfilerArea::DecodeClass(ACallData);
}

String TPmProfilerAreaRoll::DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  return TPmRepositoryProfilerArea::DecodeMethod(ACallData);
}

String TPmProfilerAreaDataSet::DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  String name, cls = ACallData->GetClass();
  // Follows the same order as for rolls: format, then repository, then the inherited decoding.
  if (ZOZGuid::IsValidPackedGUID(cls) && FindClassName(ZOZGuid::Unpack(cls), name)) return name;
  return TPmRepositoryProfilerArea::DecodeClass(ACallData);
}

String TPmProfilerAreaDataSet::DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  return TPmRepositoryProfilerArea::DecodeMethod(ACallData);
}

// --- scripts ---

TPmProfilerAreaSCR::TPmProfilerAreaSCR()
    : TPmRepositoryProfilerArea(u"SCR", u"Skripting", 0xFFD8D8, TPmProfilerSCRAreaForm::StaticClass()), fPattern(New<TPmRegEx>()) {
  // The pattern is set once; each decoding only changes the subject. The subexpressions belong to
  // the latest match, so they must be read before the next one.
  fPattern->SetRegEx(kPattern);
}

// fPattern is a plain pointer, unlike the IPtr decoders of the other areas, so it has to be freed
// by hand.
TPmProfilerAreaSCR::~TPmProfilerAreaSCR() { FreeObj(fPattern); }

String TPmProfilerAreaSCR::DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  String name, cls = ACallData->GetClass();
  // Only a text of exactly 26 characters is unpacked and looked up; a plain name such as "lib"
  // skips the repository.
  if (cls.size() == 26 && FindClassName(ZOZGuid::Unpack(cls), name)) return name;
  return TPmRepositoryProfilerArea::DecodeClass(ACallData);
}

// The kind is the index into the name table: 3 gives "roll", while 6 or -2 gives "unknown".
String TPmProfilerAreaSCR::ScriptKindName(Integer AKind) {
  static const char16_t* const kNames[] = {u"lib",  u"businessObject", u"site", u"roll", u"documentImportManager",
                                           u"service"};
  // The upper bound is the table's last index and must grow with it, or an added name would never
  // be returned.
  return AKind >= 0 && AKind <= 5 ? String(kNames[AKind]) : String(u"unknown");
}

String TPmProfilerAreaSCR::DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  String method = ACallData->GetMethod();
  fPattern->SetSubject(method);
  // The match runs inside the assertion's condition, and the subexpressions read below are its
  // result, so the condition must be evaluated for the rest to work.
  PM_ASSERT(fPattern->Match(), ::Format(u"RegEx: %s doesnt match %s", {method, String(kPattern)}));
  Integer kind = 0;
  // The pattern already guarantees digits with an optional minus, so the conversion can fail only
  // on size: "Main?Run?99999999999" ends as "Main.Run.unknown".
  if (!TryStrToInt(fPattern->SubExpressions(3), kind)) kind = 6;  // beyond Integer: no kind of ours
  String result = fPattern->SubExpressions(1) + u"." + fPattern->SubExpressions(2);
  // Only -1 drops the suffix; other values outside the table, -2 for instance, are shown as
  // "unknown".
  return kind == -1 ? result : result + u"." + ScriptKindName(kind);
}

// --- persistence actions ---

TPmProfilerAreaPSA::TPmProfilerAreaPSA()
    : TPmRepositoryProfilerArea(u"PA", u"PersistAction", 0xFFFFFF, TPmProfilerPSAAreaForm::StaticClass()), fDecoder(New<TPmPADecoder>()) {}

String TPmProfilerAreaPSA::DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  // Uses the SQL class descriptor and not FindClassName, the same source from which DecodeMethod
  // takes the action names.
  if (auto* sql = OpenSQLClass(ZOZGuid::Unpack(ACallData->GetClass()))) return sql->Name();
  return TPmRepositoryProfilerArea::DecodeClass(ACallData);
}

// Works in three steps of falling detail: the action name with the method in brackets, the method
// name alone when the class cannot be opened or has no name for the action, and the inherited
// decoding when the text does not match at all.
String TPmProfilerAreaPSA::DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  String result;
  // Match must come first, since the decoder's getters below report on the text last matched.
  if (fDecoder->Match(ACallData->GetMethod())) {
    String action;
    if (auto* sql = OpenSQLClass(ZOZGuid::Unpack(ACallData->GetClass())))
      action = ActionName(sql, fDecoder->IsObjectAction(), fDecoder->GetActionCode());
    // With an action named "Save" and a method "Execute" this gives "Save(Execute)"; with an empty
    // action just "Execute".
    result = action.empty() ? fDecoder->GetMethodName() : action + u"(" + fDecoder->GetMethodName() + u")";
  }
  // An empty result stands for "not decoded", so a matched text that yields an empty name also
  // ends in the inherited decoding.
  return result.empty() ? TPmRepositoryProfilerArea::DecodeMethod(ACallData) : result;
}

// --- application server ---

TPmProfilerAreaAppServer::TPmProfilerAreaAppServer()
    : TPmRepositoryProfilerArea(u"SRV", u"ApplicationServer", 0x7DC1FF, TPmProfilerAppServerAreaForm::StaticClass()), fDecoder(New<TPmSRVDecoder>()) {}

// Decides for both decoders whether a call is a persistence action, so the class prefix and the
// bracketed method form appear under the same condition. A name added here changes both. Letter
// case is ignored.
bool TPmProfilerAreaAppServer::IsActionMethod(const String& AMethod) {
  return SameText(AMethod, u"Execute") || SameText(AMethod, u"BatchExecute") || SameText(AMethod, u"ReadNext");
}

String TPmProfilerAreaAppServer::DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  auto* sql = OpenSQLClass(ZOZGuid::Unpack(ACallData->GetClass()));
  // Without an SQL class the inherited text is returned unprefixed, even for an action method.
  if (!sql) return TPmRepositoryProfilerArea::DecodeClass(ACallData);
  String name = sql->Name();
  // For a class named "Invoice", a call of "ReadNext" shows "PA.Invoice" and a call of another
  // method just "Invoice". A method text that does not match also leaves the name without the
  // prefix.
  if (fDecoder->Match(ACallData->GetMethod()) && IsActionMethod(fDecoder->GetMethodName())) return u"PA." + name;
  return name;
}

String TPmProfilerAreaAppServer::DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  String result;
  if (fDecoder->Match(ACallData->GetMethod())) {
    String method = fDecoder->GetMethodName();
    // Other methods are shown by their bare name and need no class, so the repository is opened
    // only for action methods.
    if (!IsActionMethod(method)) {
      result = method;
    } else if (auto* sql = OpenSQLClass(ZOZGuid::Unpack(ACallData->GetClass()))) {
      // The action's name leads and the call that ran it follows in brackets, as in
      // "Save(BatchExecute)".
      result = ActionName(sql, fDecoder->IsObjectAction(), fDecoder->GetActionCode()) + u"(" + method + u")";
    }
  }
  // Reached with an empty result when the text did not match or when an action method's class
  // could not be opened.
  return result.empty() ? TPmRepositoryProfilerArea::DecodeMethod(ACallData) : result;
}

// --- remote calls ---

TPmProfilerAreaTCP::TPmProfilerAreaTCP()
    : TPmRepositoryProfilerArea(u"TCP", u"TCP/IP", 0xC8C8FF, TPmProfilerTCPAreaForm::StaticClass()), fDecoder(New<TPmTCPDecoder>()) {}

// A remote call may name a class of either kind, so the class descriptor is asked first and the
// SQL class descriptor second. A text that is no packed GUID skips both.
String TPmProfilerAreaTCP::DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  String cls = ACallData->GetClass();
  if (ZOZGuid::IsValidPackedGUID(cls)) {
    TGUID id = ZOZGuid::Unpack(cls);
    String name;
    // An empty name counts as a miss, so a class that opens without a name still gets its chance
    // with the SQL descriptor.
    if (FindClassName(id, name) && !name.empty()) return name;
    if (auto* sql = OpenSQLClass(id); sql && !sql->Name().empty()) return sql->Name();
  }
  return TPmRepositoryProfilerArea::DecodeClass(ACallData);
}

// Needs no repository: the decoder supplies both the method and the kind of call, joined by a
// point.
String TPmProfilerAreaTCP::DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  if (fDecoder->Match(ACallData->GetMethod())) return fDecoder->GetClassMethod() + u"." + fDecoder->GetCallKindName();
  return TPmRepositoryProfilerArea::DecodeMethod(ACallData);
}

void RegisterProfilerAreas(const IPtr<IPmProfilerACe>& AProfilerACe) {
  PM_ASSERT(AProfilerACe != nullptr);
  // The controller is obtained before any area is created, so if this conversion raises there are
  // no areas to release.
  IPtr<IPmProfilerACeController> controller = AsIntf<IPmProfilerACeController>(AProfilerACe);
  // The order of this array is the order of registration, and a new area takes effect only once it
  // is listed here. The elements are plain pointers until the loop below wraps them in interface
  // references.
  TObject* areas[] = {New<TPmProfilerAreaBO>(),
                      New<TPmProfilerAreaPSA>(),
                      New<TPmProfilerAreaSCR>(),
                      New<TPmProfilerAreaTCP>(),
                      New<TPmProfilerAreaRoll>(),
                      New<TPmProfilerAreaPersistChannel>(),
                      New<TPmProfilerAreaAppServer>(),
                      New<TPmProfilerAreaActionListAction>(),
                      New<TPmProfilerAreaSiteForm>(),
                      New<TPmProfilerAreaShowGrid>(),
                      New<TPmProfilerAreaUserForm>(),
                      New<TPmProfilerAreaException>(),
                      New<TPmProfilerAreaRestoreConnection>(),
                      New<TPmProfilerAreaUpdateConnection>(),
                      New<TPmProfilerAreaFR>(),
                      New<TPmProfilerAreaShell>(),
                      New<TPmProfilerAreaCRP>(),
                      New<TPmProfilerAreaSCM>(),
                      New<TPmProfilerAreaUserInteraction>(),
                      New<TPmProfilerAreaAutoServerTask>(),
                      New<TPmProfilerAreaServiceManager>(),
                      New<TPmProfilerAreaCPNT>(),
                      New<TPmProfilerAreaDataSet>(),
                      New<TPmProfilerAreaDataProtection>(),
                      New<TPmProfilerAreaDynamicSQL>(),
                      New<TPmProfilerAreaCache>(),
                      New<TPmProfilerAreaWebAPI>(),
                      New<TPmProfilerAreaCMD>()};
  // Each is held before any registration can raise, so none is left behind.
  std::vector<IPtr<IPmProfilerArea>> held;
  for (TObject* a : areas) held.push_back(AsIntf<IPmProfilerArea>(a));
  // The local references end with the function, so an area lives on only through a reference that
  // the controller keeps.
  for (const auto& a : held) controller->RegisterArea(a);
}

namespace {
// Holds one list of form classes for both directions, so that whatever is registered is also
// unregistered.
template <class... Forms>
struct TAreaForms {
  // The fold over the comma operator registers the classes one after another from left to right,
  // starting with the base viewer form.
  static void Register() { (RegisterComponentClass<Forms>(), ...); }
  static void Unregister() {
    // Goes through the same list in the same order and takes away both the component factory and
    // the class registration of each form.
    for (TClass c : {Forms::StaticClass()...}) {
      UnregisterComponentFactory(c);
      UnRegisterClass(c);
    }
  }
};
using TAllAreaForms = TAreaForms<TPmProfilerAreaForm, TPmProfilerBOAreaForm, TPmProfilerPSAAreaForm, TPmProfilerSCRAreaForm, TPmProfilerTCPAreaForm, TPmProfilerRollAreaForm, TPmProfilerPersistChannelAreaForm, TPmProfilerAppServerAreaForm, TPmProfilerDataSetWrapperForm, TPmProfilerActionListActionWrapperForm, TPmProfilerSiteFormAreaForm, TPmProfilerSGWrapperForm, TTPmProfilerUFWrapperForm, TPmProfilerEWrapperForm, TPmProfilerAreaRestoreConnectionWrapperForm, TPmProfilerAreaUpdateConnectionWrapperForm, TPmProfilerAreaFRWrapperForm, TPmProfilerAreaShellWrapperForm, TPmProfilerAreaCRPWrapperForm, TPmProfilerAreaSCMWrapperForm, TPmProfilerAreaUserInteractionWrapperForm, TPmProfilerAreaAutoServerTaskWrapperForm, TPmProfilerServiceManagerAreaForm, TPmProfilerCPNTWrapperForm, TPmProfilerDataProtectionWrapperForm, TPmProfilerDynamicSQLWrapperForm, TPmProfilerCacheWrapperForm, TPmProfilerAreaWebAPIWrapperForm, TPmProfilerCMDAreaForm>;
}  // namespace

// A new viewer form has to be added to TAllAreaForms as well; naming it in its area's constructor
// does not register it.
void InitializeProfilerAreaForms() { TAllAreaForms::Register(); }

// Counterpart of InitializeProfilerAreaForms. It touches only the form classes; the area objects
// handed over by RegisterProfilerAreas are not affected.
void FinalizeProfilerAreaForms() { TAllAreaForms::Unregister(); }
