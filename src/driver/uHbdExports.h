// The bodies of the module's thirteen exports (the module's own functions only forward).
// Every call answers its failure result for any exception, when there is no driver object
// and once the module's finalisation has begun. The calls are serialised by one lock that
// the same thread may take again, so concurrent callers get the answers of some serial
// order and an export called from inside another one (a host's message handled while a
// dialog of the module is open) does not wait for itself.
// A host's fork waits for nothing here. In its child, the exports answer as in the parent
// when no other thread was inside one at the fork, else their failure results at once.
#pragma once

#include <cstdint>

namespace HbdExports {

int32_t GetDriverName(char16_t* buffer, int32_t size) noexcept;
// Writes the 16 bytes of the GUID record; zeros on failure. A null pointer is ignored.
void GetDriverID(void* guid16) noexcept;
int32_t GetBankInfo() noexcept;
int32_t GetSupportedStructureID() noexcept;
int32_t GetWhoIsWho() noexcept;
int32_t InitDriverProperties(const void* data, int32_t size) noexcept;
int32_t EditProperties(int32_t unused) noexcept;
int32_t GetPropertiesSize() noexcept;
int32_t GetPropertiesData(void* buffer, int32_t size) noexcept;
int32_t SendPaymentOrder(const void* data, int32_t size) noexcept;
int32_t ReceiveBankStatement() noexcept;
int32_t GetReceivedData(void* buffer, int32_t size) noexcept;
int32_t SetExtraProperty(const char16_t* name, const char16_t* value) noexcept;

// From here on every export answers its failure result without touching the platform;
// waits for the exports in progress on other threads (a fork's child has none: it waits for
// nobody). Called when the module starts to finalise (the process's exit handlers or the unload).
void Close() noexcept;
// Lets the exports answer again (a test program that finalises and starts its units anew).
void Reopen() noexcept;
bool IsClosed() noexcept;

// Holds the exports' lock while it lives (the same thread may still call the exports).
class TExportLock {
 public:
  TExportLock() noexcept;
  ~TExportLock();
  TExportLock(const TExportLock&) = delete;
  TExportLock& operator=(const TExportLock&) = delete;
};

}  // namespace HbdExports
