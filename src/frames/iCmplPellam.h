// How visual components find the working context and object space that apply to them, whether
// a control sits on a site form, and the user's default for showing and sorting object lists.
#pragma once

#include <span>

#include "backend/iPellam.h"

class TControl;

using TPmOnGetObjectSpaceEvent = TMethodPtr<IPtr<IPmObjectSpace>(TObject* Sender)>;

// Marks the host's site forms; only asked for.
struct IPmSiteForm : IInterface {
  static constexpr TGUID IID = "{196D25CE-7F31-420C-AA85-BCC30A3ED60D}"_guid;
};

class CFxCmplPellam {
 public:
  CFxCmplPellam() = delete;
  // The event (called with Sender nil) wins; else the first component that gives a context.
  static IPtr<IPmContext> FindContext(const TPmOnGetContextEvent& AEvent, std::span<TComponent* const> AComponents);
  // The event wins; else the object space of the first context found (even a nil one).
  static IPtr<IPmObjectSpace> FindObjectSpace(const TPmOnGetObjectSpaceEvent& AEvent,
                                              std::span<TComponent* const> AComponents);
  static bool IsControlOnSiteForm(TControl* AControl);
  // Nothing for a nil object space; an empty store gives True and False.
  static void LoadDefaultValueOfSorting(const IPtr<IPmObjectSpace>& AObjectSpace, bool& AShowFirstDisplayName,
                                        bool& ASorted);
  static void SaveDefaultValueOfSorting(const IPtr<IPmObjectSpace>& AObjectSpace, bool AShowFirstDisplayName,
                                        bool ASorted);

 private:
  static IPtr<IPmContext> ContextOf(TObject* AComponent);
  static IPtr<IPmContext> FindContextOf(TComponent* AComponent);
};

// Installs the combo edits' context look-up (the editors' layer stands below the contexts).
void InitializeCmplPellam();
void FinalizeCmplPellam();
