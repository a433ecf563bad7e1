// A temporary certificate-store folder with a CA and certificates made at run time.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

// Owns a key and certificate made by OpenSSL.
struct TTestCert {
  EVP_PKEY* Key = nullptr;
  X509* Cert = nullptr;
  TTestCert() = default;
  TTestCert(const TTestCert&) = delete;
  TTestCert& operator=(const TTestCert&) = delete;
  ~TTestCert();
};

struct TTestCertSpec {
  std::string CN;
  std::string Serial = "01";             // hex, most significant first
  std::string NotBefore = "20200101000000Z";
  std::string NotAfter = "20991231235959Z";
  const TTestCert* Issuer = nullptr;  // self-signed when null
  bool CA = false;
};

void MakeTestCert(TTestCert& out, const TTestCertSpec& req);

// Points the stores at a fresh temporary folder (PM_CERT_STORES) while it lives.
class TTempCertStores {
 public:
  TTempCertStores();
  ~TTempCertStores();
  const std::string& Folder() const { return fFolder; }
  // Writes store/name.pem with the certificate; the key in the same file, in name.key, or none.
  enum KeyPlace { NoKey, SameFile, KeyFile };
  void Write(const std::string& store, const std::string& name, const TTestCert& c, KeyPlace key) const;

 private:
  std::string fFolder;
  std::string fPrevious;
  bool fHadPrevious = false;
};
