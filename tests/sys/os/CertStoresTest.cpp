/*
 * Builds certificates in memory with OpenSSL, passes them to os::CertParseFile as DER or PEM, and
 * checks which are accepted and under what subject name. TCert makes and signs a certificate, and
 * Der and Pem turn it into file bytes. Where a test needs an encoding put together by hand, Tlv
 * and Cat assemble it from raw pieces. Each accepted certificate is parsed once more from its own
 * Der bytes and must give the same bytes again.
 */
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <initializer_list>
#include <string>

#include "sys/os/CertStores.h"

namespace {

// Writes one DER element: tag, length, body. A body under 128 bytes has its length in one byte; a
// longer one gets 0x82 and two bytes, high one first, so 300 becomes 82 01 2C. Two bytes hold at
// most 65535.
TBytes Tlv(unsigned char tag, const TBytes& body) {
  TBytes r{tag};
  size_t n = body.size();
  if (n < 0x80) {
    r.push_back(static_cast<Byte>(n));
  } else {
    r.insert(r.end(), {0x82, static_cast<Byte>(n >> 8), static_cast<Byte>(n)});
  }
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes r;
  for (const TBytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

TBytes Der(X509* x) {
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, so it has to go back through
  // OPENSSL_free once copied.
  int n = i2d_X509(x, &der);
  TBytes r(der, der + n);
  OPENSSL_free(der);
  return r;
}

std::string Pem(X509* x) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, x);
  char* data = nullptr;
  // The pointer leads into the BIO's own memory, so the text is copied before BIO_free.
  long n = BIO_get_mem_data(b, &data);
  std::string r(data, static_cast<size_t>(n));
  BIO_free(b);
  return r;
}

TBytes Bytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

// A self-signed certificate named CN; the issuer gets a value of tag 14 as its second
// attribute, and `note`, when given, goes into an extension of its own.
struct TCert {
  EVP_PKEY* Key = EVP_EC_gen("P-256");
  X509* X = X509_new();
  explicit TCert(const char* cn, const std::string& note = {}) {
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(X, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(X), 7);
    ASN1_TIME_set_string(X509_getm_notBefore(X), "20200101000000Z");
    ASN1_TIME_set_string(X509_getm_notAfter(X), "20991231235959Z");
    X509_set_pubkey(X, Key);
    X509_NAME* subject = X509_get_subject_name(X);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // The subject pointer belongs to the certificate, so the issuer starts as a copy; adding to it
    // leaves the subject with CN alone. X509_set_issuer_name copies again, which is why this one
    // is freed afterwards.
    X509_NAME* issuer = X509_NAME_dup(subject);
    ASN1_OBJECT* oid = OBJ_txt2obj("2.5.86.10", 1);
    X509_NAME_add_entry_by_OBJ(issuer, oid, 14, reinterpret_cast<const unsigned char*>("Seed"), 4, -1, 0);
    ASN1_OBJECT_free(oid);
    X509_set_issuer_name(X, issuer);
    X509_NAME_free(issuer);
    if (!note.empty()) {
      ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
      ASN1_OCTET_STRING_set(s, reinterpret_cast<const unsigned char*>(note.data()), static_cast<int>(note.size()));
      ASN1_OBJECT* noteOid = OBJ_txt2obj("1.3.6.1.4.1.55555.1", 1);
      X509_EXTENSION* e = X509_EXTENSION_create_by_OBJ(nullptr, noteOid, 0, s);
      // The certificate stores its own copy of the extension, so e is still freed here.
      X509_add_ext(X, e, -1);
      X509_EXTENSION_free(e);
      ASN1_OBJECT_free(noteOid);
      ASN1_OCTET_STRING_free(s);
    }
    // Signing comes last because the signature covers all the fields set above.
    X509_sign(X, Key, EVP_sha256());
  }
  ~TCert() {
    X509_free(X);
    EVP_PKEY_free(Key);
  }
  // The certificate with its signature algorithm's parameter given as bytes.
  TBytes WithSignatureParameter(const TBytes& param) const {
    unsigned char* tbs = nullptr;
    int n = i2d_re_X509_tbs(X, &tbs);
    TBytes tbsBytes(tbs, tbs + n);
    OPENSSL_free(tbs);
    const ASN1_BIT_STRING* sig = nullptr;
    X509_get0_signature(&sig, nullptr, X);
    // A bit string's body starts with its count of unused bits, zero here as the signature is
    // whole bytes.
    TBytes sigBody{0};
    sigBody.insert(sigBody.end(), ASN1_STRING_get0_data(sig), ASN1_STRING_get0_data(sig) + ASN1_STRING_length(sig));
    const TBytes ecdsaWithSha256{0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x04, 0x03, 0x02};
    // The parameter goes only into the outer algorithm identifier. The signed part keeps the
    // identifier it was signed with, so its bytes and the signature over them are unchanged.
    return Tlv(0x30, Cat({tbsBytes, Tlv(0x30, Cat({ecdsaWithSha256, param})), Tlv(0x03, sigBody)}));
  }
};

// Whatever the store takes from a file is the certificate its own bytes give again, so it
// is handed on, hashed and matched as what was read.
TEST(CertParseFile, TakesOnlyCertificatesThatReadBack) {
  TCert plain("Plain");
  TCert inner("Inner");
  // The leading newline puts the inner PEM header at the start of a line within the outer
  // certificate's bytes, where a search for PEM text could pick Inner instead of Outer.
  TCert outer("Outer", "\n" + Pem(inner.X));
  // In the two parameter rows, 0x20 is the constructed bit with tag number 0 and 0x24 is the same
  // bit with tag number 4, an octet string; both have length zero.
  struct Row {
    const char* What;
    TBytes File;
    const char16_t* Subject;  // null: refused
  } rows[] = {
      {"issuer value of tag 14", Der(plain.X), u"Plain"},
      {"PEM of it", Bytes(Pem(plain.X)), u"Plain"},
      {"signature parameter in constructed form with tag 0", plain.WithSignatureParameter({0x20, 0x00}), nullptr},
      {"signature parameter as a constructed octet string", plain.WithSignatureParameter({0x24, 0x00}), u"Plain"},
      {"DER holding another certificate's PEM", Der(outer.X), u"Outer"},
      {"PEM of a certificate holding another certificate's PEM", Bytes(Pem(outer.X)), u"Outer"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    os::PCertContext c = os::CertParseFile(r.File);
    if (!r.Subject) {
      EXPECT_FALSE(c);
      continue;
    }
    ASSERT_TRUE(c);
    EXPECT_EQ(os::CertGetNameString(c, os::CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, 127), r.Subject);
    os::PCertContext again = os::CertParseFile(c->Der);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Der, c->Der);
  }
}

}  // namespace
