// The choice dialog: one of several texts in a radio group, with a hint line per choice and an
// optional help button. Built in code with the geometry of its designed form.
#pragma once

#include <vector>

#include "sys/vcl/ctl/Forms.h"

class TNCLPanel;
class TNCLButton;
class TLabel;
class TRadioGroup;
class TStringList;

class TChoiceDialogForm : public TForm {
  PM_CLASS(TChoiceDialogForm, TForm)
 public:
  explicit TChoiceDialogForm(TComponent* AOwner = nullptr);
  ~TChoiceDialogForm() override;

  // The hint of the index (line 0 below 0, the last past the end) when there are hints; an
  // empty one leaves the line as it was.
  void SetHintIndex(Integer AIndex);

  TNCLPanel* pnAllBottom = nullptr;
  TNCLPanel* pnClient = nullptr;
  // The layer's radio group stands in for the platform layer's one.
  TRadioGroup* rgChoices = nullptr;
  TNCLPanel* pnBottom = nullptr;
  TNCLPanel* pnButtons = nullptr;
  TNCLButton* btnOK = nullptr;
  TNCLButton* btnCancel = nullptr;
  TNCLPanel* pnHelp = nullptr;
  TNCLButton* btnHelp = nullptr;
  TNCLPanel* pnInfo = nullptr;
  TLabel* lblInfo = nullptr;
  Integer fHelpContext = 0;
  TStringList* fHints = nullptr;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  friend Integer ShowChoiceDialog(TCustomForm*, const String&, const std::vector<String>&, Integer, Integer,
                                  const String&);
  void btnOKClick(TObject* Sender);
  void btnHelpClick(TObject* Sender);
  void rgChoicesClick(TObject* Sender);
  void ChoiceDblClick(TObject* Sender);
};

// The position in AChoices of the chosen text, or -1 when cancelled. Empty texts are not
// offered; AIndex names the choice preselected.
Integer ShowChoiceDialog(TCustomForm* AParentForm, const String& ACaption, const std::vector<String>& AChoices,
                         Integer AIndex, Integer AHelpContext, const String& AHints);
