// The platform's own descriptors in the repository: application modules, sites, classes,
// persistence modules, bitmaps and the about record of the installed system.
#pragma once

#include "backend/iPellam.h"
#include "backend/uDescriptors.h"

// Forward declarations are enough because this header uses these types only through pointers. Code
// that calls into the stream returned by Data, or into an icon, must include the defining header
// itself.
class TMemoryStream;
class TStream;
class TBitmap;
class TIcon;

enum TPmServiceType : uint8_t { stStandard = 0, stResident = 1, stUnloadAfterExecute = 2 };
enum TPmComObjectRemote : uint8_t { corLocal = 0, corRemoteSingle = 1 };

// Holds the identifiers of an object's bitmaps, not the pictures. This is the first layer of a
// chain: the detailed descriptor adds texts, and the module and site descriptors add their own
// fields. Each layer overrides ClearData, ReadData and WriteData for the fields it owns. A new
// field therefore has to be handled in all three, and read at the same place in the sequence where
// it is written.
class TPmCustomBitmapsDescriptor : public TPmVersionStreamedDescriptor {
  PM_CLASS(TPmCustomBitmapsDescriptor, TPmVersionStreamedDescriptor)
 public:
  using TPmVersionStreamedDescriptor::TPmVersionStreamedDescriptor;
  // The kind is used directly as the index, with no range check, so it must be a valid
  // TPmBitmapKind. The identifier comes back as a copy, which a later SetBitmap or ReadData does
  // not change.
  TGUID GetBitmap(TPmBitmapKind kind) const { return fBitmaps[kind]; }
  void SetBitmap(TPmBitmapKind kind, const TGUID& value) { fBitmaps[kind] = value; }
  void ClearData() override;
  // A stored list of more than two identifiers is read to its end; the extra ones are ignored.
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

 private:
  // The empty braces clear the slots at construction, so GetBitmap gives a defined value even
  // before anything was read or set.
  TPmBitmapIds fBitmaps{};
};

class TPmCustomBitmapsDetailedDescriptor : public TPmCustomBitmapsDescriptor {
  PM_CLASS(TPmCustomBitmapsDetailedDescriptor, TPmCustomBitmapsDescriptor)
 public:
  using TPmCustomBitmapsDescriptor::TPmCustomBitmapsDescriptor;
  // The text getters here and in the classes below return references into the descriptor. Copy the
  // text if it has to outlive the descriptor or survive a later setter, ClearData or ReadData.
  const String& Caption() const { return fCaption; }
  void SetCaption(const String& v) { fCaption = v; }
  const String& Description() const { return fDescription; }
  void SetDescription(const String& v) { fDescription = v; }
  const String& Hint() const { return fHint; }
  void SetHint(const String& v) { fHint = v; }
  void ClearData() override;
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

 private:
  String fCaption, fDescription, fHint;
};

// Describes one application module, found by its name. The name is handed in through Open, while
// the remaining fields have setters.
class TPmAppModulDescriptor : public TPmCustomBitmapsDetailedDescriptor {
  PM_CLASS(TPmAppModulDescriptor, TPmCustomBitmapsDetailedDescriptor)
 public:
  // The ids in this header are all different: 24, 61, 80, 83, 84 and 86. A new descriptor needs a
  // number not yet taken, or the two classes could not be told apart by id.
  static constexpr Integer PersistentClassId = 24;
  // Each doubled backslash in the literal is one character, so filling %s with Stock gives
  // \APP_MODULES\Stock.
  static constexpr const char16_t* KeyPattern = u"\\APP_MODULES\\%s";
  using TPmCustomBitmapsDetailedDescriptor::TPmCustomBitmapsDetailedDescriptor;

  String GetDescriptorKey() override;
  // Modules and sites answer true and persistence modules answer false. The other descriptors in
  // this header keep the inherited answer.
  bool SupportsNonNativeClient() override { return true; }
  void ClearData() override;
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;
  // Name stays also when the open fails.
  bool Open(const String& name, TPmTypeOpen typeOpen);

  // Read-only on purpose of access: there is no SetName, so a caller changes the name by calling
  // Open with another one.
  const String& Name() const { return fName; }
  const TGUID& ClassID() const { return fClassID; }
  void SetClassID(const TGUID& v) { fClassID = v; }
  const String& Autor() const { return fAutor; }
  void SetAutor(const String& v) { fAutor = v; }
  TPmServiceType ServiceType() const { return fServiceType; }
  void SetServiceType(TPmServiceType v) { fServiceType = v; }
  bool VisibleModule() const { return fVisibleModule; }
  void SetVisibleModule(bool v) { fVisibleModule = v; }
  const String& PreRequisite() const { return fPreRequisite; }
  void SetPreRequisite(const String& v) { fPreRequisite = v; }
  bool HasSetup() const { return fHasSetup; }
  void SetHasSetup(bool v) { fHasSetup = v; }
  const String& DefaultPage() const { return fDefaultPage; }
  void SetDefaultPage(const String& v) { fDefaultPage = v; }
  Integer DefaultPosition() const { return fDefaultPosition; }
  void SetDefaultPosition(Integer v) { fDefaultPosition = v; }
  const String& DefaultPath() const { return fDefaultPath; }
  void SetDefaultPath(const String& v) { fDefaultPath = v; }

 private:
  String fName;
  TGUID fClassID{};
  String fAutor;
  TPmServiceType fServiceType = stStandard;
  // A descriptor that was neither loaded nor filled counts as hidden, without setup and of the
  // standard service type.
  bool fVisibleModule = false;
  String fPreRequisite;
  bool fHasSetup = false;
  String fDefaultPage;
  Integer fDefaultPosition = 0;
  String fDefaultPath;
};

// Describes one site. It shares captions and bitmaps with the module descriptor, but it is found
// by class identifier, not by name.
class TPmSiteDescriptor : public TPmCustomBitmapsDetailedDescriptor {
  PM_CLASS(TPmSiteDescriptor, TPmCustomBitmapsDetailedDescriptor)
 public:
  static constexpr Integer PersistentClassId = 61;
  static constexpr const char16_t* KeyPattern = u"\\SITES\\%s";
  using TPmCustomBitmapsDetailedDescriptor::TPmCustomBitmapsDetailedDescriptor;

  String GetDescriptorKey() override;
  bool SupportsNonNativeClient() override { return true; }
  void ClearData() override;
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;
  // This declaration hides the inherited Open that takes a text, so a call on a site object must
  // pass a TGUID. That identifier has a getter but no setter.
  bool Open(const TGUID& classID, TPmTypeOpen typeOpen);

  const TGUID& ClassID() const { return fClassID; }
  const String& DefaultPage() const { return fDefaultPage; }
  void SetDefaultPage(const String& v) { fDefaultPage = v; }
  bool Visible() const { return fVisible; }
  void SetVisible(bool v) { fVisible = v; }
  const String& Privileges() const { return FPrivileges; }
  void SetPrivileges(const String& v) { FPrivileges = v; }
  Integer DefaultPosition() const { return fDefaultPosition; }
  void SetDefaultPosition(Integer v) { fDefaultPosition = v; }
  const String& DefaultPath() const { return fDefaultPath; }
  void SetDefaultPath(const String& v) { fDefaultPath = v; }

 private:
  TGUID fClassID{};
  String fDefaultPage;
  bool fVisible = false;
  String FPrivileges;
  Integer fDefaultPosition = 0;
  String fDefaultPath;
};

// Describes a registered class. Unlike modules and sites, GetDescriptorKey puts nothing of the
// object into the key: the same fixed text is returned for each instance.
class TPmClassDescriptor : public TPmPersistCustomDescriptor {
  PM_CLASS(TPmClassDescriptor, TPmPersistCustomDescriptor)
 public:
  static constexpr Integer PersistentClassId = 80;
  static constexpr const char16_t* Key = u"\\CLASSES_ROOT";
  using TPmPersistCustomDescriptor::TPmPersistCustomDescriptor;

  String GetDescriptorKey() override { return Key; }
  void ClearData() override;
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;
  // RelativePath := full relative to the folder of the file base (Windows path texts).
  void SetRelativePath(const String& base, const String& full);

  TPmComObjectRemote Remote() const { return fRemote; }
  void SetRemote(TPmComObjectRemote v) { fRemote = v; }
  const String& Description() const { return fDescription; }
  void SetDescription(const String& v) { fDescription = v; }
  const String& Name() const { return fName; }
  void SetName(const String& v) { fName = v; }
  const String& RelativePath() const { return fRelativePath; }
  // Stores the text exactly as given, whereas SetRelativePath computes it. With base
  // C:\App\main.dat and full C:\App\bin\x.dll the computed text is bin\x.dll; pass that form here
  // when the path is already relative.
  void SetRelativePathText(const String& v) { fRelativePath = v; }

 private:
  TPmComObjectRemote fRemote = corLocal;
  String fDescription, fName, fRelativePath;
};

class TPmPersistModuleDescriptor : public TPmPersistCustomDescriptor {
  PM_CLASS(TPmPersistModuleDescriptor, TPmPersistCustomDescriptor)
 public:
  static constexpr Integer PersistentClassId = 84;
  static constexpr const char16_t* Key = u"\\PERSISTENCE\\MODULES";
  using TPmPersistCustomDescriptor::TPmPersistCustomDescriptor;

  String GetDescriptorKey() override { return Key; }
  bool SupportsNonNativeClient() override { return false; }
  void ClearData() override;
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

  Integer Code() const { return fCode; }
  void SetCode(Integer v) { fCode = v; }
  const String& Name() const { return fName; }
  void SetName(const String& v) { fName = v; }

 private:
  Integer fCode = 0;
  String fName;
};

// Keeps a picture as raw bytes in a memory stream and turns it into an icon on request. The bitmap
// descriptors above refer to pictures by identifier, while this one carries the content.
class TPmBitmapDescriptor : public TPmPersistCustomDescriptor {
  PM_CLASS(TPmBitmapDescriptor, TPmPersistCustomDescriptor)
 public:
  static constexpr Integer PersistentClassId = 83;
  static constexpr const char16_t* Key = u"\\BITMAPS";
  // Declared explicitly, where the sibling classes inherit their constructors, because fData has
  // no initialiser and must be set before any method uses it.
  explicit TPmBitmapDescriptor(const IPtr<IPmApplicationContext>& appContext);
  ~TPmBitmapDescriptor() override;

  Integer GetVersion() override { return 2; }
  String GetDescriptorKey() override { return Key; }
  void ClearData() override;
  // The size is checked against what the stream holds before anything is allocated.
  void ReadData(TPmReader* reader) override;
  // ERangeError for 2 GiB or more.
  void WriteData(TPmWriter* writer) override;

  // Gives the descriptor's own stream, not a copy. Writing to it changes the stored picture, and
  // reading from it moves the position that other users of the stream see.
  TMemoryStream* Data() const { return fData; }
  // Loads the icon from Data, converting a bitmap (see TPmRepObjImageHooks).
  void GetDataAsIcon(TIcon* icon);

 private:
  TMemoryStream* fData;
};

// Describes the installed system as a single record, so Open and Delete take no name. Its stream
// format has grown over several versions, and ReadData still accepts the older ones.
class TPmAboutKvDescriptor : public TPmVersionStreamedDescriptor {
  PM_CLASS(TPmAboutKvDescriptor, TPmVersionStreamedDescriptor)
 public:
  static constexpr Integer PersistentClassId = 86;
  // This is the one key in this header without a leading backslash. TPmRepository treats a key of
  // that form as relative to the current key.
  static constexpr const char16_t* Key = u"ABOUTKV";
  using TPmVersionStreamedDescriptor::TPmVersionStreamedDescriptor;

  // The number matches the last step listed for ReadData. A new field needs a higher number and
  // its own step there, so that older streams still read: a version 5 stream, for example, gives
  // Line but has no DateOfRelease to take.
  Integer GetVersion() override { return 6; }
  String GetDescriptorKey() override { return Key; }
  void ClearData() override;
  // By the stream's version: 2 DB; 3 SystemID; 4+ DB, SystemID; 5+ Line; 6+ DateOfRelease.
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;
  // Passes an empty name to the inherited Open, as the fixed key already identifies the record. It
  // also hides the inherited form that takes a name.
  bool Open(TPmTypeOpen typeOpen) { return TPmVersionStreamedDescriptor::Open(String(), typeOpen); }
  bool Delete() { return TPmVersionStreamedDescriptor::Delete(String()); }

  // The installed system's version text (hides the stream format's version number).
  const String& Version() const { return fVersion; }
  // Changes only the text of the installed system's version. GetVersion, which numbers the stream
  // format, stays 6.
  void SetVersion(const String& v) { fVersion = v; }
  const String& System() const { return fSystem; }
  void SetSystem(const String& v) { fSystem = v; }
  const String& Localization() const { return fLocalization; }
  void SetLocalization(const String& v) { fLocalization = v; }
  const String& UserLang() const { return fUserLang; }
  void SetUserLang(const String& v) { fUserLang = v; }
  const String& DB() const { return fDB; }
  void SetDB(const String& v) { fDB = v; }
  Integer SystemID() const { return fSystemID; }
  void SetSystemID(Integer v) { fSystemID = v; }
  Integer Line() const { return fLine; }
  void SetLine(Integer v) { fLine = v; }
  TDateTime DateOfRelease() const { return fDateOfRelease; }
  void SetDateOfRelease(TDateTime v) { fDateOfRelease = v; }

 private:
  String fVersion, fSystem, fLocalization, fUserLang, fDB;
  // Starts at -1 while fLine starts at 0, so an untouched object is not mistaken for a system
  // whose id is 0.
  Integer fSystemID = -1;
  Integer fLine = 0;
  // Zero is a real date in the TDateTime count, 30 December 1899, so an unset release date has to
  // be recognised by comparing with 0.
  TDateTime fDateOfRelease = 0;
};

// The image tests and the conversion of the controls' layer, installed by it at its
// initialisation (the backend does not link the controls). The tests look at the stream
// from its current position and leave the position where it was.
struct TPmRepObjImageHooks {
  // All three hooks are null until the controls' layer installs them, and calling a null function
  // pointer is undefined, so test a hook before using it.
  bool (*IsItIco)(TStream* stream) = nullptr;
  bool (*IsItBmp)(TStream* stream) = nullptr;
  void (*ConvertBitmapToIcon)(TBitmap* bitmap, TIcon* icon) = nullptr;
};
// Fill in all three members before passing the structure: one that is left out goes in as null. To
// replace a single hook, start from the result of GetRepObjImageHooks.
void SetRepObjImageHooks(const TPmRepObjImageHooks& hooks);
// Returns a copy, so changing it has no effect until it is passed to SetRepObjImageHooks.
TPmRepObjImageHooks GetRepObjImageHooks();

void InitializeRepObj();
void FinalizeRepObj();
