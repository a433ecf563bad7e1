/*
 * Streams the content of several repository descriptors (modules, sites, classes, bitmaps, an
 * about record) to and from a persistent stream. Each ReadData mirrors its WriteData: both run the
 * inherited part first and then handle the fields in one fixed order, so that order is the storage
 * format and the two must change together. The Open methods keep the name or class ID, build the
 * repository key from it and hand over to OpenParams. Turning stored image data into an icon
 * relies on hooks installed from outside, held here under a mutex. The initialization registers
 * the classes under their persistent IDs, and the finalization empties the hooks.
 */
#include "backend/uRepObj.h"

#include <mutex>

#include "runtime/iZOZGuids.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Streams.h"
#include "sys/vcl/gfx/Pictures.h"

namespace {

// Guards gHooks, which is only copied in and out as a whole.
std::mutex gHooksLock;
TPmRepObjImageHooks gHooks;

// Counterpart of a one-byte writer->Write: the byte has to be fetched raw, since ReadInteger would
// expect what WriteInteger produces.
uint8_t ReadRawByte(TPmReader* reader) {
  uint8_t b = 0;
  reader->Read(&b, 1);
  return b;
}

}  // namespace

// --- Bitmaps ---

PM_CLASS_IMPL(TPmCustomBitmapsDescriptor)

void TPmCustomBitmapsDescriptor::ClearData() {
  inherited::ClearData();
  fBitmaps[bkLarge] = TGUID{};
  fBitmaps[bkSmall] = TGUID{};
}

// Entries are assigned by their position in the list, not by any stored kind. A list with one
// entry sets only fBitmaps[0]; the loop does not touch the other.
void TPmCustomBitmapsDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  reader->ReadListBegin();
  int index = 0;
  while (!reader->EndOfList()) {
    TGUID id = ZOZGuid::Unpack(reader->ReadString());
    // Entries past the second are still read, though dropped, because the loop ends only when the
    // reader stands at the end of the list.
    if (index < 2) fBitmaps[index] = id;
    ++index;
  }
  reader->ReadListEnd();
}

void TPmCustomBitmapsDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteListBegin();
  // Large before small: the reader tells them apart by this order alone.
  writer->WriteString(ZOZGuid::Pack(fBitmaps[bkLarge]));
  writer->WriteString(ZOZGuid::Pack(fBitmaps[bkSmall]));
  writer->WriteListEnd();
}

PM_CLASS_IMPL(TPmCustomBitmapsDetailedDescriptor)

void TPmCustomBitmapsDetailedDescriptor::ClearData() {
  inherited::ClearData();
  fCaption.clear();
  fDescription.clear();
  fHint.clear();
}

void TPmCustomBitmapsDetailedDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  fCaption = reader->ReadString();
  fDescription = reader->ReadString();
  fHint = reader->ReadString();
}

void TPmCustomBitmapsDetailedDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(fCaption);
  writer->WriteString(fDescription);
  writer->WriteString(fHint);
}

// --- Modules ---

PM_CLASS_IMPL(TPmAppModulDescriptor)

String TPmAppModulDescriptor::GetDescriptorKey() { return Format(KeyPattern, {fName}); }

// fName is left alone, because it identifies the key and is not part of the stream;
// GetDescriptorKey formats the key from it.
void TPmAppModulDescriptor::ClearData() {
  inherited::ClearData();
  fClassID = TGUID{};
  fAutor.clear();
  fServiceType = stStandard;
  fVisibleModule = false;
  fPreRequisite.clear();
  fHasSetup = false;
  fDefaultPage.clear();
  fDefaultPosition = 0;
  fDefaultPath.clear();
}

void TPmAppModulDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  fClassID = ReadGuidBytes(reader);
  fAutor = reader->ReadString();
  fVisibleModule = reader->ReadBoolean();
  uint8_t service = ReadRawByte(reader);
  // Checked before the cast, so that no value outside the enumeration reaches fServiceType. The
  // byte is unsigned and needs no lower bound. When this raises, the class ID, author and
  // visibility have already been replaced.
  if (service > stUnloadAfterExecute) throw ERangeError();
  fServiceType = static_cast<TPmServiceType>(service);
  fPreRequisite = reader->ReadString();
  fHasSetup = reader->ReadBoolean();
  fDefaultPage = reader->ReadString();
  fDefaultPosition = reader->ReadInteger();
  fDefaultPath = reader->ReadString();
}

void TPmAppModulDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  WriteGuidBytes(writer, fClassID);
  writer->WriteString(fAutor);
  writer->WriteBoolean(fVisibleModule);
  // The copy into a uint8_t fixes the stored width at one byte, whatever the size of the
  // enumeration, as ReadRawByte expects.
  uint8_t service = fServiceType;
  writer->Write(&service, 1);
  writer->WriteString(fPreRequisite);
  writer->WriteBoolean(fHasSetup);
  writer->WriteString(fDefaultPage);
  writer->WriteInteger(fDefaultPosition);
  writer->WriteString(fDefaultPath);
}

bool TPmAppModulDescriptor::Open(const String& name, TPmTypeOpen typeOpen) {
  // Set before the open, so that GetDescriptorKey already gives the key being opened. The name
  // stays even when the open returns false.
  fName = name;
  return OpenParams(typeOpen, ROOT, Format(KeyPattern, {name}));
}

// --- Sites ---

PM_CLASS_IMPL(TPmSiteDescriptor)

String TPmSiteDescriptor::GetDescriptorKey() { return Format(KeyPattern, {ZOZGuid::Pack(fClassID)}); }

// fClassID survives the clearing, since the descriptor's key is derived from it.
void TPmSiteDescriptor::ClearData() {
  inherited::ClearData();
  fDefaultPage.clear();
  fVisible = false;
  FPrivileges.clear();
  fDefaultPosition = 0;
  fDefaultPath.clear();
}

void TPmSiteDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  fVisible = reader->ReadBoolean();
  fDefaultPage = reader->ReadString();
  FPrivileges = reader->ReadString();
  fDefaultPosition = reader->ReadInteger();
  fDefaultPath = reader->ReadString();
}

void TPmSiteDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteBoolean(fVisible);
  writer->WriteString(fDefaultPage);
  writer->WriteString(FPrivileges);
  writer->WriteInteger(fDefaultPosition);
  writer->WriteString(fDefaultPath);
}

bool TPmSiteDescriptor::Open(const TGUID& classID, TPmTypeOpen typeOpen) {
  fClassID = classID;
  return OpenParams(typeOpen, ROOT, Format(KeyPattern, {ZOZGuid::Pack(classID)}));
}

// --- Classes ---

PM_CLASS_IMPL(TPmClassDescriptor)

void TPmClassDescriptor::ClearData() {
  inherited::ClearData();
  fRemote = corLocal;
  fDescription.clear();
  fName.clear();
  fRelativePath.clear();
}

void TPmClassDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  Integer remote = reader->ReadInteger();
  // Stored as a signed Integer, unlike the service type of a module, so both ends of the range are
  // checked.
  if (remote < corLocal || remote > corRemoteSingle) throw ERangeError();
  fRemote = static_cast<TPmComObjectRemote>(remote);
  fDescription = reader->ReadString();
  fName = reader->ReadString();
  fRelativePath = reader->ReadString();
}

void TPmClassDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteInteger(static_cast<Integer>(fRemote));
  writer->WriteString(fDescription);
  writer->WriteString(fName);
  writer->WriteString(fRelativePath);
}

void TPmClassDescriptor::SetRelativePath(const String& base, const String& full) {
  fRelativePath = ExtractRelativePath(base, full);
}

// --- Persistence modules ---

PM_CLASS_IMPL(TPmPersistModuleDescriptor)

void TPmPersistModuleDescriptor::ClearData() {
  inherited::ClearData();
  fCode = 0;
  fName.clear();
}

void TPmPersistModuleDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  fCode = reader->ReadInteger();
  fName = reader->ReadString();
}

void TPmPersistModuleDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteInteger(fCode);
  writer->WriteString(fName);
}

// --- Bitmap data ---

PM_CLASS_IMPL(TPmBitmapDescriptor)

TPmBitmapDescriptor::TPmBitmapDescriptor(const IPtr<IPmApplicationContext>& appContext)
    : TPmPersistCustomDescriptor(appContext), fData(New<TMemoryStream>()) {}

// The stream belongs to the descriptor and lives from constructor to destructor; the other methods
// only empty or refill it, so fData needs no null check.
TPmBitmapDescriptor::~TPmBitmapDescriptor() { FreeObj(fData); }

void TPmBitmapDescriptor::ClearData() {
  inherited::ClearData();
  fData->Clear();
}

void TPmBitmapDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  // Without this, a shorter image would be written over a longer one and leave its tail behind.
  fData->Clear();
  Integer size = reader->ReadInteger();
  // A negative length has to be refused before it is used as a byte count. Zero is valid and
  // leaves the stream empty.
  if (size < 0) RaiseStreamReadError();
  TBytes bytes = reader->ReadBytes(size);
  if (!bytes.empty()) fData->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TPmBitmapDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  Int64 size = fData->GetSize();
  // The length is stored as a 32-bit Integer: 2147483647 bytes still pass, while 2147483648 would
  // turn negative in the cast and be refused by ReadData. The inherited part is already in the
  // writer when this raises.
  if (size >= (Int64(1) << 31)) throw ERangeError();
  writer->WriteInteger(static_cast<Integer>(size));
  if (size > 0) writer->Write(fData->Memory(), size);
}

void TPmBitmapDescriptor::GetDataAsIcon(TIcon* icon) {
  PM_ASSERT(icon);
  // Works on a private copy, so a concurrent SetRepObjImageHooks cannot take a function away
  // between the check and the call.
  TPmRepObjImageHooks hooks = GetRepObjImageHooks();
  if (!hooks.IsItIco || !hooks.IsItBmp || !hooks.ConvertBitmapToIcon)
    throw EDescriptor(u"The image conversion of the controls is not installed.");
  fData->SetPosition(0);
  const auto* bytes = static_cast<const uint8_t*>(fData->Memory());
  const auto size = static_cast<size_t>(fData->GetSize());
  // Data of version 1 counts as a bitmap unless it is recognised as an icon; data of other
  // versions only when it is recognised as a bitmap. So unrecognised bytes go to the bitmap loader
  // with version 1, but to the icon loader with version 2.
  if ((ReadVersion() == 1 && !hooks.IsItIco(fData)) || hooks.IsItBmp(fData)) {
    TOwned<TBitmap> bitmap(New<TBitmap>());
    bitmap->LoadFromBytes(bytes, size);
    hooks.ConvertBitmapToIcon(bitmap.get(), icon);
  } else {
    icon->LoadFromBytes(bytes, size);
  }
}

// --- The about record ---

PM_CLASS_IMPL(TPmAboutKvDescriptor)

void TPmAboutKvDescriptor::ClearData() {
  inherited::ClearData();
  fVersion.clear();
  fSystem.clear();
  fLocalization.clear();
  fUserLang.clear();
  fDB.clear();
  fSystemID = -1;
  fLine = 0;
  fDateOfRelease = 0;
}

void TPmAboutKvDescriptor::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  // Older streams lack these two fields, so the defaults are set first; otherwise values from an
  // earlier read would remain.
  fSystemID = -1;
  fLine = 0;
  fVersion = reader->ReadString();
  fSystem = reader->ReadString();
  fLocalization = reader->ReadString();
  fUserLang = reader->ReadString();
  // Version 2 added only fDB and version 3 carries only fSystemID, hence the equality tests; from
  // version 4 both are present, in this order. A version 3 stream is thus four strings and one
  // integer, while version 5 is five strings and two integers.
  const Integer v = ReadVersion();
  if (v == 2) fDB = reader->ReadString();
  if (v == 3) fSystemID = reader->ReadInteger();
  if (v >= 4) {
    fDB = reader->ReadString();
    fSystemID = reader->ReadInteger();
  }
  if (v >= 5) fLine = reader->ReadInteger();
  if (v >= 6) fDateOfRelease = reader->ReadDate();
}

// Writes every field whatever version was read, which is the layout ReadData expects from version
// 6 up. A further field belongs at the end, with a higher version and its own check in ReadData.
void TPmAboutKvDescriptor::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(fVersion);
  writer->WriteString(fSystem);
  writer->WriteString(fLocalization);
  writer->WriteString(fUserLang);
  writer->WriteString(fDB);
  writer->WriteInteger(fSystemID);
  writer->WriteInteger(fLine);
  writer->WriteDate(fDateOfRelease);
}

// --- Hooks and registration ---

void SetRepObjImageHooks(const TPmRepObjImageHooks& hooks) {
  std::lock_guard<std::mutex> lock(gHooksLock);
  gHooks = hooks;
}

// Returns a copy made under the lock, so callers run the hooks with the mutex released; a hook may
// then call SetRepObjImageHooks without blocking itself.
TPmRepObjImageHooks GetRepObjImageHooks() {
  std::lock_guard<std::mutex> lock(gHooksLock);
  return gHooks;
}

namespace {
const TTypeInfo* ComObjectRemoteTypeInfo() {
  // Static, so that the returned pointer stays valid after the call; it is built once, on first
  // use.
  static const TTypeInfo info = MakeEnumTypeInfo(u"TPmComObjectRemote", {u"corLocal", u"corRemoteSingle"});
  return &info;
}
}  // namespace

void InitializeRepObj() {
  // RelativePath is bound to SetRelativePathText, which takes the finished text, because
  // SetRelativePath needs a base and a full path.
  RegisterPublishedProperties(
      TPmClassDescriptor::StaticClass(),
      {PublishedProperty<TPmClassDescriptor>(u"Remote", ComObjectRemoteTypeInfo(), &TPmClassDescriptor::Remote,
                                             &TPmClassDescriptor::SetRemote),
       PublishedProperty<TPmClassDescriptor>(u"RelativePath", &TPmClassDescriptor::RelativePath,
                                             &TPmClassDescriptor::SetRelativePathText),
       PublishedProperty<TPmClassDescriptor>(u"Description", &TPmClassDescriptor::Description,
                                             &TPmClassDescriptor::SetDescription),
       PublishedProperty<TPmClassDescriptor>(u"Name", &TPmClassDescriptor::Name, &TPmClassDescriptor::SetName)});
  RegisterPersistentClass(TPmAppModulDescriptor::PersistentClassId, TPmAppModulDescriptor::StaticClass());
  RegisterPersistentClass(TPmSiteDescriptor::PersistentClassId, TPmSiteDescriptor::StaticClass());
  RegisterPersistentClass(TPmClassDescriptor::PersistentClassId, TPmClassDescriptor::StaticClass());
  RegisterPersistentClass(TPmBitmapDescriptor::PersistentClassId, TPmBitmapDescriptor::StaticClass());
  RegisterPersistentClass(TPmPersistModuleDescriptor::PersistentClassId, TPmPersistModuleDescriptor::StaticClass());
  RegisterPersistentClass(TPmAboutKvDescriptor::PersistentClassId, TPmAboutKvDescriptor::StaticClass());
}

void FinalizeRepObj() {
  // From here on GetDataAsIcon raises EDescriptor instead of calling into a hook.
  SetRepObjImageHooks({});
  UnregisterPublishedProperties(TPmClassDescriptor::StaticClass());
}
