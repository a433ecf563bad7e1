/*
 * Implements the application interface for a module, where no form, message loop or window exists.
 * Each accessor and action defined here goes straight to one local helper that throws
 * ENotImplmented, so a caller learns at once that it relied on something the module does not
 * offer. The message texts declared in iToolApp.h are also defined here.
 */
#include "driver/iDLLApplication.h"

#include "driver/iToolApp.h"

PM_CLASS_IMPL(EDLLApplication)
PM_CLASS_IMPL(ENotImplmented)
PM_CLASS_IMPL(EToolApp)
PM_CLASS_IMPL(ELogInstanceIsNil)
PM_CLASS_IMPL(EAppContextIsNil)
PM_CLASS_IMPL(TPmDLLApplication)

const Char* const rsLogInstanceIsNil = u"Logování není dostupné! Text zprávy:\r\n%s";
const Char* const rsAppContextIsNil = u"Aplikační kontext není dostupný!";

namespace {
// The functions below that return a value have no return statement of their own. They may end this
// way because [[noreturn]] promises that control does not come back from this call.
[[noreturn]] void NotImplemented() { throw ENotImplmented(u"Method not implemented in DLLApplication"); }
}  // namespace

TPmExceptionEvent TPmDLLApplication::GetOnException() { NotImplemented(); }
void TPmDLLApplication::SetOnException(const TPmExceptionEvent&) { NotImplemented(); }
String TPmDLLApplication::GetTitle() { NotImplemented(); }
void TPmDLLApplication::SetTitle(const String&) { NotImplemented(); }
NativeUInt TPmDLLApplication::GetHandle() { NotImplemented(); }
bool TPmDLLApplication::GetMainFormOnTaskBar() { NotImplemented(); }
void TPmDLLApplication::SetMainFormOnTaskBar(bool) { NotImplemented(); }
bool TPmDLLApplication::GetTerminated() { NotImplemented(); }
void TPmDLLApplication::CreateForm(TClass, void*) { NotImplemented(); }
void TPmDLLApplication::ProcessMessages() { NotImplemented(); }
void TPmDLLApplication::Terminate() { NotImplemented(); }
bool TPmDLLApplication::GetShowMainForm() { NotImplemented(); }
void TPmDLLApplication::SetShowMainForm(bool) { NotImplemented(); }
String TPmDLLApplication::GetExeName() { NotImplemented(); }
void TPmDLLApplication::ShowException(Exception*) { NotImplemented(); }
TObject* TPmDLLApplication::GetMainForm() { NotImplemented(); }
void TPmDLLApplication::CreateHandle() { NotImplemented(); }
TPmMessageEvent TPmDLLApplication::GetOnMessage() { NotImplemented(); }
void TPmDLLApplication::SetOnMessage(const TPmMessageEvent&) { NotImplemented(); }
