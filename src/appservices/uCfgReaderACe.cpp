/*
 * Loads the settings of an extension on demand and keeps them until a reload. A getter's TLoaded
 * takes the lock and calls Load, which sets the defaults and then lets ReadSections open the file
 * once per section and pass a reader to the descendant's ReadSettings. The reader is made through
 * a private registry, so InitializeuCfgReaderACe must have run before the first load that has
 * sections. Errors on the way are raised again as ECfgReaderACe with the original message inside.
 */
#include "appservices/uCfgReaderACe.h"

#include "appservices/uSimpleIOC.h"
#include "runtime/iZOZFiles.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/IniFiles.h"
#include "sys/system/StringList.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(ECfgReaderACe)
PM_CLASS_IMPL(TPmConfigSectionACe)
PM_CLASS_IMPL(TPmSettingsReader)

const Char* const rsCfgCannotLoad = u"Nelze načíst konfiguraci.\r\n%s";
const Char* const rsCfgCannotSetDefaults = u"Nelze nastavit výchozí hodnoty.\r\n%s";

namespace {
// The unit's private registry of the reader; set from the unit's initialisation on.
IPtr<IPmSimpleIOC> gReaderRegistry;

// Raises before the unit's initialisation and after its finalisation, so callers need no null
// check.
IPtr<IPmSimpleIOC> ReaderRegistry() {
  if (!gReaderRegistry) throw ECfgReaderACe(u"The settings reader is not registered");
  return gReaderRegistry;
}
}  // namespace

// --- TPmConfigSectionACe ---

void TPmConfigSectionACe::AfterConstruction() {
  DoSetDefaults();
  inherited::AfterConstruction();
}

void TPmConfigSectionACe::DoInitialize() {
  inherited::DoInitialize();
  // Values loaded earlier are dropped: the next getter loads again, now with the section list in
  // place.
  fLoaded = false;
  TStringList* sections = New<TStringList>();
  {
    // The new list is filled aside. If AddSections raises, it is freed and the old list stays in
    // use.
    TScopeExit undo([&] { FreeObj(sections); });
    AddSections(sections);
    undo.Dismiss();
  }
  TStrings* old = fConfigSections;
  fConfigSections = sections;
  FreeObj(old);
}

void TPmConfigSectionACe::DoDispose() {
  TStrings* sections = fConfigSections;
  // Cleared before the list is freed, so the field never points at a dead list; ReadSections
  // treats null as nothing to read.
  fConfigSections = nullptr;
  FreeObj(sections);
  inherited::DoDispose();
}

void TPmConfigSectionACe::DoSetDefaults() {
  try {
    SetDefaults();
  } catch (const Exception& e) {
    throw ECfgReaderACe(Format(rsCfgCannotSetDefaults, {e.Message()}));
  }
}

void TPmConfigSectionACe::Load() {
  if (fLoaded) return;
  try {
    // Defaults come first on every load, so a key that has vanished from the file falls back to
    // its default and not to the value of the previous load. If anything here raises, fLoaded
    // stays false and the next getter tries again.
    DoSetDefaults();
    ReadSections();
    // A getter before the extension's initialisation sees the defaults and reads later.
    fLoaded = fConfigSections != nullptr;
  } catch (const Exception& e) {
    throw ECfgReaderACe(Format(rsCfgCannotLoad, {e.Message()}));
  }
}

void TPmConfigSectionACe::ReadSections() {
  if (!fConfigSections) return;
  String fileName = GetFileName();
  IPtr<IPmSectionReaderInternals> reader = AsIntf<IPmSectionReaderInternals>(ReaderRegistry()->New(SettingsReaderTypeName));
  if (!reader) RaiseIntfCastError();
  // A missing file is no error: the defaults stand and the section counts as loaded.
  if (!reader->Exists(fileName)) return;
  IPtr<IPmSectionReader> values = AsIntf<IPmSectionReader>(reader);
  // A descendant that passes its fields as defaults lets later sections win: if the first section
  // sets a key to 3 and the second lacks it, 3 stays; if the second says 5, 5 stays.
  for (Integer i = 0; i < fConfigSections->Count(); ++i) {
    reader->Open(fileName, fConfigSections->Strings(i));
    // Closes also when ReadSettings raises. The next Open asserts that no file is open.
    TScopeExit atEnd([&] { reader->Close(); });
    ReadSettings(values.get());
  }
}

// The lock is taken while fUnlock is being built, so when Load raises in the body the finished
// member is destroyed and unlocks.
TPmConfigSectionACe::TLoaded::TLoaded(TPmConfigSectionACe* aSection) : fUnlock(TUnlock{Locked(aSection)}) {
  aSection->Load();
}

void TPmConfigSectionACe::Reload() {
  Lock();
  TScopeExit atEnd([&] { Unlock(); });
  // The lock is held from here through the load, so no getter sees half-read settings.
  fLoaded = false;
  Load();
}

// The name is kept for later reloads too; an empty one returns to GetConfigFileName.
void TPmConfigSectionACe::Reload(const String& aConfigFileName) {
  Lock();
  fConfigFileName = aConfigFileName;
  Unlock();
  Reload();
}

String TPmConfigSectionACe::GetFileName() {
  Lock();
  String name = fConfigFileName;
  Unlock();
  return name.empty() ? GetConfigFileName() : name;
}

void TPmConfigSectionACe::LogConfiguration() {
  Lock();
  // Declared before the leave guard, so it runs after it: the closing log line is still written
  // under the lock.
  TScopeExit unlock([&] { Unlock(); });
  Log(llEnter, u"LogConfiguration()");
  TScopeExit leave([&] { Log(llLeave, u""); });
  LogFmt(llSeriousText, u"FileName: %s", {ShownPath(GetFileName())});
  if (fConfigSections)
    for (Integer i = 0; i < fConfigSections->Count(); ++i)
      LogFmt(llSeriousText, u"Section: %s", {fConfigSections->Strings(i)});
  Log(llSeriousText, u"-----");
  LogSettings(this);
  Log(llSeriousText, u"-----");
}

void TPmConfigSectionACe::LogString(const String& aName, const String& aValue) {
  LogFmt(llSeriousText, u"%s: %s", {aName, aValue});
}

void TPmConfigSectionACe::LogInteger(const String& aName, Integer aValue) {
  LogFmt(llSeriousText, u"%s: %d", {aName, aValue});
}

void TPmConfigSectionACe::LogBoolean(const String& aName, bool aValue) {
  LogFmt(llSeriousText, u"%s: %s", {aName, String(aValue ? u"Ano" : u"Ne")});
}

// --- TPmSettingsReader ---

void TPmSettingsReader::BeforeDestruction() {
  // Frees a file that was left open without a Close.
  TCustomIniFile* ini = fIniFile;
  fIniFile = nullptr;
  FreeObj(ini);
  inherited::BeforeDestruction();
}

void TPmSettingsReader::Open(const String& aFileName, const String& aSection) {
  PM_ASSERT(fIniFile == nullptr);
  fSection = aSection;
  // PELLAM.CFG or a file beside the module: read as the platform's own configuration is.
  fIniFile = New<TMemIniFile>(aFileName, TMemIniFile::TBoundedRead{});
}

void TPmSettingsReader::Close() {
  TCustomIniFile* ini = fIniFile;
  fIniFile = nullptr;
  FreeObj(ini);
}

bool TPmSettingsReader::Exists(const String& aFileName) { return ZOZFile::Exists(aFileName); }

String TPmSettingsReader::ReadString(const String& aName, const String& aDefault) {
  // Without an open file the reader answers with the caller's default, as for a missing key.
  return fIniFile ? fIniFile->ReadString(fSection, aName, aDefault) : aDefault;
}

Integer TPmSettingsReader::ReadInteger(const String& aName, Integer aDefault) {
  return fIniFile ? fIniFile->ReadInteger(fSection, aName, aDefault) : aDefault;
}

// The default is clamped as well: with the range 1 to 10, a stored 25 gives 10, and a missing key
// with default 0 gives 1.
Integer TPmSettingsReader::ReadInteger(const String& aName, Integer aMin, Integer aMax, Integer aDefault) {
  Integer v = ReadInteger(aName, aDefault);
  if (v < aMin) v = aMin;
  if (v > aMax) v = aMax;
  return v;
}

bool TPmSettingsReader::ReadBool(const String& aName, bool aDefault) {
  return fIniFile ? fIniFile->ReadBool(fSection, aName, aDefault) : aDefault;
}

void TPmSettingsReader::ReadSection(TStrings* aValues) {
  if (fIniFile)
    fIniFile->ReadSection(fSection, aValues);
  else
    aValues->Clear();
}

// --- unit ---

void InitializeuCfgReaderACe() {
  IPtr<IPmSimpleIOC> registry(New<TPmSimpleIOC>());
  // The cast names one interface because the class reaches IInterface by more than one path and a
  // direct conversion would be ambiguous.
  registry->RegisterType(SettingsReaderTypeName,
                         [] { return IPtr<IInterface>(static_cast<IPmSectionReader*>(New<TPmSettingsReader>())); });
  gReaderRegistry = registry;
}

void FinalizeuCfgReaderACe() { gReaderRegistry = nullptr; }
