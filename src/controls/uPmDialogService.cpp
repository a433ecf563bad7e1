/*
 * Keeps the installed service in one atomic pointer, exchanged and read without a lock.
 */
#include "controls/uPmDialogService.h"

#include <atomic>

namespace {
std::atomic<TPmDialogService*> gService{nullptr};
}

TPmDialogService* SetDialogService(TPmDialogService* AService) { return gService.exchange(AService); }

TPmDialogService* GetDialogService() { return gService.load(); }
