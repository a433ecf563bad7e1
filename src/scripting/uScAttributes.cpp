/*
 * Builds the texts of script item marks and keeps the chain of script handlers behind one event
 * property. A mark composes its Czech description once, in its constructor, from a pattern with
 * one %s. An observer is a string list from script identification to handler object: its first
 * handler is the one installed in the property, and the others are reached through Next links that
 * follow list order. A small component owned by the observed one reports its destruction, after
 * which the observer drops its instance pointer and waits in its owner's delete list to be freed.
 */
#include "scripting/uScAttributes.h"

#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TScriptingAttribute)
PM_CLASS_IMPL(TCustomProblematicSA)
PM_CLASS_IMPL(TDeprecatedSA)
PM_CLASS_IMPL(TMalfunctionSA)
PM_CLASS_IMPL(TExperimentalSA)
PM_CLASS_IMPL(TScriptingAttributeList)
PM_CLASS_IMPL(TPmVariableDescriptor)
PM_CLASS_IMPL(TPmTempVariables)
PM_CLASS_IMPL(TscCustomEvent)
PM_CLASS_IMPL(TPmScObserver)
PM_CLASS_IMPL(TPmScObServerDestroyNotify)

const Char* const TDeprecatedSA::Pattern = u"%s je zastaralá a je určena ke zrušení.";
const Char* const TMalfunctionSA::Pattern = u"%s je nefunkční a je určena ke zrušení.";
const Char* const TExperimentalSA::Pattern = u"%s je experimentální a rozhraní může být v příští verzi změněno.";

TScriptingAttribute::TScriptingAttribute(const String& ADescription, const String& AValidFromVersion)
    : fDescription(ADescription), fValidFromVersion(AValidFromVersion) {}

// --- TCustomProblematicSA ---

TCustomProblematicSA::TCustomProblematicSA(const Char* APattern, const String& ADescription,
                                           const String& AValidFromVersion, const String& ARecomendedSubstitution)
    : fPattern(APattern) {
  Init(ADescription, AValidFromVersion, ARecomendedSubstitution);
}

// Builds the whole text from the item kind. For TDeprecatedSA with smtFunc and "NewFn" the
// description is "Funkce je zastaralá a je určena ke zrušení. Doporučená náhrada: NewFn.".
// Substitution comes before version here, the reverse of the other constructor, and both are
// strings, so a swap still compiles.
TCustomProblematicSA::TCustomProblematicSA(const Char* APattern, TScriptingItemType AScriptingMemberType,
                                           const String& ARecomendedSubstitution, const String& AValidFromVersion)
    : fPattern(APattern) {
  fRecomendedSubstitution = FormatSubstitution(ARecomendedSubstitution.empty() ? GetNoSubstitutionText()
                                                                               : ARecomendedSubstitution);
  // The empty last argument makes Init keep the substitution sentence stored just above.
  Init(GetMemberDescription(AScriptingMemberType) + u" " + fRecomendedSubstitution, AValidFromVersion, u"");
}

void TCustomProblematicSA::Init(const String& ADescription, const String& AValidFromVersion,
                                const String& ARecomendedSubstitution) {
  if (!ARecomendedSubstitution.empty()) fRecomendedSubstitution = ARecomendedSubstitution;
  fDescription = ADescription.empty() ? GetDefaultDescription() : ADescription;
  fValidFromVersion = AValidFromVersion;
}

String TCustomProblematicSA::GetDefaultDescription() const { return Format(fPattern, {String(u"Položka")}); }

String TCustomProblematicSA::GetMemberDescription(TScriptingItemType AType) const {
  return Format(fPattern, {MemberCaption(AType)});
}

String TCustomProblematicSA::FormatSubstitution(const String& ASubstitution) const {
  return Format(u"Doporučená náhrada: %s.", {ASubstitution});
}

String TCustomProblematicSA::GetNoSubstitutionText() const { return u"není definována"; }

String TCustomProblematicSA::MemberCaption(TScriptingItemType AType) {
  switch (AType) {
    case smtConst: return u"Konstanta";
    case smtType: return u"Typ";
    case smtProc: return u"Procedura";
    case smtFunc: return u"Funkce";
    case smtMethod: return u"Metoda";
    case smtProp: return u"Properta";
    case smtClass: return u"Třída";
  }
  return u"Položka";
}

// Each pointer is freed once per entry, so an attribute must be added to one list only, and only
// once.
TScriptingAttributeList::~TScriptingAttributeList() {
  for (TScriptingAttribute* a : fItems) FreeObj(a);
}

// --- TPmTempVariables ---

Integer TPmTempVariables::IndexOfVarName(const String& AName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->Name == AName) return i;
  return -1;
}

// Runs for entries leaving the list. The class's own destructor calls Clear because, once the base
// destructor runs, a virtual call no longer reaches this override and the descriptors would leak.
void TPmTempVariables::Notify(void* ptr, TListNotification action) {
  if (action == lnDeleted) FreeObj(static_cast<TPmVariableDescriptor*>(ptr));
}

// --- TPmScObserver ---

TPmScObserver::TPmScObserver(TObject* AInstance, const String& AEventName, TscObserverOwner* AEventHelper)
    : fInstance(AInstance), fEventName(AEventName), fEventHelper(AEventHelper) {}

// Before the list empties itself: the handler objects are its to free.
void TPmScObserver::BeforeDestruction() {
  for (Integer i = 0; i < Count(); ++i) {
    TObject* handler = Objects(i);
    SetObjects(i, nullptr);
    FreeObj(handler);
  }
  Clear();
  // The notifier belongs to the component and can outlive this observer. Without the reset its
  // destructor would call into freed memory.
  if (fDestroyNotifier) fDestroyNotifier->fObServer = nullptr;
  TStringList::BeforeDestruction();
}

void TPmScObserver::WatchInstance(TComponent* AInstance, const String& ANotifierName) {
  if (fDestroyNotifier) return;
  fDestroyNotifier = New<TPmScObServerDestroyNotify>(AInstance, this);
  // Several helpers may watch one component: an unnamed notifier never clashes.
  if (!ANotifierName.empty() && !AInstance->FindComponent(ANotifierName)) fDestroyNotifier->SetName(ANotifierName);
}

TscCustomEvent* TPmScObserver::GetCustomevent(const String& AScriptID) const {
  const Integer i = IndexOf(AScriptID);
  return i < 0 ? nullptr : static_cast<TscCustomEvent*>(Objects(i));
}

// Needs at least one entry: with an empty list the index would be -1.
TscCustomEvent* TPmScObserver::LastEvent() const { return static_cast<TscCustomEvent*>(Objects(Count() - 1)); }

void TPmScObserver::SetEventProperty(const TMethod& AMethod) {
  if (!fInstance) return;  // the instance went: nothing of it may be touched
  if (const TPropInfo* prop = GetPropInfo(fInstance->ClassType(), fEventName))
    SetMethodProp(fInstance, prop, AMethod);
}

// Relinks before freeing. With handlers A, B, C, removing B links A to C and removing C ends the
// chain at B. Removing A hands its original method to B and installs B in the property; removing a
// sole A puts the original method back.
void TPmScObserver::DeleteCustomEvent(const String& AScriptID) {
  const Integer i = IndexOf(AScriptID);
  if (i < 0) return;
  auto* handler = static_cast<TscCustomEvent*>(Objects(i));
  const bool last = i == Count() - 1;
  if (i > 0) {
    static_cast<TscCustomEvent*>(Objects(i - 1))->SetNext(last ? nullptr : static_cast<TscCustomEvent*>(Objects(i + 1)));
  } else if (last) {
    SetEventProperty(handler->Original());
  } else {
    auto* second = static_cast<TscCustomEvent*>(Objects(1));
    second->SetOriginal(handler->Original());
    SetEventProperty(second->GetMethod());
  }
  FreeObj(handler);
  Delete(i);
}

// Only queues the observer, since this can run inside the destructor of the notifier. Both
// pointers are cleared first, so the later free touches neither the notifier nor the instance.
void TPmScObserver::InstanceDestroyed() {
  fDestroyNotifier = nullptr;
  fInstance = nullptr;
  if (fEventHelper) fEventHelper->ObserverDeleteList()->AddObject(u"", this);
}

TPmScObServerDestroyNotify::~TPmScObServerDestroyNotify() {
  if (fObServer) fObServer->InstanceDestroyed();
}
