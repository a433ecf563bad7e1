/*
 * Wraps certificate stores and their certificates in counted objects, and uses OpenSSL's CMS
 * functions to sign, verify, encrypt and decrypt byte messages. A store list opens one store
 * object for each enumerated name; a store makes its certificate list on first request, and the
 * list loads its certificates on first use. Certificates and lists point back at their store
 * without counting it, so a dying store clears these pointers through StoreGone. The signer and
 * the encrypter need their settings before they run. Failures of signing and enveloping are
 * thrown, while Verify reports a refused signature by its result and a text.
 */
#include "driver/iZUVCryptObjects.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>

#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZUVCrypt.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(ECryptoObjectsException)
PM_CLASS_IMPL(TPmCryptCertSystemStores)
PM_CLASS_IMPL(TPmCryptCertStore)
PM_CLASS_IMPL(TPmCryptCertSystemStore)
PM_CLASS_IMPL(TPmCryptCertificates)
PM_CLASS_IMPL(TPmCryptCertificateProviderInfo)
PM_CLASS_IMPL(TPmCryptCertificate)
PM_CLASS_IMPL(TPmCryptSimpleSigner)
PM_CLASS_IMPL(TPmCryptSimpleEncrypter)

namespace {
// One row of the table below: the dotted identifier and the text shown to users.
struct TAlgorithmInfo {
  const char* OID;
  const Char* Caption;
};
// Indexed directly by TPmCryptAlgorithm, so the rows must keep the order of that enum and not the
// order of the identifiers. Example: algRSA_SHA1RSA has ordinal 5 and picks the sixth row,
// 1.2.840.113549.1.1.5, although the identifier ending in 6 stands before it.
const TAlgorithmInfo kAlgorithms[] = {
    {"1.2.840.113549.1.1.1", u"RSA"},          {"1.2.840.113549.1.1.2", u"MD2 RSA"},
    {"1.2.840.113549.1.1.3", u"MD4 RSA"},      {"1.2.840.113549.1.1.4", u"MD5 RSA"},
    {"1.2.840.113549.1.1.6", u"SETOAEP RSA"},  {"1.2.840.113549.1.1.5", u"SHA1 RSA"},
    {"1.2.840.113549.1.1.11", u"SHA256 RSA"},  {"1.2.840.113549.1.1.12", u"SHA384 RSA"},
    {"1.2.840.113549.1.1.13", u"SHA512 RSA"},  {"1.2.840.113549.3.2", u"RC2 CBC"},
    {"1.2.840.113549.3.4", u"RC4"},            {"1.2.840.113549.3.7", u"DES EDE3 CBC"},
    {"1.2.840.113549.3.9", u"RC5 CBC Pad"},
};

// Location flags by ordinal: each value selects its own location.
const Cardinal kLocationFlags[] = {
    os::CERT_SYSTEM_STORE_CURRENT_USER,
    os::CERT_SYSTEM_STORE_LOCAL_MACHINE,
    os::CERT_SYSTEM_STORE_CURRENT_SERVICE,
    os::CERT_SYSTEM_STORE_SERVICES,
    os::CERT_SYSTEM_STORE_USERS,
    os::CERT_SYSTEM_STORE_CURRENT_USER_GROUP_POLICY,
    os::CERT_SYSTEM_STORE_LOCAL_MACHINE_GROUP_POLICY,
    os::CERT_SYSTEM_STORE_LOCAL_MACHINE_ENTERPRISE,
};

// One limit shared by the subject, issuer and description lookups.
constexpr Integer kNameChars = 127;

[[noreturn]] void RaiseCryptError(Integer ACode, String AText) {
  // Corrects the grammar of a Czech phrase in the message. 19 is the length of the phrase searched
  // for, and the replacement does not contain that phrase, so the loop comes to an end.
  for (size_t p; (p = AText.find(u" ani soukromý klíče")) != String::npos;)
    AText.replace(p, 19, u", ani soukromé klíče");
  throw ECryptoObjectsException(Format(u"Chyba CryptoAPI: (%d) \r\n%s", {ACode, AText}));
}

// OpenSSL's error code and reason of the failed call.
[[noreturn]] void RaiseOpenSSLError() {
  // Takes the newest entry of OpenSSL's error queue, then empties the queue so that older entries
  // are not taken for the cause of a later failure. With nothing queued the code is 0 and the text
  // is "unknown error".
  unsigned long code = ERR_peek_last_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  String text = UTF8ToString(reason ? reason : "unknown error");
  ERR_clear_error();
  RaiseCryptError(static_cast<Integer>(code), text);
}

// AFormat must hold a %d and then a %s, in this order. The code is passed as a signed number, so
// codes from 0x80000000 up print as negative.
String LastErrorMessage(const String& AFormat, Cardinal ACode) {
  return Format(AFormat, {static_cast<Integer>(ACode), os::CertErrorText(ACode)});
}
}  // namespace

// The value indexes the table without a check, so pass declared members of TPmCryptAlgorithm only.
const char* CryptAlgorithmOID(TPmCryptAlgorithm AAlgorithm) { return kAlgorithms[AAlgorithm].OID; }
String CryptAlgorithmCaption(TPmCryptAlgorithm AAlgorithm) { return kAlgorithms[AAlgorithm].Caption; }

// ---- Store list ----

TPmCryptCertSystemStores::TPmCryptCertSystemStores(TPmCryptCertSystemStoreLocation ALocation) {
  // An ordinal past the table gives flag 0 instead of a read outside it. The cast to size_t turns
  // a negative value into a huge one, so the same test catches it too.
  Cardinal flag = static_cast<size_t>(ALocation) < std::size(kLocationFlags) ? kLocationFlags[ALocation] : 0;
  fNames = os::CertEnumSystemStore(flag);
  // Each store goes to the position of its name. GetStores finds an index in fNames and uses it in
  // fStores, so the two vectors must grow together.
  for (const String& n : fNames) fStores.push_back(IPtr<IPmCryptCertStore>(New<TPmCryptCertSystemStore>(n)));
}

Integer TPmCryptCertSystemStores::GetCount() { return static_cast<Integer>(fStores.size()); }

String TPmCryptCertSystemStores::GetNames(Integer Index) {
  // The two ends are checked differently: the upper bound by an assertion, a negative index by
  // EListError.
  PM_ASSERT(Index < GetCount());
  if (Index < 0) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return fNames[static_cast<size_t>(Index)];
}

IPtr<IPmCryptCertStore> TPmCryptCertSystemStores::GetStores(const String& Name) {
  IPtr<IPmCryptCertStore> found;
  // The loop runs on after a hit; this is what lets a later name win over an earlier one that
  // differs only in letter case.
  for (size_t i = 0; i < fNames.size(); ++i)
    if (SameText(fNames[i], Name)) found = fStores[i];
  return found;
}

IPtr<IPmCryptCertStore> TPmCryptCertSystemStores::GetItems(Integer Index) {
  PM_ASSERT(Index < GetCount());
  if (Index < 0) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return fStores[static_cast<size_t>(Index)];
}

// ---- Store ----

TPmCryptCertSystemStore::TPmCryptCertSystemStore(const String& AName) {
  PM_ASSERT(!AName.empty());
  fName = AName;
  // The result is not tested: if no handle is obtained, the object still exists, with a null
  // fStore.
  Open();
}

TPmCryptCertSystemStore::~TPmCryptCertSystemStore() {
  // A caller may still hold the list after the store is destroyed, so its back pointers are
  // cleared while this object exists. fCertificatesObj is still valid here, because fCertificates
  // keeps its count until the members are destroyed after this body.
  if (fCertificatesObj) fCertificatesObj->StoreGone();
}

bool TPmCryptCertSystemStore::Open() {
  // An open handle is kept, so calling Open again does no harm, and after a failure it tries once
  // more.
  if (!fStore) fStore = os::CertOpenSystemStore(fName);
  return fStore != nullptr;
}

String TPmCryptCertSystemStore::GetName() { return fName; }
String TPmCryptCertSystemStore::GetDisplayName() { return fName; }  // no localized store names here
os::HCERTSTORE TPmCryptCertSystemStore::GetStore() { return fStore; }

IPtr<IPmCryptCertificates> TPmCryptCertSystemStore::GetCertificates() {
  if (!fCertificates) {
    // Made once and then shared by all callers. The plain pointer is stored beside the counted one
    // because StoreGone is not part of the interface.
    fCertificatesObj = New<TPmCryptCertificates>(this);
    fCertificates = IPtr<IPmCryptCertificates>(fCertificatesObj);
  }
  return fCertificates;
}

// ---- Certificate list ----

TPmCryptCertificates::TPmCryptCertificates(TPmCryptCertStore* AStore)
    : fStore(AStore), fHandle(AStore ? AStore->GetStore() : nullptr) {}

// A list not loaded yet has no objects to tell, but Load hands fStore to the certificates it
// makes, so those made later start with the null set here.
void TPmCryptCertificates::StoreGone() {
  fStore = nullptr;
  for (TPmCryptCertificate* c : fObjects) c->StoreGone();
}

void TPmCryptCertificates::Load() {
  if (fLoaded) return;
  // Set before the enumeration, so the store is read a single time. Certificates added to the
  // store afterwards do not show up in this list.
  fLoaded = true;
  for (const os::PCertContext& c : os::CertEnumCertificates(fHandle)) {
    auto* obj = New<TPmCryptCertificate>(c, fStore);
    fCertificates.push_back(IPtr<IPmCryptCertificate>(obj));
    // Borrowed: the counted pointer at the same position in fCertificates keeps the object alive.
    // IndexOf searches fObjects and returns a position meant for GetItems, so the order must
    // match.
    fObjects.push_back(obj);
  }
}

IPtr<IPmCryptCertificate> TPmCryptCertificates::GetItems(Integer Index) {
  Load();
  // Here both ends raise EListError, unlike in the store list.
  if (Index < 0 || Index >= GetCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return fCertificates[static_cast<size_t>(Index)];
}

Integer TPmCryptCertificates::GetCount() {
  Load();
  return static_cast<Integer>(fCertificates.size());
}

Integer TPmCryptCertificates::IndexOf(const IPtr<IPmCryptCertificate>& ACertificate) {
  Load();
  IPtr<IPmCryptCertificateInternals> other;
  // An object without the internals interface has no context to compare, so it counts as not
  // found.
  if (!Supports(ACertificate, other)) return -1;
  os::PCertContext ctx = other->GetContext();
  // Contexts are compared, not object addresses, so a certificate object taken from another list
  // or store is found as well.
  for (size_t i = 0; i < fObjects.size(); ++i)
    if (os::CertCompareCertificate(fObjects[i]->GetContext(), ctx)) return static_cast<Integer>(i);
  return -1;
}

Integer TPmCryptCertificates::IndexOf(const String& AHash) {
  Load();
  // GetHash is computed anew for each certificate visited. The comparison respects letter case, as
  // it must: in Base64 "a" and "A" stand for different values.
  for (size_t i = 0; i < fCertificates.size(); ++i)
    if (fCertificates[i]->GetHash() == AHash) return static_cast<Integer>(i);
  return -1;
}

// ---- Provider information ----

void TPmCryptCertificateProviderInfo::SetCertContext(const os::PCertContext& ACertContext) {
  fCertContext = ACertContext;
  if (!fCertContext) throw ECryptoObjectsException(u"Není nastavený certifikační kontext");
  Cardinal err = 0;
  fHasInfo = GetKeyProvInfoProperty(fCertContext, fInfo, err);
  // A certificate without the property is a normal case: fHasInfo stays false and ProvName and
  // ProvType answer with an empty text and 0. Other errors throw, so they are not mistaken for a
  // missing property.
  if (!fHasInfo && err != os::CRYPT_E_NOT_FOUND)
    throw ECryptoObjectsException(LastErrorMessage(
        u"Chyba při alokování bufferu pro informace o privátním klíči (Last error: %d = %s)", err));
}

bool TPmCryptCertificateProviderInfo::GetKeyProvInfoProperty(const os::PCertContext& AContext,
                                                             os::TKeyProvInfo& AInfo, Cardinal& ALastError) {
  if (!AContext) throw ECryptoObjectsException(u"Není nastavený certifikační kontext");
  return os::CertGetKeyProvInfo(AContext, AInfo, ALastError);
}

bool TPmCryptCertificateProviderInfo::SetKeyProvInfoProperty(const os::PCertContext& AContext, Cardinal AFlags,
                                                             const os::TKeyProvInfo& AInfo, Cardinal& ALastError) {
  if (!AContext) throw ECryptoObjectsException(u"Není nastavený certifikační kontext");
  return os::CertSetKeyProvInfo(AContext, AInfo, ALastError);
}

// ---- Certificate ----

TPmCryptCertificate::TPmCryptCertificate(const os::PCertContext& AContext, TPmCryptCertStore* AStore)
    : fContext(AContext), fStore(AStore) {
  PM_ASSERT(AContext != nullptr);
}

// The provider information is a plain object and not a counted one, so its owner has to free it.
TPmCryptCertificate::~TPmCryptCertificate() { FreeObj(fCryptKeyProviderInfo); }

String TPmCryptCertificate::GetSubjectName() {
  return os::CertGetNameString(fContext, os::CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, kNameChars);
}
String TPmCryptCertificate::GetIssuerName() {
  // The flag alone turns the subject lookup into one for the issuer.
  return os::CertGetNameString(fContext, os::CERT_NAME_SIMPLE_DISPLAY_TYPE, os::CERT_NAME_ISSUER_FLAG, kNameChars);
}
String TPmCryptCertificate::GetDescriptionName() {
  return os::CertGetNameString(fContext, os::CERT_NAME_FRIENDLY_DISPLAY_TYPE, 0, kNameChars);
}
TDateTime TPmCryptCertificate::GetValidFrom() { return os::CertNotBefore(fContext); }
TDateTime TPmCryptCertificate::GetValidTo() { return os::CertNotAfter(fContext); }

String TPmCryptCertificate::GetDisplayName() {
  // The date shown is the UTC day, as GetValidTo is not converted to local time.
  return Format(u"Vystaveno pro: %s, vystavil: %s, platný do: %s",
                {GetSubjectName(), GetIssuerName(), CFxDateTime::FormatDateTime(u"d.m.yyyy", GetValidTo())});
}

// SHA-1 gives 20 bytes, so the text has 28 characters, the last of them "=". This is the key by
// which IndexOf finds a certificate.
String TPmCryptCertificate::GetHash() { return ZOZBase64::EncodeBase64(ZUVShaHash::HashOfBytes(fContext->Der, aSHA1)); }

// Hands out a counted reference made from the plain back pointer; null after StoreGone.
IPtr<IPmCryptCertStore> TPmCryptCertificate::GetStore() { return IPtr<IPmCryptCertStore>(fStore); }

String TPmCryptCertificate::GetSerialNumber() {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  TBytes s = os::CertSerialNumber(fContext);
  String r;
  // The bytes arrive with the least significant first, so they are walked from the back. Example:
  // 4F A1 02 becomes "02A14F". Each byte gives two digits, so leading zeros stay.
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    r += kHex[*it >> 4];
    r += kHex[*it & 15];
  }
  return r;
}

TPmCryptCertificateProviderInfo* TPmCryptCertificate::ProviderInfo() {
  if (!fCryptKeyProviderInfo) {
    auto* info = New<TPmCryptCertificateProviderInfo>();
    {
      // SetCertContext can throw. The guard then frees info and the member stays null, so the next
      // call starts again; on success Dismiss leaves the object to the member.
      TScopeExit undo([&] { FreeObj(info); });
      info->SetCertContext(fContext);
      undo.Dismiss();
    }
    fCryptKeyProviderInfo = info;
  }
  return fCryptKeyProviderInfo;
}

String TPmCryptCertificate::GetProviderName() { return ProviderInfo()->ProvName(); }
Cardinal TPmCryptCertificate::GetProviderType() { return ProviderInfo()->ProvType(); }
os::PCertContext TPmCryptCertificate::GetContext() { return fContext; }
// Looks only at the key specification and does not load the key, so true is no promise that Sign
// will obtain it.
bool TPmCryptCertificate::HasPrivateKey() { return os::CertGetKeySpec(fContext) != 0; }

void TPmCryptCertificate::SetKeyProviderInfo(const String& AProvName, Cardinal AProvType) {
  TPmCryptCertificateProviderInfo* info = ProviderInfo();
  // The certificate must already have the property: this method changes two of its fields and does
  // not create it.
  PM_ASSERT(info->HasInfo());
  // Starts from a copy of the whole record, so the fields not changed here are written back as
  // they were.
  os::TKeyProvInfo changed = info->Info();
  changed.ProvName = AProvName;
  changed.ProvType = AProvType;
  Cardinal err = 0;
  if (!info->SetKeyProvInfoProperty(fContext, 0, changed, err))
    throw ECryptoObjectsException(LastErrorMessage(
        u"Chyba při nastavování informací o poskytovateli kryptovacích služeb na privátním klíči (Last error: %d = %s)",
        err));
}

// ---- Facade ----

IPtr<IPmCryptCertStores> TPmCrypt::GetCertSystemStores(TPmCryptCertSystemStoreLocation ALocation) {
  // Nothing is cached: each call enumerates the location and opens its stores again.
  return IPtr<IPmCryptCertStores>(New<TPmCryptCertSystemStores>(ALocation));
}

// ---- Signing and enveloping ----

namespace {
// The freeing function is a template argument, so the deleter has no state and the smart pointers
// need no stored function pointer.
template <class T, void (*F)(T*)>
struct TFree {
  void operator()(T* p) const { F(p); }
};
using BioPtr = std::unique_ptr<BIO, TFree<BIO, BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, TFree<CMS_ContentInfo, CMS_ContentInfo_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using StorePtr = std::unique_ptr<X509_STORE, TFree<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, TFree<X509_STORE_CTX, X509_STORE_CTX_free>>;
// For a stack that owns a reference to each of its certificates, as CMS_get1_certs returns it.
void FreeX509Stack(STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); }
// For a stack that only lists certificates owned elsewhere, such as the signers inside a message
// or the recipient's context. Releasing the certificates as well would free them twice.
void FreeX509Refs(STACK_OF(X509) * s) { sk_X509_free(s); }
using CertsPtr = std::unique_ptr<STACK_OF(X509), TFree<STACK_OF(X509), FreeX509Stack>>;
using CertRefsPtr = std::unique_ptr<STACK_OF(X509), TFree<STACK_OF(X509), FreeX509Refs>>;

// The cast keeps the bits and makes the value negative: the message shows -2146893811 for this
// code.
constexpr Integer NTE_NO_KEY = static_cast<Integer>(0x8009000D);
constexpr Integer CRYPT_E_NO_DECRYPT_CERT = static_cast<Integer>(0x8009200C);

BioPtr MemIn(const TBytes& b) {
  static const unsigned char kNone = 0;
  // The BIO reads the vector in place without copying, so b must outlive it; the callers here pass
  // the member fContent. An empty vector may have a null data pointer, which OpenSSL refuses, so
  // the address of kNone goes in with length 0.
  BioPtr bio(BIO_new_mem_buf(b.empty() ? &kNone : b.data(), static_cast<int>(b.size())));
  if (!bio) RaiseOpenSSLError();
  return bio;
}

// Copies the bytes out, because data points into the BIO's own buffer, which is freed with the
// BIO.
TBytes MemBytes(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? TBytes(data, data + n) : TBytes();
}

// Expects a finished structure: Sign must have called CMS_final before coming here.
TBytes ToDer(CMS_ContentInfo* cms) {
  BioPtr out(BIO_new(BIO_s_mem()));
  if (!out || i2d_CMS_bio(out.get(), cms) != 1) RaiseOpenSSLError();
  return MemBytes(out.get());
}

TBytes Base64Bytes(const TBytes& der) {
  String text = ZOZBase64::EncodeBase64(der);
  return TBytes(text.begin(), text.end());  // the alphabet and "=": one byte each
}

// The input read as US-ASCII text and decoded; anything outside the alphabet is passed over.
TBytes FromBase64(const TBytes& b) {
  // Bytes from 0x80 up become "?", which is no Base64 character, so they are skipped and cannot
  // turn into a letter.
  String text;
  text.reserve(b.size());
  for (Byte c : b) text += c < 0x80 ? static_cast<Char>(c) : u'?';
  return ZOZBase64::DecodeBase64(text);
}

CmsPtr ReadCms(const TBytes& der) {
  // The decoder moves the pointer it is given, hence a separate variable. Empty or malformed input
  // gives a null result: DoVerify turns it into a refusal text, Decrypt into an exception.
  const unsigned char* p = der.data();
  CmsPtr cms(der.empty() ? nullptr : d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
  return cms;
}

os::PCertContext ContextOf(const IPtr<IPmCryptCertificate>& ACert) {
  return AsIntf<IPmCryptCertificateInternals>(ACert)->GetContext();
}

[[noreturn]] void RaiseRefused(TPmCryptAlgorithm AAlgorithm) {
  throw ECryptoObjectsException(
      Format(u"Algoritmus %s není povolen.", {String(CryptAlgorithmCaption(AAlgorithm))}));
}

// Digests for new signatures: MD2, MD4, MD5 and the non-digest identifiers are refused.
const EVP_MD* SignDigest(TPmCryptAlgorithm AAlgorithm) {
  switch (AAlgorithm) {
    // algRSA_RSA names no digest of its own and is the signer's default; it gets SHA-256.
    case algRSA_RSA:
    case algRSA_SHA256RSA: return EVP_sha256();
    case algRSA_SHA1RSA: return EVP_sha1();
    case algRSA_SHA384RSA: return EVP_sha384();
    case algRSA_SHA512RSA: return EVP_sha512();
    default: RaiseRefused(AAlgorithm);
  }
}

// Ciphers for new envelopes: RC2, RC4, RC5 and the non-cipher identifiers are refused.
const EVP_CIPHER* EnvelopeCipher(TPmCryptAlgorithm AAlgorithm) {
  switch (AAlgorithm) {
    // The encrypter's default names no cipher, so it gets AES-256 in CBC mode.
    case algRSA_RSA: return EVP_aes_256_cbc();
    case algRSA_DES_EDE3_CBC: return EVP_des_ede3_cbc();
    default: RaiseRefused(AAlgorithm);
  }
}

// The trusted roots: every certificate of the "Root" store.
StorePtr TrustedRoots() {
  // Built again for each verification, so a change in the "Root" store takes effect with the next
  // one.
  StorePtr store(X509_STORE_new());
  if (!store) RaiseOpenSSLError();
  for (const os::PCertContext& c : os::CertEnumCertificates(os::CertOpenSystemStore(u"Root")))
    X509_STORE_add_cert(store.get(), c->Cert);
  // The result of adding is ignored, so a certificate that could not be added may leave an error
  // queued. Clearing keeps it from being reported as the reason of a later failure.
  ERR_clear_error();
  return store;
}
}  // namespace

void TPmCryptSimpleSigner::SetCertificate(const IPtr<IPmCryptCertificate>& AValue) {
  PM_ASSERT(AValue != nullptr);
  fCertificate = AValue;
}

TBytes TPmCryptSimpleSigner::Sign() {
  PM_ASSERT(fCertificate != nullptr);
  // Chosen first, so a refused algorithm throws before the private key is loaded.
  const EVP_MD* md = SignDigest(fHashAlgorithm);
  os::PCertContext ctx = ContextOf(fCertificate);
  KeyPtr key(os::CertLoadPrivateKey(ctx));
  if (!key) RaiseCryptError(NTE_NO_KEY, u"Soukromý klíč certifikátu neexistuje.");
  // CMS_PARTIAL keeps the structure open until CMS_final, so that a signer with the chosen digest
  // can be added. CMS_BINARY leaves line ends as they are, which keeps the signature true to the
  // exact bytes. CMS_DETACHED leaves the content out of the result.
  const unsigned flags = CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP | (fDetached ? CMS_DETACHED : 0);
  CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
  // With CMS_NOATTR the signature covers the content directly, with no signed attributes such as a
  // signing time. The signer's certificate is put into the message, where Verify looks for it.
  if (!cms || !CMS_add1_signer(cms.get(), ctx->Cert, key.get(), md, flags | CMS_NOATTR)) RaiseOpenSSLError();
  BioPtr in = MemIn(fContent);
  if (CMS_final(cms.get(), in.get(), nullptr, flags) != 1) RaiseOpenSSLError();
  TBytes der = ToDer(cms.get());
  return fEncodeBase64 ? Base64Bytes(der) : der;
}

bool TPmCryptSimpleSigner::Verify(const TBytes& ASign) {
  bool ok = DoVerify(ASign);
  // DoVerify has many early returns; clearing the queue here covers them all.
  ERR_clear_error();
  return ok;
}

bool TPmCryptSimpleSigner::DoVerify(const TBytes& ASign) {
  // Cleared first, so a text belongs to this call and not to an earlier one.
  fVerifyError.clear();
  CmsPtr cms = ReadCms(fEncodeBase64 ? FromBase64(ASign) : ASign);
  // The type comes first: the steps below apply to signed data only.
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
    fVerifyError = u"Zpráva není podepsaná zpráva.";
    return false;
  }
  if (!fDetached && CMS_is_detached(cms.get())) {
    fVerifyError = u"Zpráva neobsahuje podepsaný obsah.";
    return false;
  }
  if (fDetached && !CMS_is_detached(cms.get())) {  // a signature with its content is not detached
    fVerifyError = u"Zpráva není oddělený podpis.";
    return false;
  }
  // The content behind a null filter: CMS_verify copies a bare memory BIO and loses the copy
  // when the message is broken.
  BioPtr dcont;
  if (fDetached) {
    BioPtr mem = MemIn(fContent);
    dcont.reset(BIO_new(BIO_f_null()));
    if (!dcont) return false;
    // The filter takes over the memory BIO, and BIO_free_all later frees the whole chain. Without
    // release it would have two owners and be freed twice.
    BIO_push(dcont.get(), mem.release());
  }
  BioPtr out(BIO_new(BIO_s_mem()));
  if (!out) return false;
  // Settles only that the signatures match the content. The certificate check is switched off here
  // because it follows below against TrustedRoots. No extra certificates are given, so the
  // signer's own must be inside the message.
  if (CMS_verify(cms.get(), nullptr, nullptr, dcont.get(), out.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
    fVerifyError = u"Podpis neodpovídá obsahu zprávy.";
    return false;
  }
  STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
  // One signer with an MD2, MD4, MD5 or unknown digest refuses the whole message. SHA-1 passes, as
  // it does in SignDigest.
  for (int i = 0; i < sk_CMS_SignerInfo_num(infos); ++i) {
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(infos, i), nullptr, nullptr, &digest, nullptr);
    int nid = digest ? OBJ_obj2nid(digest->algorithm) : NID_undef;
    if (nid == NID_md5 || nid == NID_md4 || nid == NID_md2 || nid == NID_undef) {
      fVerifyError = Format(u"Podpis používá nedostatečný algoritmus %s.", {String(UTF8ToString(OBJ_nid2sn(nid)))});
      return false;
    }
  }
  // The signers are known only after a successful CMS_verify, so this cannot move above it.
  CertRefsPtr signers(CMS_get0_signers(cms.get()));
  // The message's own certificates only help to build the path from signer to root; being in this
  // list does not make them trusted.
  CertsPtr chain(CMS_get1_certs(cms.get()));
  if (!signers || sk_X509_num(signers.get()) == 0) {
    fVerifyError = u"Zpráva nemá podepisujícího.";
    return false;
  }
  StorePtr roots = TrustedRoots();
  // Each signer must reach a trusted root, and the first that does not ends the check.
  for (int i = 0; i < sk_X509_num(signers.get()); ++i) {
    StoreCtxPtr sctx(X509_STORE_CTX_new());
    if (!sctx || X509_STORE_CTX_init(sctx.get(), roots.get(), sk_X509_value(signers.get(), i), chain.get()) != 1)
      return false;
    if (X509_verify_cert(sctx.get()) != 1) {
      fVerifyError = Format(u"Certifikát podepisujícího není důvěryhodný: %s",
                            {String(UTF8ToString(X509_verify_cert_error_string(X509_STORE_CTX_get_error(sctx.get()))))});
      return false;
    }
  }
  // Assigned last, so the content of a refused message does not get into fDecodedMessage.
  if (!fDetached) fDecodedMessage = MemBytes(out.get());
  return true;
}

void TPmCryptSimpleEncrypter::SetContent(const TBytes& AValue) {
  // The signer accepts empty content, the encrypter does not.
  PM_ASSERT(!AValue.empty());
  fContent = AValue;
}

void TPmCryptSimpleEncrypter::SetCertificate(const IPtr<IPmCryptCertificate>& AValue) {
  PM_ASSERT(AValue != nullptr);
  fCertificate = AValue;
}

TBytes TPmCryptSimpleEncrypter::Encrypt() {
  PM_ASSERT(fCertificate != nullptr);
  const EVP_CIPHER* cipher = EnvelopeCipher(fEncryptAlgorithm);
  os::PCertContext ctx = ContextOf(fCertificate);
  CertRefsPtr recipients(sk_X509_new_null());
  // Pushing takes no reference: ctx keeps the certificate alive until CMS_encrypt has used it, and
  // the smart pointer frees just the stack.
  if (!recipients || !sk_X509_push(recipients.get(), ctx->Cert)) RaiseOpenSSLError();
  BioPtr in = MemIn(fContent);
  CmsPtr cms(CMS_encrypt(recipients.get(), in.get(), cipher, CMS_BINARY));
  if (!cms) RaiseOpenSSLError();
  TBytes der = ToDer(cms.get());
  return fEncodeBase64 ? Base64Bytes(der) : der;
}

TBytes TPmCryptSimpleEncrypter::Decrypt(const IPtr<IPmCryptCertStore>& AStore) {
  PM_ASSERT(AStore != nullptr);
  // Here fContent holds the envelope, not the plain message.
  CmsPtr cms = ReadCms(fEncodeBase64 ? FromBase64(fContent) : fContent);
  if (!cms) RaiseOpenSSLError();
  if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped)
    RaiseCryptError(CRYPT_E_NO_DECRYPT_CERT, u"Zpráva není obálka.");
  os::HCERTSTORE store = AsIntf<IPmCryptCertStoreInternals>(AStore)->GetStore();
  // Tries the store's certificates with a key in turn, and the first that opens the envelope wins.
  // The certificate is passed along with the key so that OpenSSL uses the recipient entry
  // belonging to it; a certificate that is no recipient fails and the loop goes on.
  for (const os::PCertContext& c : os::CertEnumCertificatesWithKey(store)) {
    KeyPtr key(os::CertLoadPrivateKey(c));
    // A fresh output for each attempt, so bytes written by a failed one cannot mix with the
    // result.
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!key || !out) continue;
    if (CMS_decrypt(cms.get(), key.get(), c->Cert, nullptr, out.get(), CMS_BINARY) == 1) {
      ERR_clear_error();
      return MemBytes(out.get());
    }
  }
  // Failed attempts may have queued errors; they are dropped in favour of one common message.
  ERR_clear_error();
  RaiseCryptError(CRYPT_E_NO_DECRYPT_CERT, u"Nelze najít certifikát a soukromý klíč pro dešifrování.");
}

IPtr<IPmCryptSimpleSigner> TPmCrypt::CreateSimpleSigner() {
  return IPtr<IPmCryptSimpleSigner>(New<TPmCryptSimpleSigner>());
}

IPtr<IPmCryptSimpleEncrypter> TPmCrypt::CreateSimpleEncrypter() {
  return IPtr<IPmCryptSimpleEncrypter>(New<TPmCryptSimpleEncrypter>());
}

TBytes TPmCrypt::SignMessage(const TBytes& AMessage, const IPtr<IPmCryptCertificate>& ACert,
                             TPmCryptAlgorithm AHashAlgorithm, bool ADetached, bool AEncodeBase64) {
  PM_ASSERT(ACert != nullptr);
  // A new signer for each call, so no setting carries over from an earlier message. All settings
  // must be in place before Sign.
  auto s = CreateSimpleSigner();
  s->SetContent(AMessage);
  s->SetCertificate(ACert);
  s->SetHashAlgorithm(AHashAlgorithm);
  s->SetDetached(ADetached);
  s->SetEncodeBase64(AEncodeBase64);
  return s->Sign();
}

TBytes TPmCrypt::EncryptMessage(const TBytes& AMessage, const IPtr<IPmCryptCertificate>& ACert,
                                TPmCryptAlgorithm AEncryptAlgorithm, bool AEncodeBase64) {
  PM_ASSERT(ACert != nullptr);
  auto e = CreateSimpleEncrypter();
  // Asserts that the message is not empty, a demand SignMessage does not make.
  e->SetContent(AMessage);
  e->SetCertificate(ACert);
  e->SetEncryptAlgorithm(AEncryptAlgorithm);
  e->SetEncodeBase64(AEncodeBase64);
  return e->Encrypt();
}
