/*
 * Stores and deletes the name of a data-protection class in the repository, under a key built from
 * its GUID. Open and Delete share KeyFor, so both must be given the same keyFormat to reach the
 * same entry.
 */
#include "dynsql/uDataProtectionClassDescriptors.h"

#include "backend/uRepos.h"
#include "persistence/uPersistent.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmDataProtectionClassDescriptor)

namespace {
String KeyFor(const TGUID& classId, const String& keyFormat) { return Format(keyFormat, {ZOZGuid::Pack(classId)}); }
}  // namespace

bool TPmDataProtectionClassDescriptor::Open(const TGUID& classId, TPmTypeOpen typeOpen, const String& keyFormat) {
  return OpenParams(typeOpen, ROOT, KeyFor(classId, keyFormat));
}

bool TPmDataProtectionClassDescriptor::Delete(const TGUID& classId, const String& keyFormat) {
  const String key = KeyFor(classId, keyFormat);
  BeginRepository();
  // Ends the repository access on every way out, also when a call below throws; the key is built
  // earlier, so a failure there leaves nothing to end.
  TScopeExit end([this] { EndRepository(); });
  Repository()->SetRootKey(ROOT);
  return Repository()->DeleteKey(key);
}

void TPmDataProtectionClassDescriptor::ReadData(TPmReader* reader) {
  // The inherited data comes first and the name after it, the same order as in WriteData; changing
  // one side alone would misread stored data.
  inherited::ReadData(reader);
  fName = reader->ReadString();
}

void TPmDataProtectionClassDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(fName);
}

void InitializeDataProtectionClassDescriptors() {
  RegisterPublishedProperties(TPmDataProtectionClassDescriptor::StaticClass(),
                              {PublishedProperty<TPmDataProtectionClassDescriptor>(
                                  u"Name", &TPmDataProtectionClassDescriptor::Name,
                                  &TPmDataProtectionClassDescriptor::SetName)});
  RegisterPersistentClass(TPmDataProtectionClassDescriptor::PersistentClassId,
                          TPmDataProtectionClassDescriptor::StaticClass());
}

void FinalizeDataProtectionClassDescriptors() {
  UnregisterPublishedProperties(TPmDataProtectionClassDescriptor::StaticClass());
}
