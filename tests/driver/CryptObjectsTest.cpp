/*
 * Lists certificate stores, reads the properties of the certificates in them and parses
 * certificate files. Stores are folders under a temporary root, filled anew before each
 * CryptStores test from certificates made once for the suite. A test goes from the system store
 * list to a store, then to its certificates, and reaches key and provider data through the
 * internals interface. Stores and certificates are counted references, and a certificate does not
 * keep its store alive, which decides what a caller has to hold on to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/TestSupport.h"
#include "driver/CryptTestCerts.h"
#include "driver/iZUVCryptObjects.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZUVCrypt.h"

namespace {

// One CA and its certificates for the whole suite: key generation is the slow part.
class CryptStores : public ::testing::Test {
 protected:
  // The CA must exist before the others, which are issued with its key. Bob's 140-character name
  // is there to exceed the 127 characters that a subject name keeps.
  static void SetUpTestSuite() {
    MakeTestCert(ca, {.CN = "Test Root CA", .Serial = "10", .CA = true});
    MakeTestCert(alice, {.CN = "Alice Nováková", .Serial = "A201", .NotBefore = "20240102030405Z",
                         .NotAfter = "20990304050607Z", .Issuer = &ca});
    MakeTestCert(bob, {.CN = std::string(140, 'b'), .Serial = "02", .Issuer = &ca});
    MakeTestCert(carol, {.CN = "Carol", .Serial = "03", .Issuer = &ca});
  }
  // The three people cover the three ways a key can be kept: in the certificate's file, in a file
  // of its own, or not at all. "Other" is an empty folder, which still counts as a store.
  void SetUp() override {
    stores.Write("Root", "ca", ca, TTempCertStores::NoKey);
    stores.Write("MY", "alice", alice, TTempCertStores::SameFile);
    stores.Write("MY", "bob", bob, TTempCertStores::KeyFile);
    stores.Write("MY", "carol", carol, TTempCertStores::NoKey);
    std::filesystem::create_directories(stores.Folder() + "/Other");
  }
  static IPtr<IPmCryptCertStore> Store(const String& name) {
    return TPmCrypt::GetCertSystemStores(csslCurrentUser)->GetStores(name);
  }
  static IPtr<IPmCryptCertificate> Find(const IPtr<IPmCryptCertStore>& store, const String& subjectStart) {
    auto certs = store->GetCertificates();
    for (Integer i = 0; i < certs->GetCount(); ++i)
      if (certs->GetItems(i)->GetSubjectName().starts_with(subjectStart)) return certs->GetItems(i);
    return {};
  }
  static inline TTestCert ca, alice, bob, carol;
  TTempCertStores stores;
};

TEST_F(CryptStores, ListsAndFindsStores) {
  auto list = TPmCrypt::GetCertSystemStores(csslCurrentUser);
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetNames(0), u"MY");
  EXPECT_EQ(list->GetNames(1), u"Other");
  EXPECT_EQ(list->GetNames(2), u"Root");
  EXPECT_EQ(list->GetItems(0)->GetName(), u"MY");
  EXPECT_EQ(list->GetItems(0)->GetDisplayName(), u"MY");
  // The lookup ignores case and returns the very object that the index gives, not a second one for
  // the same store.
  EXPECT_EQ(list->GetStores(u"my").get(), list->GetItems(0).get());
  EXPECT_FALSE(list->GetStores(u"Nope"));
  // The two getters refuse a bad index differently: GetItems by an assertion, GetNames by the
  // list's own error.
  EXPECT_THROW(list->GetItems(3), EAssertionFailed);
  EXPECT_THROW(list->GetNames(-1), EListError);
  EXPECT_EQ(list->GetItems(1)->GetCertificates()->GetCount(), 0);

  auto machine = TPmCrypt::GetCertSystemStores(csslLocalMachine);
  ASSERT_EQ(machine->GetCount(), 1);
  EXPECT_EQ(machine->GetNames(0), u"Root");
  EXPECT_EQ(TPmCrypt::GetCertSystemStores(csslServices)->GetCount(), 0);
  EXPECT_THROW(New<TPmCryptCertSystemStore>(String()), EAssertionFailed);
  // A name that would leave the stores' folder opens nothing.
  IPtr<IPmCryptCertStore> escape(New<TPmCryptCertSystemStore>(u"../MY"));
  EXPECT_EQ(escape->GetCertificates()->GetCount(), 0);

  // "MY" is made when missing.
  std::filesystem::remove_all(stores.Folder() + "/MY");
  // Listing the stores is what makes the folder, so the check on the disk has to come after it.
  EXPECT_EQ(TPmCrypt::GetCertSystemStores(csslCurrentUser)->GetNames(0), u"MY");
  EXPECT_TRUE(std::filesystem::is_directory(stores.Folder() + "/MY"));
}

TEST_F(CryptStores, CertificateProperties) {
  auto my = Store(u"MY");
  auto certs = my->GetCertificates();
  ASSERT_EQ(certs->GetCount(), 3);  // file-name order: alice, bob, carol
  auto a = certs->GetItems(0);
  EXPECT_EQ(a->GetSubjectName(), u"Alice Nováková");
  EXPECT_EQ(a->GetIssuerName(), u"Test Root CA");
  EXPECT_EQ(a->GetDescriptionName(), u"Alice Nováková");
  // The times keep the digits of the certificate's UTC fields: 20240102030405Z reads as 2024-01-02
  // 03:04:05. The display name below writes its date without leading zeros.
  EXPECT_EQ(CFxDateTime::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", a->GetValidFrom()), u"2024-01-02 03:04:05");
  EXPECT_EQ(CFxDateTime::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", a->GetValidTo()), u"2099-03-04 05:06:07");
  EXPECT_EQ(a->GetDisplayName(), u"Vystaveno pro: Alice Nováková, vystavil: Test Root CA, platný do: 4.3.2099");
  EXPECT_EQ(a->GetSerialNumber(), u"A201");
  EXPECT_EQ(a->GetStore().get(), my.get());

  String hash = a->GetHash();
  // A SHA-1 hash has 20 bytes: six groups of three give 24 Base64 characters, and the two bytes
  // left give four more, ending in one "=". That makes 28.
  ASSERT_EQ(hash.size(), 28u);
  EXPECT_EQ(hash.back(), u'=');
  unsigned char der[4096];
  // i2d_X509 moves the pointer it is given past the written bytes, so a copy is passed and der
  // still marks the start.
  unsigned char* p = der;
  int n = i2d_X509(alice.Cert, &p);
  EXPECT_EQ(hash, ZOZBase64::EncodeBase64(ZUVShaHash::HashOfBytes(TBytes(der, der + n), aSHA1)));
  EXPECT_EQ(certs->IndexOf(hash), 0);
  String other = hash;
  // Swaps the case of each letter. Base64 text is case-sensitive, so the swapped hash must not be
  // found; the check is skipped if the hash has no letters to swap.
  for (Char& c : other) c = (c >= u'a' && c <= u'z') ? c - 32 : (c >= u'A' && c <= u'Z') ? c + 32 : c;
  if (other != hash) {
    EXPECT_EQ(certs->IndexOf(other), -1);
  }
  EXPECT_EQ(certs->IndexOf(certs->GetItems(2)), 2);
  auto again = Store(u"MY")->GetCertificates()->GetItems(1);
  EXPECT_EQ(certs->IndexOf(again), 1);  // another object of the same certificate

  auto b = certs->GetItems(1);
  EXPECT_EQ(b->GetSubjectName(), String(127, u'b'));  // cut to 127 characters
}

TEST_F(CryptStores, ProviderInformation) {
  auto certs = Store(u"MY")->GetCertificates();
  IPtr<IPmCryptCertificateInternals> a = AsIntf<IPmCryptCertificateInternals>(certs->GetItems(0));
  IPtr<IPmCryptCertificateInternals> b = AsIntf<IPmCryptCertificateInternals>(certs->GetItems(1));
  IPtr<IPmCryptCertificateInternals> c = AsIntf<IPmCryptCertificateInternals>(certs->GetItems(2));
  EXPECT_TRUE(a->HasPrivateKey());
  EXPECT_TRUE(b->HasPrivateKey());  // key in its own file
  EXPECT_FALSE(c->HasPrivateKey());
  EXPECT_EQ(certs->GetItems(0)->GetProviderName(), u"OpenSSL");
  EXPECT_EQ(certs->GetItems(0)->GetProviderType(), 1u);
  EXPECT_EQ(certs->GetItems(2)->GetProviderName(), u"");
  EXPECT_EQ(certs->GetItems(2)->GetProviderType(), 0u);

  // The new provider is written to the store, so a freshly opened one shows it. The old object
  // still answers "OpenSSL" only because its name was read above; without that read the next check
  // would prove nothing.
  a->SetKeyProviderInfo(u"Jiný poskytovatel", 24);
  EXPECT_EQ(certs->GetItems(0)->GetProviderName(), u"OpenSSL");  // read before: not refreshed
  auto fresh = Store(u"MY")->GetCertificates()->GetItems(0);
  EXPECT_EQ(fresh->GetProviderName(), u"Jiný poskytovatel");
  EXPECT_EQ(fresh->GetProviderType(), 24u);
  EXPECT_THROW(c->SetKeyProviderInfo(u"x", 1), EAssertionFailed);

  // The system's CA folder is listed in "Root" read only.
  auto root = Store(u"Root")->GetCertificates();
  ASSERT_GE(root->GetCount(), 1);
  EXPECT_EQ(root->GetItems(0)->GetSubjectName(), u"Test Root CA");
  // How many system certificates there are depends on the machine, so this part runs only if there
  // are some. They come after the store's own, so the last item is one of them.
  if (root->GetCount() > 1) {
    auto sys = AsIntf<IPmCryptCertificateInternals>(root->GetItems(root->GetCount() - 1));
    EXPECT_FALSE(sys->HasPrivateKey());
    EXPECT_THROW(sys->SetKeyProviderInfo(u"x", 1), EAssertionFailed);
    // The same refusal one level lower: the os function returns false with an error code where the
    // interface asserts.
    Cardinal err = 0;
    EXPECT_FALSE(os::CertSetKeyProvInfo(sys->GetContext(), os::TKeyProvInfo(), err));
    EXPECT_EQ(err, os::ERROR_ACCESS_DENIED);
  }
}

TEST_F(CryptStores, CertificateOutlivesItsStore) {
  // Declared outside the block so that the certificate is all that remains when the list and its
  // store go. Its link to the store then reads as empty, while its own data stays.
  IPtr<IPmCryptCertificate> kept;
  {
    auto list = TPmCrypt::GetCertSystemStores(csslCurrentUser);
    kept = list->GetStores(u"MY")->GetCertificates()->GetItems(0);
  }
  EXPECT_FALSE(kept->GetStore());
  EXPECT_EQ(kept->GetSubjectName(), u"Alice Nováková");
  auto list = Store(u"MY")->GetCertificates();  // the store goes at once; its list still loads
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_FALSE(list->GetItems(0)->GetStore());
}

TEST(CertFiles, ReadsPemAndDerAndRefusesGarbage) {
  TTestCert c;
  MakeTestCert(c, {.CN = "Der"});
  unsigned char* der = nullptr;
  int n = i2d_X509(c.Cert, &der);
  TBytes bytes(der, der + n);
  OPENSSL_free(der);
  // Starts as true so that the check below proves the parser writes false for a certificate
  // without a key.
  bool hasKey = true;
  auto ctx = os::CertParseFile(bytes, &hasKey);
  ASSERT_TRUE(ctx);
  EXPECT_FALSE(hasKey);
  EXPECT_EQ(ctx->Der, bytes);
  EXPECT_FALSE(os::CertParseFile(TBytes(bytes.begin(), bytes.begin() + n / 2)));
  EXPECT_FALSE(os::CertParseFile({}));
  // The PEM frame is well formed but its body is no certificate. The size less one leaves out the
  // string's closing zero.
  const char junk[] = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
  EXPECT_FALSE(os::CertParseFile(TBytes(junk, junk + sizeof junk - 1)));
}

}  // namespace
