/*
 * A progress bar keeps its range, step and position in fields and mirrors them to a native window
 * while one exists. CreateWnd pushes the fields into a new window and DestroyWnd reads the
 * position back, so values set before or between windows are kept. Stepping wraps past the
 * maximum, while StepBy stops at the ends, and painting draws the bar from the same numbers.
 */
#include "sys/vcl/ctl/ComCtrls.h"

#include <algorithm>

#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TProgressBar)

namespace {
constexpr Cardinal PBS_VERTICAL = 0x4;
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(fLeft, fTop, 150, 17); }

void TProgressBar::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  CreateSubClass(params, PROGRESS_CLASS);
  if (fOrientation == pbVertical) params.Style |= PBS_VERTICAL;
}

void TProgressBar::CreateWnd() {
  inherited::CreateWnd();
  // The range goes first: the native control limits a position to the range it has at that moment.
  SendMessage(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(fMin), fMax);
  SendMessage(Handle(), PBM_SETSTEP, static_cast<WPARAM>(fStep), 0);
  SendMessage(Handle(), PBM_SETPOS, static_cast<WPARAM>(fPosition), 0);
}

void TProgressBar::DestroyWnd() {
  // Position() must ask the window while it still exists; the next CreateWnd sends this value on.
  fPosition = Position();
  inherited::DestroyWnd();
}

void TProgressBar::SetParams(Integer min, Integer max) {
  if (max < min) throw EInvalidOperation(u"Property value out of range (" + ClassName() + u")");
  fMin = min;
  fMax = max;
  // A narrower range pulls the position in: 80 becomes 50 when 0..100 turns into 0..50.
  fPosition = std::clamp(fPosition, fMin, fMax);
  if (HandleAllocated()) SendMessage(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(fMin), fMax);
}

Integer TProgressBar::Position() {
  return HandleAllocated() ? static_cast<Integer>(SendMessage(Handle(), PBM_GETPOS, 0, 0)) : fPosition;
}

void TProgressBar::SetPosition(Integer value) {
  fPosition = std::clamp(value, fMin, fMax);
  if (HandleAllocated()) SendMessage(Handle(), PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

void TProgressBar::SetStep(Integer value) {
  fStep = value;
  if (HandleAllocated()) SendMessage(Handle(), PBM_SETSTEP, static_cast<WPARAM>(value), 0);
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
  if (fOrientation == value) return;
  fOrientation = value;
  // The direction is a window style set in CreateParams, so it takes a new window.
  RecreateWnd();
}

void TProgressBar::StepIt() {
  if (HandleAllocated()) {
    SendMessage(Handle(), PBM_STEPIT, 0, 0);
    return;
  }
  // As the window does: past Max the overshoot counts on from Min.
  Int64 next = Int64{fPosition} + fStep;
  // With 0..100, position 95 and step 10, 105 becomes 0 + (105 - 100 - 1) % 101 = 4.
  if (next > fMax) next = fMin + (next - fMax - 1) % (Int64{fMax} - fMin + 1);
  fPosition = static_cast<Integer>(std::max<Int64>(next, fMin));
}

void TProgressBar::StepBy(Integer delta) {
  // Summed in 64 bits, so a large delta is clamped and cannot overflow.
  SetPosition(static_cast<Integer>(std::clamp<Int64>(Int64{Position()} + delta, fMin, fMax)));
}

void TProgressBar::PaintWindow(HDC dc) {
  PaintOnDc(this, dc, [this](TCanvas* canvas) {
    TRect rc = GetClientRect();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(rc);
    // The span is at least 1, so an empty range does not divide by zero. At 50 of 0..200 a bar 150
    // wide fills 150 * 50 / 200 = 37 pixels.
    const Int64 span = std::max<Int64>(1, Int64{fMax} - fMin), done = Int64{Position()} - fMin;
    TRect bar = rc;
    if (fOrientation == pbHorizontal)
      bar.Right = rc.Left + static_cast<Integer>(rc.Width() * done / span);
    else
      bar.Top = rc.Bottom - static_cast<Integer>(rc.Height() * done / span);
    canvas->Brush()->SetColor(clHighlight);
    if (!bar.IsEmpty()) canvas->FillRect(bar);
  });
  inherited::PaintWindow(dc);
}

void InitializeComCtrls() {
  using P = TProgressBar;
  RegisterPublishedProperties(P::StaticClass(), {PublishedProperty<P>(u"Min", &P::Min, &P::SetMin),
                                                 PublishedProperty<P>(u"Max", &P::Max, &P::SetMax),
                                                 PublishedProperty<P>(u"Step", &P::Step, &P::SetStep)});
  RegisterComponentClass<TProgressBar>();
}

void FinalizeComCtrls() {
  UnregisterMessageHandlers(TProgressBar::StaticClass());
  UnregisterPublishedProperties(TProgressBar::StaticClass());
  UnregisterComponentFactory(TProgressBar::StaticClass());
  UnRegisterClass(TProgressBar::StaticClass());
}
