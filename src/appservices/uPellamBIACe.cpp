/*
 * Serves the settings of the BI server from one configuration section and composes the server's
 * address from them. SetDefaults fills the fields, ReadSettings overlays them with the section's
 * values, normalising protocol and path on the way, and the getters read the fields behind a
 * TLoaded guard. When the section gives no server name, the name is taken from the client settings
 * extension.
 */
#include "appservices/uPellamBIACe.h"

#include "appservices/iPellamClientACe.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/FileSystem.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmPellamBIACE)

String TPmPellamBIACE::NormalizeProtocol(const String& aProtocol) {
  String result = CFxString::Lower(ZOZString::Trim(aProtocol, u" "));
  // An empty value and "ftp" both end as "http", while " HTTPS " has already become "https" here.
  if (result != u"http" && result != u"https") return u"http";
  return result;
}

String TPmPellamBIACE::NormalizePath(const String& aPath) {
  String result = ZOZString::Trim(aPath, u" ");
  if (CFxString::IsBlank(result)) return result;
  if (result.front() == u'/') result.erase(0, 1);
  // "/" alone is empty after the erase, so the blank test must run before back(). "/bi" becomes
  // "bi/".
  if (!CFxString::IsBlank(result) && result.back() != u'/') result += u'/';
  return result;
}

String TPmPellamBIACE::GetJREPath() {
  TLoaded loaded(this);
  return fJREPath;
}

bool TPmPellamBIACE::GetEnabled() {
  TLoaded loaded(this);
  return fEnabled;
}

Integer TPmPellamBIACE::GetPort() {
  TLoaded loaded(this);
  return fPort;
}

// The client's lock is taken under ours: BI first, then the client, never the reverse.
String TPmPellamBIACE::GetServerName() {
  TLoaded loaded(this);
  // A name copied from the client stays in the field, so later calls do not ask again; while the
  // field is empty, each call tries anew.
  if (fServerName.empty()) {
    IPtr<IPmApplicationContext> context = GetAppContext();
    IPtr<IPmPellamClientACe> client;
    if (context && context->SupportsExtension(IPmPellamClientACe::IID, client.out()) && client)
      fServerName = client->GetServerName();
  }
  return fServerName;
}

String TPmPellamBIACE::GetProtocol() {
  TLoaded loaded(this);
  return fProtocol;
}

String TPmPellamBIACE::GetServerPath() {
  TLoaded loaded(this);
  return fServerPath;
}

String TPmPellamBIACE::GetServer() {
  TLoaded loaded(this);
  return GetProtocol() + u"://" + GetServerName() + u":" + IntToStr(GetPort()) + u"/" + GetServerPath();
}

String TPmPellamBIACE::GetAdditionalJavaParam() {
  TLoaded loaded(this);
  return fAdditionJavaParam;
}

bool TPmPellamBIACE::GetAutoStart() {
  TLoaded loaded(this);
  return fAutoStart;
}

bool TPmPellamBIACE::GetAutoClean() {
  TLoaded loaded(this);
  return fAutoClean;
}

void TPmPellamBIACE::SetDefaults() {
  inherited::SetDefaults();
  fJREPath = u"jre.win\\";
  fEnabled = true;
  fPort = 8081;
  // Empty means that the client's name applies. Resetting the field also drops a name copied
  // earlier.
  fServerName = u"";
  fProtocol = u"http";
  fServerPath = u"";
  fAdditionJavaParam = u"";
  fAutoStart = true;
  fAutoClean = true;
}

void TPmPellamBIACE::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  // The current field value goes in as the fallback, so SetDefaults has to run before this method.
  fJREPath = aReader->ReadString(u"JREPath", fJREPath);
  fEnabled = aReader->ReadBool(u"Enabled", fEnabled);
  fPort = aReader->ReadInteger(u"Port", fPort);
  fServerName = aReader->ReadString(u"ServerName", fServerName);
  fProtocol = NormalizeProtocol(aReader->ReadString(u"Protocol", fProtocol));
  fServerPath = NormalizePath(aReader->ReadString(u"Path", fServerPath));
  fAdditionJavaParam = aReader->ReadString(u"AdditionalJavaParam", fAdditionJavaParam);
  fAutoStart = aReader->ReadBool(u"AutoStart", fAutoStart);
  fAutoClean = aReader->ReadBool(u"AutoClean", fAutoClean);
}

// The composed address is not logged.
void TPmPellamBIACE::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  aLog->LogString(u"JREPath", ShownPath(GetJREPath()));
  aLog->LogBoolean(u"Enabled", GetEnabled());
  aLog->LogInteger(u"Port", GetPort());
  // Logs the name in effect, which may be the client's, and can fill fServerName as a side effect.
  aLog->LogString(u"ServerName", GetServerName());
  aLog->LogString(u"Protocol", GetProtocol());
  aLog->LogString(u"Path", GetServerPath());
  aLog->LogString(u"AdditionalJavaParam", GetAdditionalJavaParam());
  aLog->LogBoolean(u"AutoStart", GetAutoStart());
  aLog->LogBoolean(u"AutoClean", GetAutoClean());
}

void TPmPellamBIACE::AddSections(TStrings* aSections) { aSections->Add(u"OstrelBI"); }
