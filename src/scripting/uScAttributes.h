// What a host attaches to a registered script item (a description, the version it is valid
// from, a deprecated, malfunctioning or experimental mark), the locals a recursive call saves,
// and the objects that tie an event property of a platform object to script procedures.
#pragma once

#include <vector>

#include "sys/system/Component.h"
#include "sys/system/Lists.h"
#include "sys/system/Method.h"
#include "sys/system/StringList.h"
#include "sys/system/Variant.h"

class TScriptingAttribute : public TObject {
  PM_CLASS(TScriptingAttribute, TObject)
 public:
  TScriptingAttribute(const String& ADescription, const String& AValidFromVersion);
  const String& Description() const { return fDescription; }
  const String& ValidFromVersion() const { return fValidFromVersion; }

 protected:
  TScriptingAttribute() = default;
  String fDescription;
  String fValidFromVersion;
};

enum TScriptingItemType : uint8_t { smtConst, smtType, smtProc, smtFunc, smtMethod, smtProp, smtClass };

// A mark with a recommended substitution. The descendants give the pattern of their texts;
// the constructors take it from them, since a constructor cannot reach an override.
class TCustomProblematicSA : public TScriptingAttribute {
  PM_CLASS(TCustomProblematicSA, TScriptingAttribute)
 public:
  const String& RecomendedSubstitution() const { return fRecomendedSubstitution; }
  virtual String GetDefaultDescription() const;
  virtual String GetMemberDescription(TScriptingItemType AType) const;
  virtual String FormatSubstitution(const String& ASubstitution) const;
  virtual String GetNoSubstitutionText() const;
  // The caption of a member kind ("Položka" for a value out of range).
  static String MemberCaption(TScriptingItemType AType);

 protected:
  TCustomProblematicSA(const Char* APattern, const String& ADescription, const String& AValidFromVersion,
                       const String& ARecomendedSubstitution);
  TCustomProblematicSA(const Char* APattern, TScriptingItemType AScriptingMemberType,
                       const String& ARecomendedSubstitution, const String& AValidFromVersion);

 private:
  void Init(const String& ADescription, const String& AValidFromVersion, const String& ARecomendedSubstitution);
  const Char* fPattern;
  String fRecomendedSubstitution;
};

#define PM_PROBLEMATIC_SA(Cls)                                                                           \
  class Cls : public TCustomProblematicSA {                                                              \
    PM_CLASS(Cls, TCustomProblematicSA)                                                                  \
   public:                                                                                               \
    static const Char* const Pattern;                                                                    \
    Cls(const String& ADescription, const String& AValidFromVersion, const String& ARecomendedSubstitution) \
        : TCustomProblematicSA(Pattern, ADescription, AValidFromVersion, ARecomendedSubstitution) {}     \
    Cls(TScriptingItemType AScriptingMemberType, const String& ARecomendedSubstitution,                  \
        const String& AValidFromVersion)                                                                 \
        : TCustomProblematicSA(Pattern, AScriptingMemberType, ARecomendedSubstitution, AValidFromVersion) {} \
  };
PM_PROBLEMATIC_SA(TDeprecatedSA)
PM_PROBLEMATIC_SA(TMalfunctionSA)
PM_PROBLEMATIC_SA(TExperimentalSA)
#undef PM_PROBLEMATIC_SA

// Owns its attributes.
class TScriptingAttributeList : public TObject {
  PM_CLASS(TScriptingAttributeList, TObject)
 public:
  TScriptingAttributeList() = default;
  ~TScriptingAttributeList() override;
  TScriptingAttributeList(const TScriptingAttributeList&) = delete;
  TScriptingAttributeList& operator=(const TScriptingAttributeList&) = delete;
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  TScriptingAttribute* Items(Integer index) const { return fItems.at(index); }
  void Add(TScriptingAttribute* AAttribute) { fItems.push_back(AAttribute); }

 private:
  std::vector<TScriptingAttribute*> fItems;
};

// A local's value while a recursive call of its routine runs.
class TPmVariableDescriptor : public TObject {
  PM_CLASS(TPmVariableDescriptor, TObject)
 public:
  TPmVariableDescriptor() = default;
  TPmVariableDescriptor(const String& AName, const Variant& AValue) : Name(AName), Value(AValue) {}
  String Name;
  Variant Value;
};

// Owns its descriptors.
class TPmTempVariables : public TList {
  PM_CLASS(TPmTempVariables, TList)
 public:
  TPmTempVariables() = default;
  ~TPmTempVariables() override { Clear(); }
  TPmVariableDescriptor* Items(Integer index) const { return static_cast<TPmVariableDescriptor*>(Get(index)); }
  // Exact (case-sensitive) name; -1 when absent.
  Integer IndexOfVarName(const String& AName) const;

 protected:
  void Notify(void* ptr, TListNotification action) override;
};

class TscProcVariable;

// A script procedure handling an event of one object. A concrete event class (the host's)
// gives the handler that the event property calls; the chain links the handlers of several
// scripts for the same event of the same object.
class TscCustomEvent : public TObject {
  PM_CLASS(TscCustomEvent, TObject)
 public:
  TscCustomEvent(TObject* AObject, TscProcVariable* AHandler) : FHandler(AHandler), FInstance(AObject) {}
  virtual String GetEventClassName() const { return ClassName(); }
  // The method the event property is set to: this object's handler routine.
  virtual TMethod GetMethod() { return {}; }
  // The event type the class serves ('' here).
  static String GetTypeName() { return u""; }
  TscProcVariable* Handler() const { return FHandler; }
  void SetHandler(TscProcVariable* value) { FHandler = value; }
  TObject* Instance() const { return FInstance; }
  TscCustomEvent* Next() const { return fNext; }
  void SetNext(TscCustomEvent* value) { fNext = value; }
  const TMethod& Original() const { return fOriginal; }
  void SetOriginal(const TMethod& value) { fOriginal = value; }

 private:
  TscProcVariable* FHandler;
  TObject* FInstance;
  TscCustomEvent* fNext = nullptr;
  TMethod fOriginal;
};
// An event class of the host: its class, how it is made for an object and a handler, and the
// event type it serves.
struct TscEventClassInfo {
  TClass Class;
  TscCustomEvent* (*Create)(TObject* AObject, TscProcVariable* AHandler);
  String TypeName;
};
using TscEventClass = const TscEventClassInfo*;
// The record of an event class T (made once per class).
template <class T>
TscEventClass EventClassOf(const String& ATypeName) {
  static const TscEventClassInfo info{T::StaticClass(),
                                      [](TObject* o, TscProcVariable* h) -> TscCustomEvent* { return New<T>(o, h); },
                                      ATypeName};
  return &info;
}

class TPmScObServerDestroyNotify;

// The owner of observers (the event member item): where an observer whose instance went
// puts itself, to be removed and freed on the owner's next use.
class TscObserverOwner {
 public:
  virtual ~TscObserverOwner() = default;
  TStringList* ObserverDeleteList() { return &fDeleteList; }

 private:
  TStringList fDeleteList;
};

// The handlers of one event of one instance: script identification -> handler object; the
// first entry's handler is the one the event property calls.
class TPmScObserver : public TStringList {
  PM_CLASS(TPmScObserver, TStringList)
 public:
  TPmScObserver(TObject* AInstance, const String& AEventName, TscObserverOwner* AEventHelper);
  void BeforeDestruction() override;
  TObject* Instance() const { return fInstance; }
  const String& EventName() const { return fEventName; }
  // Adds the handler object of a script (the observer owns it).
  void AddCustomEvent(const String& AScriptID, TscCustomEvent* AEvent) { AddObject(AScriptID, AEvent); }
  void DeleteCustomEvent(const String& AScriptID);
  TscCustomEvent* GetCustomevent(const String& AScriptID) const;
  TscCustomEvent* LastEvent() const;
  // Watches a component instance for its destruction (the notifier belongs to it).
  void WatchInstance(TComponent* AInstance, const String& ANotifierName = u"");
  void InstanceDestroyed();

 private:
  friend class TPmScObServerDestroyNotify;
  void SetEventProperty(const TMethod& AMethod);
  TObject* fInstance;
  String fEventName;
  TscObserverOwner* fEventHelper;
  TPmScObServerDestroyNotify* fDestroyNotifier = nullptr;
};

// Owned by the observed component: its destruction tells the observer.
class TPmScObServerDestroyNotify : public TComponent {
  PM_CLASS(TPmScObServerDestroyNotify, TComponent)
 public:
  TPmScObServerDestroyNotify(TComponent* AOwner, TPmScObserver* AObServer) : TComponent(AOwner), fObServer(AObServer) {}
  ~TPmScObServerDestroyNotify() override;

 private:
  friend class TPmScObserver;
  TPmScObserver* fObServer;
};
