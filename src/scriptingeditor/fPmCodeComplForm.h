// The code editor's completion popup: it owns the completion parser, fills its declaration
// tree from script texts, from a compiled script object and from the reserved words, shows
// the candidates of a request drawn with kind, class, name, arguments and module, and hands
// the chosen one to its owner. It never takes the focus: the editor steers it.
#pragma once

#include "backend/iPellam.h"
#include "scripting/uISParser.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"

class TPmListBox;
class TPmMemo;
class TscScript;
class TscCustomVariable;

using TCompletionEvent = TMethodPtr<void(TObject* Sender, TCcParEntity* AParEntity, Integer AIndex)>;

class TPmCodeComplForm : public TForm {
  PM_CLASS(TPmCodeComplForm, TForm)
 public:
  explicit TPmCodeComplForm(TComponent* AOwner = nullptr);
  void AfterConstruction() override;
  static void RegisterMessages();

  // Drops the whole tree unless appending; appending with its uses drops the module and the
  // units it uses, else the module alone. An empty name is "-loc-".
  void ParseSS(TStringList* ASS, bool AAppend, const String& ANameStream, bool AWithImplementation,
               bool AWithUses);
  // The items of the script and of its parents as "-sys-" entities, members under their class.
  void ReadFromScript(TscScript* AscScript);
  void AddReserved();
  // Fills the list with the candidates; false at once while another request runs.
  bool CorrrectCompletion(const String& AFilter, const String& AParentClass, const String& ANameStream,
                          Integer ALine);
  void DoCompletion();
  // Below the control's top-left corner, moved by Value; flipped near the screen's edges.
  void SetPosition(TWinControl* Sender, TPoint Value);
  // Without activation.
  void Show();
  void Hide();
  void ClearEntities(const String& AModuleName) { fCcPasPar->ClearEntitiesByModuleName(AModuleName); }
  void ClearEntitiesWithoutBasic() { fCcPasPar->ClearEntitiesWithoutBasic(); }
  TCcParEntity* FindEntityByName(TCcParEntity* AParent, const String& AName) {
    return fCcPasPar->FindEntityByName(AParent, AName, 0);
  }
  String FindProcOrFunc(TObject* AParent, const String& ANameEnt);
  String LocParamForNameEnt(TCcParEntity* AEnt);

  TPmListBox* ListBox() const { return lbCompletion; }
  TPmMemo* ReservedMemo() const { return mmReserved; }
  TCompletionEvent OnCompletion() const { return fOnCompletion; }
  void SetOnCompletion(TCompletionEvent value) { fOnCompletion = value; }
  const TCcGetUsesStreamEvent& OnGetUsesStreamEvent() const { return fCcPasPar->OnGetUsesStreamEvent; }
  void SetOnGetUsesStreamEvent(TCcGetUsesStreamEvent value) { fCcPasPar->OnGetUsesStreamEvent = std::move(value); }
  TCcPasPar* Parser() const { return fCcPasPar.get(); }
  TStringList* DataTree() const { return fDataTree.get(); }
  bool FindFromBegin() const { return fFindFromBegin; }
  void SetFindFromBegin(bool value) { fFindFromBegin = value; }
  IPtr<IPmContext> SiteContext() const { return fSiteContext; }
  void SetSiteContext(const IPtr<IPmContext>& value) { fSiteContext = value; }
  Integer RequiredWidth() const { return fRequiredWidth; }
  void SetRequiredWidth(Integer value) { fRequiredWidth = value; }

  void FormShow(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void lbCompletionDblClick(TObject* Sender);
  void lbCompletionDrawItem(TWinControl* Control, Integer Index, const TRect& Rect, TOwnerDrawStates State);
  void lbCompletionKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

 protected:
  void CreateParams(TCreateParams& params) override;
  void WMMouseActivate(TMessage& msg);

 private:
  void ReadItem(TscCustomVariable* AItem, TCcParEntity* AParent);
  bool ReadBoolSetting(const String& AName, bool ADefault);

  TPmListBox* lbCompletion = nullptr;
  TPmMemo* mmReserved = nullptr;
  TColor fColor = clNone;
  TCompletionEvent fOnCompletion;
  std::unique_ptr<TCcPasPar> fCcPasPar;
  String fFilter;
  bool fFindFromBegin = true;
  std::unique_ptr<TStringList> fDataTree;
  IPtr<IPmContext> fSiteContext;
  Integer fRequiredWidth = 0;
};

// The kind's caption in the list ("function", "local var", ... "unknown").
String CodeComplKindCaption(TCcStatementType AKind);

void InitializePmCodeComplForm();
void FinalizePmCodeComplForm();
