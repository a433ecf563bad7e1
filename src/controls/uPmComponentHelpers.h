// Helpers every data-aware control uses on itself and its link: binding, protection and
// switching tests, caption storage rules, interface lookup along the owner and parent.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/data/DataSource.h"
#include "sys/vcl/ctl/Controls.h"

// Operations on any component; the component comes first.
class TComponentHelper {
 public:
  TComponentHelper() = delete;
  // A field link also needs a field name and a data set; any other link only a source.
  static bool IsDataLinkBound(TComponent* Self, TDataLink* Link);
  static bool IsDataLinkFieldAccessible(TComponent* Self, TDataLink* Link);
  static bool IsFieldAccessible(TComponent* Self, TDataSet* ADataSet, const String& AFieldName,
                                const String& AObjectLinkField);
  static bool IsFieldAccessibleByField(TComponent* Self, TDataSet* ADataSet, TField* AField);
  static bool GetDataLinkEnabled(TComponent* Self, TDataLink* Link);
  static void SetDataLinkEnabled(TComponent* Self, TDataLink* Link, bool Value);
  // The link must be a field link (EInvalidCast otherwise).
  static bool GetDataLinkReadOnly(TComponent* Self, TDataLink* Link, bool Default);
  static void SetDataLinkReadOnly(TComponent* Self, TDataLink* Link, bool Value);
  static void SetDataLinkReadOnlyUnlessLoading(TComponent* Self, TDataLink* Link, bool Value);
  // Stored only when unbound, not empty and not the component's name (case ignored).
  static bool IsDataCaptionStored(TComponent* Self, TDataLink* Link, const String& Caption);
  // At design time an empty caption takes the component's new name.
  static bool CaptionFollowsName(TComponent* Self, TDataLink* Link, const String& Caption);
  static void GetChildren(TComponent* Self, const TGetChildProc& Proc, TComponent* Root) {
    Self->GetChildren(Proc, Root);
  }
  // Marks the component (and, when asked, what it owns, all the way down) as designed.
  static void SetDesigning(TComponent* Self, bool Value, bool SetChildren = true);
  // The owner's context, else the global one.
  static IPtr<IPmApplicationContext> GetAppContext(TComponent* Self);
};

// A field's texts as data protection allows: a field the data set's protection refuses
// reads as rsProtectedValue, and writing it raises "Field '%s' cannot be modified". A field
// without a data set, or of a data set without protection, is accessible.
String ProtectedAsString(TField* Self);
String ProtectedDisplayText(TField* Self);
String ProtectedText(TField* Self);
void ProtectedSetText(TField* Self, const String& Value);

// Operations on any control.
class TControlHelper {
 public:
  TControlHelper() = delete;
  // From the control, else its owner control, else its parent, each by the same rule.
  static bool Supports(TControl* Self, const TGUID& IID, void** Intf);
  template <class I>
  static bool Supports(TControl* Self, IPtr<I>& Intf) {
    IPtr<I> r;
    if (!Supports(Self, I::IID, r.out())) return false;
    Intf = std::move(r);
    return true;
  }
  // The run-time library's queries, under the helper.
  static bool SupportsIntf(IInterface* AIntf, const TGUID& IID, void** Intf) { return ::Supports(AIntf, IID, Intf); }
  static bool SupportsObject(TObject* AObject, const TGUID& IID, void** Intf) {
    return AObject && AObject->GetInterface(IID, Intf);
  }
  static bool IntfSupports(IInterface* AIntf, const TGUID& IID) { return ::Supports(AIntf, IID); }
  static bool ObjectSupports(TObject* AObject, const TGUID& IID) { return ::Supports(AObject, IID); }
  // Unless an action link supplies the caption.
  static bool IsCaptionStored(TControl* Self);
  // From a custom action that publishes Enabled: its Enabled, unless defaults are only
  // filled in and the control is disabled already.
  static void PmActionChange(TControl* Self, TObject* Sender, bool CheckDefaults);
  // The owner form is being created, or the owner control is loading.
  static bool InProcessLoading(TControl* Self);
  static String GetText(TControl* Self) { return Self->Caption(); }
  static TFont* GetFont(TControl* Self) { return Self->Font(); }
  static TColor GetColor(TControl* Self) { return Self->Color(); }
  static void SetOnClick(TControl* Self, TNotifyEvent Handler) { Self->SetOnClick(Handler); }
};

class TControlActionLink;

class TControlActionLinkHelper {
 public:
  TControlActionLinkHelper() = delete;
  // The caption follows the action.
  static bool IsCaptionLinked(TControlActionLink* Self);
};
