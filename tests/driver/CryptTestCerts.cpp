/*
 * Builds RSA certificates in memory with OpenSSL and writes them as PEM files into store folders
 * below a temporary folder. An issuer has to be made before the certificates it signs, because its
 * name and key are read while they are built. The folder is published through PM_CERT_STORES for
 * the life of its owning object, which then puts the earlier value back.
 */
#include "driver/CryptTestCerts.h"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

// Both calls accept null, so an object whose making threw after the key was set can still be
// destroyed.
TTestCert::~TTestCert() {
  X509_free(Cert);
  EVP_PKEY_free(Key);
}

// Expects an empty out, since its pointers are overwritten without freeing what they held.
void MakeTestCert(TTestCert& out, const TTestCertSpec& req) {
  out.Key = EVP_RSA_gen(2048);
  if (!out.Key) throw std::runtime_error("key");
  X509* x = X509_new();
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(x, 2);
  BIGNUM* bn = nullptr;
  BN_hex2bn(&bn, req.Serial.c_str());
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
  BN_free(bn);
  ASN1_TIME_set_string(X509_getm_notBefore(x), req.NotBefore.c_str());
  ASN1_TIME_set_string(X509_getm_notAfter(x), req.NotAfter.c_str());
  X509_set_pubkey(x, out.Key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Test Org"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", V_ASN1_UTF8STRING, reinterpret_cast<const unsigned char*>(req.CN.c_str()), -1,
                             -1, 0);
  // The name is copied here, so the subject must be complete first or a self-signed certificate
  // would differ from its issuer.
  X509_set_issuer_name(x, req.Issuer ? X509_get_subject_name(req.Issuer->Cert) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, req.Issuer ? req.Issuer->Cert : x, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext =
      X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, req.CA ? "critical,CA:TRUE" : "CA:FALSE");
  X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
  // The signature covers every field set above, so it has to come last.
  if (!X509_sign(x, req.Issuer ? req.Issuer->Key : out.Key, EVP_sha256())) throw std::runtime_error("sign");
  out.Cert = x;
}

TTempCertStores::TTempCertStores() {
  char templ[] = "/tmp/pm-certs-XXXXXX";
  fFolder = mkdtemp(templ);
  const char* prev = std::getenv("PM_CERT_STORES");
  fHadPrevious = prev != nullptr;
  // Copied before setenv, which may invalidate the pointer from getenv.
  if (prev) fPrevious = prev;
  setenv("PM_CERT_STORES", fFolder.c_str(), 1);
}

TTempCertStores::~TTempCertStores() {
  if (fHadPrevious)
    setenv("PM_CERT_STORES", fPrevious.c_str(), 1);
  else
    unsetenv("PM_CERT_STORES");
  // The error_code overload reports failures without throwing, as a destructor needs.
  std::error_code ec;
  fs::remove_all(fFolder, ec);
}

void TTempCertStores::Write(const std::string& store, const std::string& name, const TTestCert& c,
                            KeyPlace key) const {
  fs::create_directories(fFolder + "/" + store);
  std::string base = fFolder + "/" + store + "/" + name;
  FILE* f = std::fopen((base + ".pem").c_str(), "wb");
  PEM_write_X509(f, c.Cert);
  // With no cipher given, the key is written unencrypted and no passphrase is asked for.
  if (key == SameFile) PEM_write_PrivateKey(f, c.Key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  if (key == KeyFile) {
    f = std::fopen((base + ".key").c_str(), "wb");
    PEM_write_PrivateKey(f, c.Key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
  }
}
