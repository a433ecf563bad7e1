// The stored name of one data-protection class, under its class GUID.
#pragma once

#include "backend/uDescriptors.h"

class TPmDataProtectionClassDescriptor : public TPmPersistCustomDescriptor {
  PM_CLASS(TPmDataProtectionClassDescriptor, TPmPersistCustomDescriptor)
 public:
  static constexpr Integer PersistentClassId = 199700;
  static constexpr const char16_t* Key = u"\\CLASSES_ROOT\\DataProtection";

  using TPmPersistCustomDescriptor::TPmPersistCustomDescriptor;
  using TPmPersistCustomDescriptor::Delete;
  using TPmPersistCustomDescriptor::Open;

  // keyFormat holds one %s for the packed class GUID. The ID is left as it is, so a
  // read-only open reads the stored name only when the caller has set it.
  bool Open(const TGUID& classId, TPmTypeOpen typeOpen, const String& keyFormat);
  bool Delete(const TGUID& classId, const String& keyFormat);

  const String& Name() const { return fName; }
  void SetName(const String& value) { fName = value; }

  Integer GetVersion() override { return 1; }
  String GetDescriptorKey() override { return Key; }
  void ClearData() override { fName.clear(); }
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

 private:
  String fName;
};

void InitializeDataProtectionClassDescriptors();
void FinalizeDataProtectionClassDescriptors();
