/*
 * Signs, verifies, encrypts and decrypts messages through TPmCrypt, with certificates made for the
 * run and written into temporary stores. The key pairs are made once for the suite, while the
 * stores are written again before each test, and tests pick certificates by their position in
 * "MY". Misuse, such as a missing certificate or content, is expected as EAssertionFailed and a
 * failed cryptographic operation as ECryptoObjectsException. A message that does not verify gives
 * false and a reason instead of an exception.
 */
#include <gtest/gtest.h>

#include <openssl/cms.h>

#include "common/TestSupport.h"
#include "driver/CryptTestCerts.h"
#include "driver/iZUVCryptObjects.h"

namespace {

TBytes Bytes(const char* s) { return TBytes(s, s + std::char_traits<char>::length(s)); }

// A trusted CA in "Root"; in "MY" a signer it issued, an expired one and a self-made one.
class CryptMessages : public ::testing::Test {
 protected:
  // The CA comes first because the signer and the expired certificate are issued with its key. The
  // self-made one names no issuer, so nothing in "Root" vouches for it.
  static void SetUpTestSuite() {
    MakeTestCert(ca, {.CN = "Messages Root CA", .Serial = "20", .CA = true});
    MakeTestCert(signer, {.CN = "Signer", .Serial = "21", .Issuer = &ca});
    MakeTestCert(expired, {.CN = "Expired", .Serial = "22", .NotBefore = "20200101000000Z",
                           .NotAfter = "20210101000000Z", .Issuer = &ca});
    MakeTestCert(selfMade, {.CN = "Self Made", .Serial = "23"});
  }
  // The prefixes a-, b- and c- fix the order in "MY", which is by file name: Cert(0) is the
  // signer, Cert(1) the expired one and Cert(2) the self-made one. Renaming a file would change
  // what the tests pick.
  void SetUp() override {
    stores.Write("Root", "ca", ca, TTempCertStores::NoKey);
    stores.Write("MY", "a-signer", signer, TTempCertStores::SameFile);
    stores.Write("MY", "b-expired", expired, TTempCertStores::KeyFile);
    stores.Write("MY", "c-self", selfMade, TTempCertStores::SameFile);
    stores.Write("Other", "ca", ca, TTempCertStores::NoKey);  // no private key here
    list = TPmCrypt::GetCertSystemStores(csslCurrentUser);
    my = list->GetStores(u"MY");
  }
  IPtr<IPmCryptCertificate> Cert(Integer i) { return my->GetCertificates()->GetItems(i); }
  IPtr<IPmCryptSimpleSigner> Signer(bool detached, bool base64) {
    auto s = TPmCrypt::CreateSimpleSigner();
    s->SetDetached(detached);
    s->SetEncodeBase64(base64);
    return s;
  }
  static inline TTestCert ca, signer, expired, selfMade;
  TTempCertStores stores;
  IPtr<IPmCryptCertStores> list;
  IPtr<IPmCryptCertStore> my;
};

TEST_F(CryptMessages, SignAttachedAndDetachedThenVerify) {
  const TBytes msg = Bytes("platebni prikaz 1234,50 CZK");
  for (bool base64 : {false, true}) {
    SCOPED_TRACE(base64);
    TBytes attached = TPmCrypt::SignMessage(msg, Cert(0), algRSA_RSA, false, base64);
    if (base64) {
      // Base64 output has to be printable ASCII throughout, so line breaks would fail here too.
      for (Byte b : attached) ASSERT_TRUE(b >= 0x20 && b < 0x7F);
    }
    auto v = Signer(false, base64);
    EXPECT_TRUE(v->Verify(attached)) << U8(v->GetVerifyError());
    EXPECT_EQ(v->GetDecodedMessage(), msg);
    EXPECT_TRUE(v->GetVerifyError().empty());

    // A detached signature leaves out the 27 bytes of content, but its SHA-512 digest is 64 bytes
    // long, so the size check below leaves 40 bytes of slack.
    TBytes detached = TPmCrypt::SignMessage(msg, Cert(0), algRSA_SHA512RSA, true, base64);
    EXPECT_LT(detached.size(), attached.size() + 40);
    auto d = Signer(true, base64);
    d->SetContent(msg);
    EXPECT_TRUE(d->Verify(detached)) << U8(d->GetVerifyError());
    EXPECT_TRUE(d->GetDecodedMessage().empty());
    TBytes changed = msg;
    // One flipped bit turns the "t" of "platebni" into "u", which is enough to break the
    // signature.
    changed[3] ^= 1;
    d->SetContent(changed);
    EXPECT_FALSE(d->Verify(detached));
    EXPECT_FALSE(d->GetVerifyError().empty());
    // A detached signature read as attached has no content.
    EXPECT_FALSE(Signer(false, base64)->Verify(detached));
  }
}

TEST_F(CryptMessages, UntrustedExpiredAndTamperedAreFalseWithTheirReason) {
  const TBytes msg = Bytes("obsah");
  auto v = Signer(false, false);
  EXPECT_FALSE(v->Verify(TPmCrypt::SignMessage(msg, Cert(2), algRSA_SHA256RSA, false, false)));
  EXPECT_NE(v->GetVerifyError().find(u"není důvěryhodný"), String::npos) << U8(v->GetVerifyError());
  EXPECT_TRUE(v->GetDecodedMessage().empty());  // an untrusted content is not handed out

  // This certificate chains to the trusted CA, so only its end date, 1 January 2021, can make the
  // check fail.
  EXPECT_FALSE(v->Verify(TPmCrypt::SignMessage(msg, Cert(1), algRSA_SHA256RSA, false, false)));
  EXPECT_NE(v->GetVerifyError().find(u"expired"), String::npos) << U8(v->GetVerifyError());

  TBytes good = TPmCrypt::SignMessage(msg, Cert(0), algRSA_SHA1RSA, false, false);
  EXPECT_TRUE(v->Verify(good));
  TBytes tampered = good;
  // The message is attached and not in Base64, so its text stands readable inside the signature.
  // Flipping 0x20 in its first byte makes "obsah" into "Obsah" and leaves the structure around it
  // intact.
  auto pos = std::search(tampered.begin(), tampered.end(), msg.begin(), msg.end());
  ASSERT_NE(pos, tampered.end());
  *pos ^= 0x20;
  // Neither this content nor the failed check may replace the message decoded by the last
  // successful Verify.
  v->SetContent(Bytes("x"));
  EXPECT_FALSE(v->Verify(tampered));
  EXPECT_EQ(v->GetVerifyError(), u"Podpis neodpovídá obsahu zprávy.");
  EXPECT_EQ(v->GetDecodedMessage(), msg);  // kept from the last good one

  // MD5 reads, but is not a valid signature any more.
  {
    // The signer refuses MD5, so this message is built with OpenSSL directly. CMS_PARTIAL keeps
    // the structure open until the signer is added, and CMS_final then digests the content.
    // CMS_NOATTR makes the signature cover the content's digest without signed attributes.
    BIO* in = BIO_new_mem_buf(msg.data(), static_cast<int>(msg.size()));
    const unsigned flags = CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
    ASSERT_TRUE(CMS_add1_signer(cms, signer.Cert, signer.Key, EVP_md5(), flags | CMS_NOATTR));
    ASSERT_EQ(CMS_final(cms, in, nullptr, flags), 1);
    unsigned char* der = nullptr;
    // With a null pointer passed in, OpenSSL allocates the buffer itself, so the bytes are copied
    // out before OPENSSL_free.
    int n = i2d_CMS_ContentInfo(cms, &der);
    TBytes md5(der, der + n);
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    EXPECT_FALSE(v->Verify(md5));
    EXPECT_NE(v->GetVerifyError().find(u"MD5"), String::npos) << U8(v->GetVerifyError());
  }
  // Empty input, plain text and a signature cut in half must all give false, not an exception.
  for (const TBytes& junk : {TBytes{}, Bytes("garbage"), TBytes(good.begin(), good.begin() + good.size() / 2)})
    EXPECT_FALSE(v->Verify(junk));
  auto b = Signer(false, true);
  EXPECT_FALSE(b->Verify(Bytes("!!!not base64 at all\xff")));
}

TEST_F(CryptMessages, RefusedAlgorithmsAndMissingCertificates) {
  auto s = Signer(false, false);
  EXPECT_THROW(s->Sign(), EAssertionFailed);
  EXPECT_THROW(s->SetCertificate(nullptr), EAssertionFailed);
  s->SetCertificate(Cert(0));
  s->SetContent(Bytes("x"));
  // RC4 is a cipher and no hash, the others are outdated hashes. Setting them is accepted; Sign is
  // what throws, naming the algorithm in its message.
  for (TPmCryptAlgorithm a : {algRSA_MD2RSA, algRSA_MD4RSA, algRSA_MD5RSA, algRSA_RC4}) {
    s->SetHashAlgorithm(a);
    try {
      s->Sign();
      ADD_FAILURE() << a;
    } catch (const ECryptoObjectsException& e) {
      EXPECT_NE(e.Message().find(CryptAlgorithmCaption(a)), String::npos) << U8(e.Message());
    }
  }
  auto e = TPmCrypt::CreateSimpleEncrypter();
  EXPECT_THROW(e->Encrypt(), EAssertionFailed);
  EXPECT_THROW(e->Decrypt(nullptr), EAssertionFailed);
  EXPECT_THROW(e->SetContent({}), EAssertionFailed);
  e->SetContent(Bytes("x"));
  e->SetCertificate(Cert(0));
  // The last one is a signature algorithm, not a cipher. Content and certificate are set by now,
  // so the algorithm is the only thing left to refuse.
  for (TPmCryptAlgorithm a : {algRSA_RC2CBC, algRSA_RC4, algRSA_RC5_CBCPad, algRSA_SHA256RSA}) {
    e->SetEncryptAlgorithm(a);
    EXPECT_THROW(e->Encrypt(), ECryptoObjectsException) << a;
  }
  EXPECT_THROW(TPmCrypt::SignMessage(Bytes("x"), nullptr, algRSA_RSA, false, false), EAssertionFailed);
  EXPECT_THROW(TPmCrypt::EncryptMessage(Bytes("x"), nullptr, algRSA_RSA, false), EAssertionFailed);
  // A certificate without its key cannot sign.
  auto other = list->GetStores(u"Other")->GetCertificates()->GetItems(0);
  EXPECT_THROW(TPmCrypt::SignMessage(Bytes("x"), other, algRSA_RSA, false, false), ECryptoObjectsException);
  EXPECT_EQ(CryptAlgorithmOID(algRSA_SETOAEP_RSA), std::string("1.2.840.113549.1.1.6"));
}

TEST_F(CryptMessages, EnvelopeRoundTrip) {
  const TBytes msg = Bytes("tajna zprava");
  for (auto [alg, base64] : {std::pair{algRSA_RSA, false}, std::pair{algRSA_DES_EDE3_CBC, true}}) {
    // Encrypting for the expired certificate works, as the dates are not checked here. Decrypt
    // finds the matching key in the store it is given.
    TBytes env = TPmCrypt::EncryptMessage(msg, Cert(1), alg, base64);
    auto e = TPmCrypt::CreateSimpleEncrypter();
    e->SetEncodeBase64(base64);
    e->SetContent(env);
    EXPECT_EQ(e->Decrypt(my), msg);
    // A store without the recipient's key, and broken envelopes.
    EXPECT_THROW(e->Decrypt(list->GetStores(u"Other")), ECryptoObjectsException);
    e->SetContent(TBytes(env.begin(), env.begin() + env.size() / 2));
    EXPECT_THROW(e->Decrypt(my), ECryptoObjectsException);
  }
  // Content is copied in and out.
  auto e = TPmCrypt::CreateSimpleEncrypter();
  TBytes c = msg;
  e->SetContent(c);
  c[0] = 'X';
  TBytes back = e->GetContent();
  back[1] = 'Y';
  EXPECT_EQ(e->GetContent(), msg);
  // A signed message is no envelope.
  e->SetContent(TPmCrypt::SignMessage(msg, Cert(0), algRSA_RSA, false, false));
  // Caught by hand because the text is checked as well: it starts with the fixed prefix and has a
  // line break in it.
  try {
    e->Decrypt(my);
    ADD_FAILURE();
  } catch (const ECryptoObjectsException& ex) {
    EXPECT_TRUE(ex.Message().starts_with(u"Chyba CryptoAPI: (")) << U8(ex.Message());
    EXPECT_NE(ex.Message().find(u"\r\n"), String::npos);
  }
}

}  // namespace
