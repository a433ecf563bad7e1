// Finds the host's link manager for a pair of business classes: the managers are registered in
// the repository under "\BOLinkManagers" of CLASSES_ROOT, read once into a process-wide cache.
#pragma once

#include "sys/system/Interfaces.h"

// The host's link manager; its operations are the host's and are not called here.
struct IPmBOLinkManager : IInterface {
  static constexpr TGUID IID = "{4D0379F1-FD9A-42DB-8441-7E09BF83D3D9}"_guid;
};

class TPmBOLinkManagerRecord {
 public:
  TPmBOLinkManagerRecord(const TGUID& ACLSID, const TGUID& ASourceCLSID, const TGUID& ATargetCLSID)
      : fCLSID(ACLSID), fSourceCLSID(ASourceCLSID), fTargetCLSID(ATargetCLSID) {}
  const TGUID& CLSID() const { return fCLSID; }
  const TGUID& SourceCLSID() const { return fSourceCLSID; }
  const TGUID& TargetCLSID() const { return fTargetCLSID; }

 private:
  TGUID fCLSID;
  TGUID fSourceCLSID;
  TGUID fTargetCLSID;
};

class CPmBOLinkManager {
 public:
  CPmBOLinkManager() = delete;
  // The link manager of the pair, made by the global context's object-creation service.
  // PmError 19402 when no registered manager serves the pair or its class is not one this
  // process can create as a link manager. Any thread.
  static IPtr<IPmBOLinkManager> New(const TGUID& ASourceCLSID, const TGUID& ATargetCLSID);
  // Forgets the cache; the next New reads the repository again.
  static void FreeCache();
  // The number of registrations in the cache (0 while it is not filled).
  static Integer CachedCount();
};

void FinalizeBOLinks();
