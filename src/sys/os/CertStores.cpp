/*
 * Serves certificate stores kept as folders of files, behind functions modelled on the Windows
 * CryptoAPI, with OpenSSL doing the parsing. CertOpenSystemStore turns a name into one or two
 * folders, and CertEnumCertificates reads their files through CertParseFile and drops duplicates
 * by their DER bytes. Enumeration also records where each certificate's private key lies, in the
 * same file or in a .key file beside it. The key functions depend on that record, so a context
 * straight from CertParseFile counts as having no key. Provider details are kept in a .prov file
 * next to the certificate.
 */
#include "sys/os/CertStores.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "sys/os/Registry.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Strings.h"

namespace fs = std::filesystem;

namespace os {

// Joined to the Root store as a read-only folder, whose files are not searched for keys.
const char* const kSystemCAFolder = "/etc/ssl/certs";

namespace {
constexpr uintmax_t kMaxFileSize = 4u << 20;  // larger files are not certificates
const char* const kDefaultProvName = "OpenSSL";
constexpr Cardinal kDefaultProvType = 1;  // PROV_RSA_FULL
constexpr Cardinal AT_KEYEXCHANGE = 1;

// Folds ASCII letters only, so the result does not depend on the locale; other letters must match
// exactly.
String Upper(const String& s) {
  String r = s;
  for (Char& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
  return r;
}

// A store name is one folder name of ours: nothing that leaves the stores' folder.
bool ValidStoreName(const String& name) {
  if (name.empty() || name == u"." || name == u".." || name.size() > 255) return false;
  return std::none_of(name.begin(), name.end(), [](Char c) { return c < 0x20 || c == u'/' || c == u'\\'; });
}

// An empty file succeeds with no bytes; a missing, irregular or too large one fails and leaves out
// untouched. Symbolic links are followed, which the system folder relies on.
bool ReadSmallFile(const fs::path& p, TBytes& out) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  uintmax_t size = fs::file_size(p, ec);
  if (ec || size > kMaxFileSize) return false;
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out.resize(static_cast<size_t>(size));
  f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // Cut to what was really read, as the file may have shrunk since its size was taken.
  out.resize(static_cast<size_t>(f.gcount()));
  return true;
}

bool BytesHoldKey(const TBytes& b) {
  BIO* bio = BIO_new_mem_buf(b.data(), static_cast<int>(b.size()));
  if (!bio) return false;
  // With no callback, a non-null last argument is taken as the passphrase, so OpenSSL does not
  // stop to ask for one on the terminal.
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, const_cast<char*>(""));
  BIO_free(bio);
  // A failed parse leaves entries in the thread's OpenSSL error queue, where a later caller could
  // take them for its own.
  ERR_clear_error();
  if (!key) return false;
  EVP_PKEY_free(key);
  return true;
}

// The certificate at the start of DER bytes (what follows it is left), else null.
X509* ReadDer(const TBytes& b) {
  // d2i_X509 moves the pointer it is given past what it read, so it gets a local one. The caller
  // owns the certificate returned.
  const unsigned char* p = b.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(b.size()));
  ERR_clear_error();
  return cert;
}

// DER first: a certificate's own bytes may hold PEM text (a name or an extension), and the
// certificate read back from its encoding must be the same one.
X509* ReadCert(const TBytes& b) {
  if (X509* cert = ReadDer(b)) return cert;
  BIO* bio = BIO_new_mem_buf(b.data(), static_cast<int>(b.size()));
  if (!bio) return nullptr;
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ERR_clear_error();
  return cert;
}

bool Encode(X509* cert, TBytes& out) {
  // Given a null pointer, i2d_X509 allocates the buffer itself, which is why OPENSSL_free is
  // needed below.
  unsigned char* der = nullptr;
  int n = i2d_X509(cert, &der);
  if (n <= 0) {
    ERR_clear_error();
    return false;
  }
  out.assign(der, der + n);
  OPENSSL_free(der);
  return true;
}

std::string Utf8(const String& s) { return StringToUTF8(s); }

// The result is in UTC; 0 stands for a missing or unreadable time.
TDateTime AsnToDateTime(const ASN1_TIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  TDateTime d;
  // struct tm counts years from 1900 and months from 0, so 125 and 0 mean January 2025. A leap
  // second of 60 becomes 59.
  if (!TryEncodeDateTime(static_cast<Word>(tm.tm_year + 1900), static_cast<Word>(tm.tm_mon + 1),
                         static_cast<Word>(tm.tm_mday), static_cast<Word>(tm.tm_hour), static_cast<Word>(tm.tm_min),
                         static_cast<Word>(std::min(tm.tm_sec, 59)), 0, d))
    return 0;
  return d;
}

String NameEntry(const X509_NAME* name, int nid) {
  // The search starts after index -1, that is at the first entry, and only the first match is
  // used.
  int i = X509_NAME_get_index_by_NID(name, nid, -1);
  if (i < 0) return {};
  unsigned char* utf8 = nullptr;
  int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
  if (n < 0) {
    ERR_clear_error();
    return {};
  }
  String s = UTF8ToString(std::string_view(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n)));
  OPENSSL_free(utf8);
  return s;
}

// Replaces the last extension: a.pem gives a.prov in the same folder.
fs::path ProvFile(const TCertContext& c) { return fs::path(c.FileName).replace_extension(".prov"); }
}  // namespace

// The context owns its certificate, and X509_free accepts null.
TCertContext::~TCertContext() { X509_free(Cert); }

// An open store is just its folders in search order; no certificate is read until they are
// enumerated.
class TCertStore {
 public:
  struct Folder {
    fs::path Path;
    bool ReadOnly;
  };
  std::vector<Folder> Folders;
};

std::string CertStoresFolder() {
  const char* over = std::getenv("PM_CERT_STORES");
  // A variable that is set but empty counts as not set.
  if (over && *over) return over;
  return UserSettingsFolder() + "/certificates";
}

std::vector<String> CertEnumSystemStore(Cardinal ALocationFlag) {
  std::vector<String> names;
  if (ALocationFlag == CERT_SYSTEM_STORE_LOCAL_MACHINE) return {u"Root"};
  if (ALocationFlag != CERT_SYSTEM_STORE_CURRENT_USER) return names;
  std::error_code ec;
  fs::path root(CertStoresFolder());
  // Made here so that MY is listed on first use too. Errors are ignored: a root that cannot be
  // opened gives an iterator already at its end.
  fs::create_directories(root / "MY", ec);
  for (const auto& e : fs::directory_iterator(root, ec)) {
    std::error_code ec2;
    String n = UTF8ToString(e.path().filename().string());
    if (e.is_directory(ec2) && ValidStoreName(n)) names.push_back(n);
  }
  auto hasRoot = [&] { return std::any_of(names.begin(), names.end(), [](const String& n) { return Upper(n) == u"ROOT"; }); };
  // Listed even without a folder of its own, since CertOpenSystemStore adds the system folder
  // under this name.
  if (!hasRoot()) names.push_back(u"Root");
  std::sort(names.begin(), names.end());
  return names;
}

HCERTSTORE CertOpenSystemStore(const String& AName) {
  if (!ValidStoreName(AName)) return nullptr;
  std::error_code ec;
  fs::path root(CertStoresFolder());
  auto store = std::make_shared<TCertStore>();
  String upper = Upper(AName);
  fs::path own;
  // File names may differ in case, so the folders are searched instead of building the path: a
  // folder named My serves a request for MY.
  for (const auto& e : fs::directory_iterator(root, ec)) {
    std::error_code ec2;
    if (e.is_directory(ec2) && Upper(UTF8ToString(e.path().filename().string())) == upper) {
      own = e.path();
      break;
    }
  }
  // Only MY is created on demand; another name without a folder gives null, except ROOT, which has
  // the system folder.
  if (own.empty() && upper == u"MY") {
    own = root / "MY";
    fs::create_directories(own, ec);
    if (ec) own.clear();
  }
  // The user's folder goes first, so a certificate found in both places is kept as the writable
  // copy.
  if (!own.empty()) store->Folders.push_back({own, false});
  if (upper == u"ROOT") store->Folders.push_back({fs::path(kSystemCAFolder), true});
  if (store->Folders.empty()) return nullptr;
  return store;
}

PCertContext CertParseFile(const TBytes& AContent, bool* AHasKey) {
  if (AHasKey) *AHasKey = false;
  // The limit also keeps the size within the int that BIO_new_mem_buf takes.
  if (AContent.empty() || AContent.size() > kMaxFileSize) return nullptr;
  X509* cert = ReadCert(AContent);
  if (!cert) return nullptr;
  auto c = std::make_shared<TCertContext>();
  // From here the context frees the certificate on each early return.
  c->Cert = cert;
  if (!Encode(cert, c->Der)) return nullptr;
  // The library takes some forms it cannot write back: a signature algorithm's parameter
  // in constructed form with tag 0 is written as an end-of-contents marker it then refuses.
  // The encoding is what the certificate is handed on as (signed messages, its hash), so
  // only a certificate whose encoding reads back as itself is one.
  X509* again = ReadDer(c->Der);
  TBytes againDer;
  bool same = again && Encode(again, againDer) && againDer == c->Der;
  X509_free(again);
  if (!same) return nullptr;
  if (AHasKey) *AHasKey = BytesHoldKey(AContent);
  return c;
}

std::vector<PCertContext> CertEnumCertificates(const HCERTSTORE& AStore) {
  std::vector<PCertContext> certs;
  if (!AStore) return certs;
  std::set<TBytes> seen;  // the system folder links one file under several names
  for (const TCertStore::Folder& folder : AStore->Folders) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder.Path, ec)) {
      std::string ext = e.path().extension().string();
      // Key and provider files accompany a certificate and are not candidates themselves.
      if (ext != ".key" && ext != ".prov") files.push_back(e.path());
    }
    // Directory order is unspecified; sorting fixes which of several names for one certificate is
    // kept.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      TBytes content;
      if (!ReadSmallFile(f, content)) continue;
      bool hasKey = false;
      PCertContext parsed = CertParseFile(content, folder.ReadOnly ? nullptr : &hasKey);
      // Compared by DER, so the same certificate stored once as PEM and once as DER is listed
      // once.
      if (!parsed || !seen.insert(parsed->Der).second) continue;
      // CertParseFile created the object non-const and nobody else holds it yet, so its fields may
      // still be filled in.
      auto c = std::const_pointer_cast<TCertContext>(parsed);
      c->FileName = f.string();
      c->ReadOnly = folder.ReadOnly;
      if (hasKey) {
        c->KeyFile = f.string();
      } else if (!folder.ReadOnly) {
        // For me.pem this looks for me.key, and the key counts only if it can be read.
        fs::path k = fs::path(f).replace_extension(".key");
        TBytes keyBytes;
        if (ReadSmallFile(k, keyBytes) && BytesHoldKey(keyBytes)) c->KeyFile = k.string();
      }
      certs.push_back(std::move(c));
    }
  }
  return certs;
}

std::vector<PCertContext> CertEnumCertificatesWithKey(const HCERTSTORE& AStore) {
  std::vector<PCertContext> all = CertEnumCertificates(AStore), keyed;
  for (auto& c : all)
    if (!c->KeyFile.empty()) keyed.push_back(c);
  return keyed;
}

String CertGetNameString(const PCertContext& ACert, Integer AType, Cardinal AFlags, Integer AMaxChars) {
  if (!ACert) return {};
  const X509_NAME* name =
      (AFlags & CERT_NAME_ISSUER_FLAG) ? X509_get_issuer_name(ACert->Cert) : X509_get_subject_name(ACert->Cert);
  String r;
  // The alias is tried only for the subject's friendly name. After it come common name, unit,
  // organization and e-mail, and the first non-empty one wins; the last resort is the name's first
  // entry of whatever kind.
  if (AType == CERT_NAME_FRIENDLY_DISPLAY_TYPE && !(AFlags & CERT_NAME_ISSUER_FLAG)) {
    int len = 0;
    unsigned char* alias = X509_alias_get0(ACert->Cert, &len);
    if (alias && len > 0) r = UTF8ToString(std::string_view(reinterpret_cast<const char*>(alias), static_cast<size_t>(len)));
  }
  for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
    if (!r.empty()) break;
    r = NameEntry(name, nid);
  }
  if (r.empty() && X509_NAME_entry_count(name) > 0) {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, 0);
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
    if (n >= 0) {
      r = UTF8ToString(std::string_view(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n)));
      OPENSSL_free(utf8);
    }
    ERR_clear_error();
  }
  // A negative AMaxChars means no limit; otherwise the length is counted in Chars, with no room
  // kept for a terminator.
  if (AMaxChars >= 0 && r.size() > static_cast<size_t>(AMaxChars)) r.resize(static_cast<size_t>(AMaxChars));
  return r;
}

// Issuer and serial number together identify a certificate, so the remaining content is not
// compared. Two null contexts are not equal.
bool CertCompareCertificate(const PCertContext& A, const PCertContext& B) {
  if (!A || !B) return false;
  return X509_NAME_cmp(X509_get_issuer_name(A->Cert), X509_get_issuer_name(B->Cert)) == 0 &&
         ASN1_INTEGER_cmp(X509_get0_serialNumber(A->Cert), X509_get0_serialNumber(B->Cert)) == 0;
}

// ACert must not be null here, nor in the next two functions.
TDateTime CertNotBefore(const PCertContext& ACert) { return AsnToDateTime(X509_get0_notBefore(ACert->Cert)); }
TDateTime CertNotAfter(const PCertContext& ACert) { return AsnToDateTime(X509_get0_notAfter(ACert->Cert)); }

TBytes CertSerialNumber(const PCertContext& ACert) {
  const ASN1_INTEGER* s = X509_get0_serialNumber(ACert->Cert);
  const unsigned char* d = ASN1_STRING_get0_data(s);
  TBytes r(d, d + ASN1_STRING_length(s));
  // OpenSSL stores the number with its highest byte first, while CryptoAPI puts the lowest first:
  // 01 02 03 becomes 03 02 01.
  std::reverse(r.begin(), r.end());
  return r;
}

bool CertGetKeyProvInfo(const PCertContext& ACert, TKeyProvInfo& AInfo, Cardinal& ALastError) {
  if (!ACert || ACert->KeyFile.empty()) {
    ALastError = CRYPT_E_NOT_FOUND;
    return false;
  }
  // Defaults for a certificate without a .prov file; the container is named after the certificate
  // file, so me.pem gives me.
  AInfo = TKeyProvInfo();
  AInfo.ContainerName = UTF8ToString(fs::path(ACert->FileName).stem().string());
  AInfo.ProvName = UTF8ToString(kDefaultProvName);
  AInfo.ProvType = kDefaultProvType;
  AInfo.KeySpec = AT_KEYEXCHANGE;
  // "<name>\n<type>\n": what SetKeyProvInfo wrote before.
  TBytes b;
  if (ReadSmallFile(ProvFile(*ACert), b)) {
    std::string s(b.begin(), b.end());
    size_t nl = s.find('\n');
    if (nl != std::string::npos) {
      AInfo.ProvName = UTF8ToString(s.substr(0, nl));
      // The text after the newline may be empty, in which case strtoul gives 0; otherwise it stops
      // at the closing newline.
      AInfo.ProvType = static_cast<Cardinal>(std::strtoul(s.c_str() + nl + 1, nullptr, 10));
    }
  }
  return true;
}

bool CertSetKeyProvInfo(const PCertContext& ACert, const TKeyProvInfo& AInfo, Cardinal& ALastError) {
  if (!ACert || ACert->ReadOnly) {
    ALastError = ERROR_ACCESS_DENIED;
    return false;
  }
  std::string name = Utf8(AInfo.ProvName);
  // A newline ends the name in the file, so one inside it would make CertGetKeyProvInfo read the
  // rest of the name as the type.
  name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
  fs::path p = ProvFile(*ACert);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  if (f) f << name << '\n' << AInfo.ProvType << '\n';
  if (!f) {
    ALastError = static_cast<Cardinal>(errno ? errno : EIO);
    return false;
  }
  return true;
}

Cardinal CertGetKeySpec(const PCertContext& ACert) { return ACert && !ACert->KeyFile.empty() ? AT_KEYEXCHANGE : 0; }

// Reads the key file again on each call, so the result is null if the file has gone since
// enumeration. The caller frees the key with EVP_PKEY_free.
evp_pkey_st* CertLoadPrivateKey(const PCertContext& ACert) {
  if (!ACert || ACert->KeyFile.empty()) return nullptr;
  TBytes b;
  if (!ReadSmallFile(ACert->KeyFile, b)) return nullptr;
  BIO* bio = BIO_new_mem_buf(b.data(), static_cast<int>(b.size()));
  if (!bio) return nullptr;
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, const_cast<char*>(""));
  BIO_free(bio);
  ERR_clear_error();
  return key;
}

String CertErrorText(Cardinal ACode) {
  switch (ACode) {
    case CRYPT_E_NOT_FOUND: return u"Cannot find object or property.";
    case ERROR_ACCESS_DENIED: return u"Access is denied.";
    // Other codes are taken as errno values, which CertSetKeyProvInfo reports when it cannot
    // write.
    default: return UTF8ToString(std::strerror(static_cast<int>(ACode)));
  }
}

}  // namespace os
