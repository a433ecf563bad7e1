// Recording frame forms made by a fake class factory on the global context, fake docks and
// recording frames for the frames framework's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "backend/iClassFactory.h"
#include "controls/iDataSet.h"
#include "frames/iFrameForms.h"
#include "frames/uFrame.h"
#include "frames/uFrameController.h"
#include "persistence/uParams.h"

namespace frametest {

// Supplies doubles that write the calls they receive as text, so that a test can compare a whole
// sequence with one string. The scope object registers the fake factory on the global context, and
// a frame under test then gets its form or converter from there by class ID. The recording frame
// serves the other side, standing in for a frame handed to a controller. The recording doubles
// hold the log by reference, so the log must be declared before them and outlive them.
constexpr TGUID kFormA = "{A0000000-0000-0000-0000-00000000000A}"_guid;
constexpr TGUID kFormB = "{B0000000-0000-0000-0000-00000000000B}"_guid;
constexpr TGUID kConverter = "{C0000000-0000-0000-0000-00000000000C}"_guid;
// The factory answers null for this ID, while kConverter yields an object that is no frame form;
// the two exercise different ways for a form's creation to fail.
constexpr TGUID kNoObject = "{D0000000-0000-0000-0000-00000000000D}"_guid;

// Calls in order, as "Who.Call(args)" or just "Call(args)".
struct TCallLog {
  std::vector<String> calls;
  void Add(const String& ACall) { calls.push_back(ACall); }
  // The calls since the last Take, space-separated, less the form set-up calls when asked.
  String Take(bool ASkipSetUp = false) {
    // Names are compared whole, so a call logged with arguments does not match. SetName is not in
    // the list and stays in the result.
    static const std::vector<String> setUp = {u"SetFrameController", u"SetFrameContext", u"ConnectToAppContext",
                                              u"InitContext", u"SetDataSource", u"AfterDocked"};
    String r;
    for (const String& c : calls) {
      // Dock carries its path as an argument, so it is matched by prefix. For example "Create(A)",
      // "Dock(Dlg.Page)", "Activate" gives "Create(A) Activate".
      if (ASkipSetUp && (std::find(setUp.begin(), setUp.end(), c) != setUp.end() || c.rfind(u"Dock(", 0) == 0))
        continue;
      if (!r.empty()) r += u" ";
      r += c;
    }
    // Skipped calls are dropped as well; a later Take does not bring them back.
    calls.clear();
    return r;
  }
};

// Keeps a null crate apart from an empty one: the first logs as Load(nil), the second as Load().
inline String CrateText(TPmParameter* ACrate) { return ACrate ? TPmParameter::TextOf(ACrate) : String(u"nil"); }

// A frame form: keeps a "Width" setting, focuses the field "F", vetoes leaving on demand.
class TFakeFrameForm
    : public TImplements<TPmInterfacedObject, IPmFrameForm, IPmFrame, IPmFrameControllerInjection, IPmDisposable,
                         IPmAppContext2, IPmContextualObject2> {
 public:
  TFakeFrameForm(TCallLog& ALog, String AClass) : log(ALog), cls(std::move(AClass)) {}
  // Counts real destruction, not Dispose, so a form kept alive by a reference cycle shows up as a
  // missing count.
  ~TFakeFrameForm() override { ++Destroyed(); }
  // One counter for the whole process that is never reset; tests compare the difference from a
  // value read beforehand.
  static int& Destroyed() {
    static int n = 0;
    return n;
  }
  // IPmFrameForm
  void ParentVisible(bool) override { log.Add(u"ParentVisible"); }
  void Dock(IPmWinControl* AParent) override {
    // Logged before the failure is raised, so a failed docking still leaves its entry.
    log.Add(u"Dock(" + (AParent ? AParent->TabbedParentPath() : String(u"nil")) + u")");
    if (failDock) throw Exception(u"dock failed");
  }
  void AfterDocked() override { log.Add(u"AfterDocked"); }
  TDataSource* GetDataSource() override { return dataSource; }
  void SetDataSource(TDataSource* AValue) override {
    log.Add(u"SetDataSource");
    dataSource = AValue;
  }
  void ActivateDataSource() override { log.Add(u"ActivateDataSource"); }
  void SetFrameContext(IPmFrameContextContainer* AValue) override {
    log.Add(u"SetFrameContext");
    context = AValue;
  }
  // IPmFrame
  void Activate() override { log.Add(u"Activate"); }
  void Deactivate() override { log.Add(u"Deactivate"); }
  // The answer is fixed: whether a frame is active is the frame's own state, and the tests see it
  // report true over this form.
  bool GetActivated() override { return false; }
  void Refresh() override { log.Add(u"Refresh"); }
  String GetName() override {
    // Logged because the frame asks an existing form for its name when it works out the settings
    // key, giving "GetName Save" or "GetName Load(...)".
    log.Add(u"GetName");
    return name;
  }
  void SetName(const String& AValue) override {
    log.Add(u"SetName(" + AValue + u")");
    name = AValue;
  }
  void LoadProperties(TPmParameters* ACrate) override {
    log.Add(u"Load(" + CrateText(ACrate) + u")");
    // Both a null crate and one without "Width" leave the width empty.
    width = ACrate ? ACrate->ParamAsString(u"Width", u"") : String();
  }
  void SaveProperties(TPmParameters* ACrate) override {
    log.Add(u"Save");
    // The crate must not be null here. An existing "Width" is overwritten rather than doubled, and
    // the log entry carries no text because tests read the crate itself.
    ACrate->GetOrCreateParam(dtString, u"Width")->SetAsString(width);
  }
  void ResetToDefault() override { log.Add(u"ResetToDefault"); }
  bool GetReadOnly() override {
    log.Add(u"GetReadOnly");
    return readOnly;
  }
  void SetReadOnly(bool AReadOnly) override {
    log.Add(AReadOnly ? u"SetReadOnly(1)" : u"SetReadOnly(0)");
    readOnly = AReadOnly;
  }
  void FocusControl(TDataSource*, const String& AFieldName, bool& AFocused) override {
    log.Add(u"FocusControl(" + AFieldName + u")");
    // The field name picks the outcome: "boom" raises, "F" reports success, and another name such
    // as "X" leaves AFocused as it was.
    if (AFieldName == u"boom") throw Exception(u"focus failed");
    if (AFieldName == u"F") AFocused = true;
  }
  bool CanLeave() override {
    log.Add(u"CanLeave");
    return canLeave;
  }
  void Resync() override { log.Add(u"Resync"); }
  void SetFirstFocus() override { log.Add(u"SetFirstFocus"); }
  // The rest
  void SetFrameController(IPmFrameController* AValue) override {
    log.Add(u"SetFrameController");
    controller = AValue;
  }
  void Dispose() override {
    log.Add(u"Dispose(" + cls + u")");
    // The references go before the possible exception below, so even a form whose Dispose fails no
    // longer holds its controller or context.
    controller = nullptr;
    context = nullptr;
    if (failDispose) throw EConvertError(u"clean-up");
  }
  void ConnectToAppContext(const IPtr<IPmApplicationContext>&) override { log.Add(u"ConnectToAppContext"); }
  void InitContext(const IPtr<IPmContext>&) override { log.Add(u"InitContext"); }

  TCallLog& log;
  String cls;
  String name;
  String width;
  bool readOnly = false;
  // False by default, so a "true" from a frame without a visible form can be told from an answer
  // given by the form.
  bool canLeave = false;
  bool failDock = false;
  bool failDispose = false;
  TDataSource* dataSource = nullptr;
  // A counted reference back to the controller, and so a possible cycle until Dispose clears it.
  IPtr<IPmFrameController> controller;
  IPtr<IPmFrameContextContainer> context;
};

// Moves an older "OldWidth" member of the crate into the frame's new node.
class TFakeConverter : public TImplements<TPmInterfacedObject, IPmFrameDataConversion> {
 public:
  explicit TFakeConverter(TCallLog& ALog) : log(ALog) {}
  void Convert(TPmParameters* ACrate, TPmParameters* ANode) override {
    log.Add(u"Convert(" + ANode->Name() + u")");
    // Reads from the whole crate and writes into the node, leaving "OldWidth" where it is. A "?"
    // in the result means that the crate had no such member.
    ANode->GetOrCreateParam(dtString, u"Width")->SetAsString(ACrate->ParamAsString(u"OldWidth", u"?"));
  }
  TCallLog& log;
};

class TFakeFrameFactory : public TACeImplements<TPmApplicationContextExtension, IPmClassFactory> {
 public:
  explicit TFakeFrameFactory(TCallLog& ALog) : log(ALog) {}
  IPtr<IInterface> CreateObject(const TGUID& AClassID) override {
    // The converter is made without a Create entry; its use shows in the log as Convert(...).
    if (AClassID == kConverter) return IPtr<IInterface>(static_cast<IPmFrameDataConversion*>(New<TFakeConverter>(log)));
    if (AClassID != kFormA && AClassID != kFormB) return nullptr;
    log.Add(AClassID == kFormA ? u"Create(A)" : u"Create(B)");
    TFakeFrameForm* form = New<TFakeFrameForm>(log, AClassID == kFormA ? u"A" : u"B");
    form->failDock = failNextDock;
    // The failure is used up by one form, so the next attempt docks normally.
    failNextDock = false;
    last = form;
    return IPtr<IInterface>(static_cast<IPmFrameForm*>(form));
  }
  TCallLog& log;
  bool failNextDock = false;
  // Points to the latest form and is valid only while that form is still held elsewhere.
  TFakeFrameForm* last = nullptr;  // not held: the frame owns it
};

// Registers the fake factory on the global context for the test's duration.
struct TFrameFactoryScope {
  explicit TFrameFactoryScope(TCallLog& ALog) : factory(New<TFakeFrameFactory>(ALog)) {
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->RegisterExtension(IPmClassFactory::IID, static_cast<IPmClassFactory*>(factory.get()));
  }
  // The body runs before the factory member is released, so the factory is still alive while the
  // context lets go of it.
  ~TFrameFactoryScope() {
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->UnregisterExtension(IPmClassFactory::IID, false);
  }
  TFakeFrameFactory* operator->() const { return factory.get(); }
  IPtr<TFakeFrameFactory> factory;
};

// A dock with no control behind it. Only its path, which becomes the first part of a frame's
// settings key, and its visibility carry information.
class TFakeDock : public TImplements<TInterfacedObject, IPmWinControl> {
 public:
  TFakeDock(String APath, bool AVisible) : path(std::move(APath)), visible(AVisible) {}
  TWinControl* GetParent() override { return nullptr; }
  void SetParent(TWinControl*) override {}
  TWinControl* GetControl() override { return nullptr; }
  String TabbedParentPath() override { return path; }
  bool IsOnVisiblePage() override { return visible; }
  String path;
  bool visible;
};

// A frame as the controller sees it: every call logged as "name.Call".
class TRecFrame
    : public TImplements<TInterfacedObject, IPmFrame, IPmFrame2, IPmFrameSetup, IPmAppContext2, IPmContextualObject2,
                         IPmFrameControllerInjection, IPmDisposable> {
 public:
  TRecFrame(TCallLog& ALog, String AName, IPmWinControl* ADock = nullptr) : log(ALog), name(std::move(AName)), dock(ADock) {}
  // The name is read at the time of the call, so entries made after SetName carry the new name.
  void Rec(const String& ACall) { log.Add(name + u"." + ACall); }
  void Activate() override {
    Rec(u"Activate");
    // Set before the callback, so code run from onActivate already sees the frame as active.
    activated = true;
    if (onActivate) onActivate();
  }
  void Deactivate() override {
    Rec(u"Deactivate");
    activated = false;
  }
  bool GetActivated() override { return activated; }
  void Refresh() override {
    Rec(u"Refresh");
    if (onRefresh) onRefresh();
  }
  // Not logged, unlike the fake form's GetName, so lookups by name leave no trace in the log.
  String GetName() override { return name; }
  void SetName(const String& AValue) override { name = AValue; }
  void LoadProperties(TPmParameters* ACrate) override { Rec(u"Load(" + CrateText(ACrate) + u")"); }
  void SaveProperties(TPmParameters* ACrate) override { Rec(u"Save(" + CrateText(ACrate) + u")"); }
  void ResetToDefault() override { Rec(u"ResetToDefault"); }
  bool GetReadOnly() override { return false; }
  void SetReadOnly(bool AReadOnly) override { Rec(AReadOnly ? u"SetReadOnly(1)" : u"SetReadOnly(0)"); }
  void FocusControl(TDataSource*, const String& AFieldName, bool& AFocused) override {
    Rec(u"FocusControl");
    // The frame claims the field that bears its own name, which lets a test with several frames
    // choose the one that finds the focus.
    if (AFieldName == name) AFocused = true;
  }
  bool CanLeave() override {
    Rec(u"CanLeave");
    return canLeave;
  }
  void Resync() override { Rec(u"Resync"); }
  void SetFirstFocus() override { Rec(u"SetFirstFocus"); }
  void DatasetChangedOn(TDataSource*, IPmDatasetEvents*) override { Rec(u"DatasetChangedOn"); }
  IPtr<IPmWinControl> GetDock() override { return dock; }
  void SetDock(IPmWinControl* AValue) override { dock = AValue; }
  TDataSource* GetDataSource() override { return nullptr; }
  void SetDataSource(TDataSource*) override {}
  TGUID GetCLSID() override { return {}; }
  void SetCLSID(const TGUID&) override {}
  IPtr<IPmFrameContextContainer> GetFrameContext() override { return nullptr; }
  TGUID GetDataConversionCLSID() override { return {}; }
  void SetDataConversionCLSID(const TGUID&) override {}
  IPtr<IPmFrameDataStamp> GetDataStamp() override { return nullptr; }
  void SetDataStamp(IPmFrameDataStamp*) override {}
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& A) override {
    // A null context is logged differently, so disconnecting can be told from connecting.
    Rec(A ? u"ConnectToAppContext" : u"ConnectToAppContext(nil)");
  }
  void InitContext(const IPtr<IPmContext>& A) override { Rec(A ? u"InitContext" : u"InitContext(nil)"); }
  void SetFrameController(IPmFrameController* AValue) override {
    Rec(u"SetFrameController");
    controller = AValue;
  }
  void Dispose() override {
    Rec(u"Dispose");
    // Breaks the counted reference to the controller, which may itself hold this frame.
    controller = nullptr;
  }
  TCallLog& log;
  String name;
  IPtr<IPmWinControl> dock;
  bool activated = false;
  // True by default, the opposite of the fake form, so a frame blocks leaving only where a test
  // asks for it.
  bool canLeave = true;
  // Optional hooks that run inside the call, after it is logged, so a test can act in the middle
  // of a controller's work.
  std::function<void()> onActivate;
  std::function<void()> onRefresh;
  IPtr<IPmFrameController> controller;
};

}  // namespace frametest
