// The grid folder's own parts, not for the grid's users: the row cache, the wait-window board
// exchange of the roll columns, the active-record scope, the colour scheme and the unit's text
// and message helpers.
#pragma once

#include <vector>

#include "multigrid/uPmMultiGrid.h"
#include "sys/system/ScopeExit.h"

// ---------------------------------------------------------------------------------------------
// The row cache: one bitmap per buffered record, with the record's layout and image index.

class TPmActiveRows;

class TPmActiveRow : public TObject {
  PM_CLASS(TPmActiveRow, TObject)
 public:
  // Appended when Index < 0, else inserted at Index.
  TPmActiveRow(TPmActiveRows* AOwner, Integer Index);
  void BeforeDestruction() override;
  void CreateBitmap(Integer AHeight, Integer AWidth);
  void DropBitmap();
  void ResetLayout();
  void ResetImageIndex() { fImageIndex = -1; }
  bool Dirty() const { return FDirty || FBitmap == 0; }
  void SetDirty(bool Value);
  HBITMAP Bitmap();
  bool HasBitmap() const { return FBitmap != 0; }
  Integer Layout();
  Integer ImageIndex();

 private:
  Integer IndexInOwner() const;
  TPmActiveRows* FActiveRows;
  HBITMAP FBitmap = 0;
  bool FDirty = true;
  Integer FLayout = -1;
  Integer fImageIndex = -1;
};

class TPmActiveRows : public TObject {
  PM_CLASS(TPmActiveRows, TObject)
 public:
  explicit TPmActiveRows(TPmMultiGrid* AGrid);
  void BeforeDestruction() override;
  TPmMultiGrid* Grid() const { return FGrid; }
  // Creates the rows up to Index on demand.
  TPmActiveRow* GetRows(Integer Index);
  bool GetExists(Integer Index) const { return Index >= 0 && Index < RowsCount(); }
  // The rows that exist now (at most Count).
  Integer RowsCount() const { return static_cast<Integer>(FRows.size()); }
  void Clear();
  void Refresh();
  void Scroll(Integer ACount);
  HDC GetWorkDC() const { return FDC; }
  void ReleaseWorkDC();
  TCanvas* Canvas() const { return FCanvas; }
  HBITMAP HeaderBitmap() const { return FHeaderBitmap; }

  Integer Width() const { return FWidth; }
  void SetWidth(Integer Value);
  Integer Height() const { return FHeight; }
  void SetHeight(Integer Value);
  Integer Count() const { return FCount; }
  void SetCount(Integer Value);
  Integer WorkBitmapIndex() const { return FWorkBitmapIndex; }
  void SetWorkBitmapIndex(Integer Value);

 private:
  friend class TPmActiveRow;
  TPmMultiGrid* FGrid;
  std::vector<TPmActiveRow*> FRows;  // not owning: each row leaves the list when freed
  Integer FWorkBitmapIndex = -2;
  Integer FCount = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;
  HDC FDC = 0;
  TCanvas* FCanvas = nullptr;
  HBITMAP FHeaderBitmap = 0;
  HGDIOBJ FSaveBitmap = 0;
};

// ---------------------------------------------------------------------------------------------
// Swaps the calling thread's wait-window board and puts it back.

class TPmExchangeWaitWinBoard : public TObject {
  PM_CLASS(TPmExchangeWaitWinBoard, TObject)
 public:
  enum TPmForModalStatus { fmsNone, fmsAny, fmsModal, fmsModeless };
  // The contextual object under which rolls open docked in a site.
  static constexpr TGUID SiteContainerKey = "{C01BD842-03C4-11D3-A0FC-006008ABDC8E}"_guid;

  TPmExchangeWaitWinBoard() = default;
  void BeforeDestruction() override;
  void Init(const IPtr<IPmContext>& AContext, TPmForModalStatus AForModalStatus);
  void SetContext(const IPtr<IPmContext>& AContext) { fContext = AContext; }
  TPmForModalStatus ForModalStatus() const { return fForModalStatus; }
  void SetForModalStatus(TPmForModalStatus Value) { fForModalStatus = Value; }
  // True when the board was exchanged.
  bool OverrideBoard(const IPtr<IPmWaitWinBoard>& ANewBoard);
  bool OverrideWithNullBoard();
  void RestoreBoard();
  Integer Depth() const { return static_cast<Integer>(fPreviousBoards.size()); }

 private:
  // The boards replaced, with whether each push belongs to an override that applied.
  std::vector<IPtr<IPmWaitWinBoard>> fPreviousBoards;
  std::vector<bool> fApplied;
  TPmForModalStatus fForModalStatus = fmsNone;
  IPtr<IPmContext> fContext;
};

// ---------------------------------------------------------------------------------------------
// Moves the link's active record to a row for the duration of a read; moving it back follows
// the guard's rule, so a failure there never ends the host's process.
class TActiveRecordScope {
 public:
  TActiveRecordScope(TDataLink* ALink, Integer ARow)
      : fLink(ALink && ALink->Active() ? ALink : nullptr), fSaved(fLink ? fLink->ActiveRecord() : 0) {
    if (fLink) fLink->SetActiveRecord(ARow);
  }
  TActiveRecordScope(const TActiveRecordScope&) = delete;
  TActiveRecordScope& operator=(const TActiveRecordScope&) = delete;

 private:
  struct TRestore {
    TActiveRecordScope* Scope;
    void operator()() const {
      if (Scope->fLink && Scope->fLink->Active()) Scope->fLink->SetActiveRecord(Scope->fSaved);
    }
  };
  TDataLink* fLink;
  Integer fSaved;
  TScopeExit<TRestore> fRestore{TRestore{this}};
};

// ---------------------------------------------------------------------------------------------
// The colour scheme: style colours by name, or system colours outside the custom style.

class TPmMultiGridColors {
 public:
  static TColor GetBackgroundColor();
  static TColor GetColorForHorizontalLineRow(bool ARowLine);
  static TColor GetFocusedRowFrameColor(bool AFocused);
  static TColor GetHeaderFontColor(bool AFocused, bool AHot);
  static void GetColorsForRow(bool AReadOnly, bool AFocused, bool AIsActive, bool AIsSelect, bool AForcedRO,
                              bool AIsGap, TColor& ABrushColor, TColor& APenColor, TColor& AFontColor);
};

// ---------------------------------------------------------------------------------------------
// The unit's helpers.

// Pixel width of the text in the grid's font plus the larger of the width of "X" and 10.
Integer CaptionTextWidth(TPmMultiGrid* Grid, const String& AText);
// Back to 96-DPI units when the UI is scaled.
Integer ToDesignPixels(Integer AWidth);
// A typed number in the form the float conversion accepts, with the given settings.
String NormalizeNumberText(const String& AText, const TFormatSettings& AFS);
// The same with the calling thread's platform settings.
String NormalizeNumberText(const String& AText);
String ReplaceAll(const String& AText, const String& AOld, const String& ANew);
String RemoveChar(const String& AText, Char AChar);
TShiftState GetShiftState();
void RemovePendingMessage(HWND AWnd, UINT AMsg);
// The index in its layout of the visible column of the buffered row ARow under the point; 0 for none.
Integer MultiGridColumnAt(TPmMultiGrid& AGrid, Integer ARow, TPoint P);
