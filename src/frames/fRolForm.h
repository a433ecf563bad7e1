// The display of a roll (browse list): the roll's site is shown in a roll form of ours until
// it answers, again while it asks for another look, or docked into the host's window with
// the answer handed to the asking control later through the site request messenger.
#pragma once

#include "controls/uPmWaitWin.h"
#include "dynsql/Roll.Interfaces.h"
#include "frames/fSiteCnt.h"

class TPmParameters;

// --- What the host's context offers a roll display ---

struct IPmRollProvider : IInterface {
  static constexpr TGUID IID = "{655FE6F6-4EBD-4679-8194-104C91EA1B69}"_guid;
  virtual IPtr<IPmRoll> GetRoll(const TGUID& AClassID, Integer ASecurityMask) = 0;
};

// Nil for a service the context does not have.
struct IPmContextServiceProvider : IInterface {
  static constexpr TGUID IID = "{CFEBCB58-8F27-4E41-B6A6-E5D5789E5C2F}"_guid;
  virtual IPtr<IInterface> GetService(const TGUID& AClassID) = 0;
};
// The service that docks sites into the host's window (an IPmSiteContainerProvider).
inline constexpr TGUID PmSiteContainerProviderService = "{C01BD842-03C4-11D3-A0FC-006008ABDC8E}"_guid;
// The service that names the site the call comes from (an IPmActiveSite).
inline constexpr TGUID PmActiveSiteService = "{C01BD841-03C4-11D3-A0FC-006008ABDC8E}"_guid;

struct IPmActiveSite : IInterface {
  static constexpr TGUID IID = "{C01BD840-03C4-11D3-A0FC-006008ABDC8E}"_guid;
  virtual TGUID GetSiteID() = 0;
};

struct IPmSiteDockNotify : IInterface {
  static constexpr TGUID IID = "{8368548F-C1A9-4632-A947-6001FB150FA1}"_guid;
  virtual void BeforeDock() = 0;
  virtual void AfterDock() = 0;
};

// Posted to a roll form: it takes the thread's wait windows into its caption.
constexpr UINT PM_SET_WAITWIN_BOARD = 17454;

// The large roll form: its geometry is kept per site class under "RollFormContainers".
class TRollForm : public TSiteContainerForm {
  PM_CLASS(TRollForm, TSiteContainerForm)
 public:
  explicit TRollForm(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  const IPtr<IPmRoll>& Roll() const { return fRoll; }
  // A form that carries the roll hands the site back to it when it closes.
  void SetRoll(const IPtr<IPmRoll>& ARoll) { fRoll = ARoll; }
  // A place of the form's size near ARect that lies on a monitor.
  void NormalizePosition(const TRect& ARect);

  String GetPropertiesSection() override { return u"RollFormContainers"; }
  void LoadStoredProperties() override;
  void LoadingProperties(TPmParameters* AParams) override;
  void SavingProperties(TPmParameters* AParams) override;
  IPtr<IPmSiteContainer> NewContainer() override;
  void LinkContainer(TPmFormSiteContainer* AContainer) override;

  virtual IPtr<IPmWaitWinBoard> NewWaitWinBoard();
  // Posts PM_SET_WAITWIN_BOARD: the board changes hands from the message loop.
  virtual void SetWaitWinBoard();

  // The normal-position rectangle and the show state (1 normal, 3 maximised).
  Integer StoredLeft() const { return fLeft; }
  Integer StoredTop() const { return fTop; }
  Integer StoredWidth() const { return fWidth; }
  Integer StoredHeight() const { return fHeight; }
  Integer StoredState() const { return fState; }

 protected:
  void CreateParams(TCreateParams& AParams) override;
  void WndProc(TMessage& AMsg) override;
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void WMSetWaitWinBoard();

  Integer fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
  Integer fState = 1;
  IPtr<IPmWaitWinBoard> fWaitWinBoard;
  bool fWaitWinBoardExchanged = false;
  IPtr<IPmWaitWinBoard> fOldWaitWinBoard;

 private:
  bool fLoading = false;
  IPtr<IPmRoll> fRoll;
};

struct IPmShowRoll : IInterface {
  static constexpr TGUID IID = "{7D5CD5D4-C98A-4C83-BF91-672C630D800C}"_guid;
  virtual bool Execute(const IPtr<IPmContext>& AContext, TCustomForm* AParentForm, const IPtr<IPmRoll>& ARoll,
                       TPmParameters* AParams, const String& ASiteCommand) = 0;
};

// One display of a roll.
class TPmShowRoll : public TImplements<TPmInterfacedObject, IPmShowRoll> {
  PM_CLASS(TPmShowRoll, TImplements<TPmInterfacedObject, IPmShowRoll>)
 public:
  TPmShowRoll() = default;
  // True when the site answered its request with a choice (then in AParams); false when
  // the user left, the site answered no, or the roll was docked ("_AsyncRequest" true).
  bool Execute(const IPtr<IPmContext>& AContext, TCustomForm* AParentForm, const IPtr<IPmRoll>& ARoll,
               TPmParameters* AParams, const String& ASiteCommand) override;
  virtual void ShowFormModal(TCustomForm* AForm, TCustomForm* AParentForm);

 private:
  struct TDisplay;
  void PrepareSite(TDisplay& D);
  void InitRequest(TDisplay& D);
  TRollForm* NewFormDetailed(TDisplay& D);
  TRollForm* NewFormNotDetailed(TDisplay& D);
  void ShowRollForm(TDisplay& D, TRollForm* AForm);
  void DockSite(TDisplay& D, bool AWithoutDecision, const IPtr<IPmSiteContainerProvider>& AProvider);
};

bool ShowRoll(const IPtr<IPmContext>& AContext, TCustomForm* AParentForm, const IPtr<IPmRoll>& ARoll,
              TPmParameters* AParams, const String& ASiteCommand);
// The context's roll of the class under the mask, shown.
bool ShowRollByClassID(const IPtr<IPmContext>& AContext, TCustomForm* AParentForm, const TGUID& AClassID,
                       TPmParameters* AParams, Integer ASecurityMask, const String& ASiteCommand);

void InitializeRollForm();
void FinalizeRollForm();
