// Certificate system stores over OpenSSL. A store is a folder of certificate files (PEM or
// DER, read in file-name order, one certificate per file); a private key is a PEM key in
// the same file or in "<base>.key" beside it, and the key-provider information of a
// certificate with a key is kept in "<base>.prov". The current user's stores are the
// subfolders of CertStoresFolder(); "Root" also lists the system's CA folder, read only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sys/system/Types.h"

struct x509_st;
struct evp_pkey_st;

namespace os {

// System-store location flags.
constexpr Cardinal CERT_SYSTEM_STORE_CURRENT_USER = 0x10000;
constexpr Cardinal CERT_SYSTEM_STORE_LOCAL_MACHINE = 0x20000;
constexpr Cardinal CERT_SYSTEM_STORE_CURRENT_SERVICE = 0x40000;
constexpr Cardinal CERT_SYSTEM_STORE_SERVICES = 0x50000;
constexpr Cardinal CERT_SYSTEM_STORE_USERS = 0x60000;
constexpr Cardinal CERT_SYSTEM_STORE_CURRENT_USER_GROUP_POLICY = 0x70000;
constexpr Cardinal CERT_SYSTEM_STORE_LOCAL_MACHINE_GROUP_POLICY = 0x80000;
constexpr Cardinal CERT_SYSTEM_STORE_LOCAL_MACHINE_ENTERPRISE = 0x90000;

constexpr Cardinal CRYPT_E_NOT_FOUND = 0x80092004;
constexpr Cardinal ERROR_ACCESS_DENIED = 5;

constexpr Integer CERT_NAME_SIMPLE_DISPLAY_TYPE = 4;
constexpr Integer CERT_NAME_FRIENDLY_DISPLAY_TYPE = 5;
constexpr Cardinal CERT_NAME_ISSUER_FLAG = 1;

// The folder of the current user's stores: $PM_CERT_STORES, else
// "<configuration folder>/OSTREL Software/certificates".
std::string CertStoresFolder();
// The system's CA folder that "Root" lists read only.
extern const char* const kSystemCAFolder;

// One certificate as read from its file; shared by everyone who holds it.
struct TCertContext {
  TCertContext() = default;
  TCertContext(const TCertContext&) = delete;
  TCertContext& operator=(const TCertContext&) = delete;
  ~TCertContext();
  x509_st* Cert = nullptr;
  TBytes Der;
  std::string FileName;  // the certificate's file
  std::string KeyFile;   // the PEM file holding its private key; empty without one
  bool ReadOnly = false;
};
using PCertContext = std::shared_ptr<const TCertContext>;

// What a certificate's key-provider property holds.
struct TKeyProvInfo {
  String ContainerName;
  String ProvName;
  Cardinal ProvType = 0;
  Cardinal Flags = 0;
  Cardinal KeySpec = 0;
};

class TCertStore;
using HCERTSTORE = std::shared_ptr<TCertStore>;

// The names of the stores at a location, in file-name order; empty for locations without stores.
std::vector<String> CertEnumSystemStore(Cardinal ALocationFlag);
// By name alone, in any letter case; null for a store that does not exist ("MY" is made).
HCERTSTORE CertOpenSystemStore(const String& AName);
// The certificates of the store, in file-name order, each once.
std::vector<PCertContext> CertEnumCertificates(const HCERTSTORE& AStore);
// The store's private keys with their certificates, for opening envelopes.
std::vector<PCertContext> CertEnumCertificatesWithKey(const HCERTSTORE& AStore);

// Reads one certificate file's bytes: the certificate (DER, else the first PEM one) and
// whether a PEM private key is in the same bytes. Null for anything else, and for a
// certificate whose encoding does not read back as itself.
PCertContext CertParseFile(const TBytes& AContent, bool* AHasKey = nullptr);

// The name of the subject (or, with CERT_NAME_ISSUER_FLAG, the issuer), at most AMaxChars.
String CertGetNameString(const PCertContext& ACert, Integer AType, Cardinal AFlags, Integer AMaxChars);
// Issuer and serial number equal.
bool CertCompareCertificate(const PCertContext& A, const PCertContext& B);
// NotBefore and NotAfter as UTC date-times.
TDateTime CertNotBefore(const PCertContext& ACert);
TDateTime CertNotAfter(const PCertContext& ACert);
// The serial number, least significant byte first.
TBytes CertSerialNumber(const PCertContext& ACert);

// The key-provider property: false with ALastError = CRYPT_E_NOT_FOUND when the
// certificate has no key.
bool CertGetKeyProvInfo(const PCertContext& ACert, TKeyProvInfo& AInfo, Cardinal& ALastError);
// Writes the property; false with the error code on a read-only store or a failed write.
bool CertSetKeyProvInfo(const PCertContext& ACert, const TKeyProvInfo& AInfo, Cardinal& ALastError);
// The key kind: 0 without a key.
Cardinal CertGetKeySpec(const PCertContext& ACert);
// The private key (caller frees with EVP_PKEY_free); null without one.
evp_pkey_st* CertLoadPrivateKey(const PCertContext& ACert);
// The text of an error code of the functions above.
String CertErrorText(Cardinal ACode);

}  // namespace os
