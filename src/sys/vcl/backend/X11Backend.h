// The X11 backend: top-level forms, popups and hints as X windows, input through Xlib,
// the CLIPBOARD selection and the screen's monitors. X calls happen on the main thread
// only; Wake (an eventfd) is the one call safe from any thread.
#pragma once

#include <memory>

#include "sys/vcl/backend/GuiBackend.h"

// Opens the display (null: $DISPLAY); null when it cannot be opened.
std::unique_ptr<IGuiBackend> CreateX11Backend(const char* display = nullptr);
// The X window id showing the form (0: none, or not the X11 backend); for tests and tools.
unsigned long X11WindowOf(IGuiBackend& backend, HWND wnd);
// The clipboard texts being sent to other programs in pieces; for tests.
size_t X11ClipboardTransfers(IGuiBackend& backend);
// Which extensions Monitors() asks (both by default); tests turn one off to reach the next.
void X11UseMonitorSources(IGuiBackend& backend, bool xinerama, bool randr);
// The virtual key of an X key symbol (0: none).
Word X11KeySymToVk(unsigned long sym);
// Makes "x11" choosable by PELLAM_GUI_BACKEND and $DISPLAY (done by linking the target).
void RegisterX11Backend();
