// Certificate stores and certificates, and signing and enveloping messages with them (CMS
// in DER, optionally as Base64 text). Everything is reached through counted interfaces.
#pragma once

#include "sys/os/CertStores.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"

// Raised for failures with certificates, keys and messages. A bad list index gives EListError
// instead, so a handler for this type alone does not catch it.
class ECryptoObjectsException : public Exception {
  PM_EXCEPTION(ECryptoObjectsException, Exception)
};

// The ordinals index kLocationFlags, so a new member needs its flag at the same position there.
enum TPmCryptCertSystemStoreLocation {
  csslCurrentUser,
  csslLocalMachine,
  csslCurrentService,
  csslServices,
  csslUsers,
  csslCurrentUserGroupPolicy,
  csslLocalMachineGroupPolicy,
  csslLocalMachineEnterprise
};

// The ordinals index kAlgorithms, so both must keep the same order. Not every member can be used
// for work: signing takes algRSA_RSA and the SHA members, encrypting takes algRSA_RSA and
// algRSA_DES_EDE3_CBC. The others have an identifier and a caption but are refused with an
// exception.
enum TPmCryptAlgorithm {
  algRSA_RSA,
  algRSA_MD2RSA,
  algRSA_MD4RSA,
  algRSA_MD5RSA,
  algRSA_SETOAEP_RSA,
  algRSA_SHA1RSA,
  algRSA_SHA256RSA,
  algRSA_SHA384RSA,
  algRSA_SHA512RSA,
  algRSA_RC2CBC,
  algRSA_RC4,
  algRSA_DES_EDE3_CBC,
  algRSA_RC5_CBCPad
};

// The object identifier and the caption user interfaces show.
const char* CryptAlgorithmOID(TPmCryptAlgorithm AAlgorithm);
String CryptAlgorithmCaption(TPmCryptAlgorithm AAlgorithm);

// Declared ahead because the interfaces refer to one another: a store leads to its certificates
// and a certificate back to its store.
struct IPmCryptCertStore;
struct IPmCryptCertificate;

// The stores of one location. GetNames and GetItems use the same positions, from 0 to GetCount() -
// 1.
struct IPmCryptCertStores : IInterface {
  static constexpr TGUID IID = "{8C0A7424-CE85-424B-836A-DE9E206F57FA}"_guid;
  virtual Integer GetCount() = 0;
  virtual String GetNames(Integer Index) = 0;
  // By name in any letter case; the last match, or null.
  virtual IPtr<IPmCryptCertStore> GetStores(const String& Name) = 0;
  virtual IPtr<IPmCryptCertStore> GetItems(Integer Index) = 0;
};

// The certificates of one store, in the order in which they were enumerated at first use.
struct IPmCryptCertificates : IInterface {
  static constexpr TGUID IID = "{C74997A0-37BB-4DBF-8324-52FF48368896}"_guid;
  virtual IPtr<IPmCryptCertificate> GetItems(Integer Index) = 0;
  virtual Integer GetCount() = 0;
  // The first with the same issuer and serial number; -1 for none.
  virtual Integer IndexOf(const IPtr<IPmCryptCertificate>& ACertificate) = 0;
  // The first whose Hash equals AHash exactly; -1 for none.
  virtual Integer IndexOf(const String& AHash) = 0;
};

struct IPmCryptCertStore : IInterface {
  static constexpr TGUID IID = "{44515486-9990-4E0D-ACFF-74251B01BBA4}"_guid;
  virtual String GetName() = 0;
  virtual String GetDisplayName() = 0;
  virtual IPtr<IPmCryptCertificates> GetCertificates() = 0;
};

// The raw handle, kept off the public interface. Decrypt asks the store it is given for this
// interface, so another implementation of IPmCryptCertStore has to offer it too.
struct IPmCryptCertStoreInternals : IInterface {
  static constexpr TGUID IID = "{7052C127-0696-4B80-8D66-2F7508324C11}"_guid;
  virtual os::HCERTSTORE GetStore() = 0;
};

struct IPmCryptCertificate : IInterface {
  static constexpr TGUID IID = "{D4720F33-217D-4317-8F17-D1898A82ED87}"_guid;
  virtual String GetSubjectName() = 0;
  virtual String GetIssuerName() = 0;
  virtual TDateTime GetValidFrom() = 0;  // UTC
  virtual TDateTime GetValidTo() = 0;    // UTC
  virtual String GetDisplayName() = 0;
  virtual String GetHash() = 0;  // Base64 of the SHA-1 of the DER form
  // Null once the store object has been destroyed.
  virtual IPtr<IPmCryptCertStore> GetStore() = 0;
  virtual String GetSerialNumber() = 0;  // upper-case hex, most significant byte first
  virtual String GetDescriptionName() = 0;
  // Empty when the certificate has no key-provider property; GetProviderType then gives 0. The
  // first call of either reads the property and can throw.
  virtual String GetProviderName() = 0;
  virtual Cardinal GetProviderType() = 0;
};

// What the signer, the encrypter and the certificate list need from a certificate beyond its
// public face: above all the context that OpenSSL and the comparison work on.
struct IPmCryptCertificateInternals : IInterface {
  static constexpr TGUID IID = "{293819C3-A5AF-468E-A603-1A582F26D731}"_guid;
  virtual os::PCertContext GetContext() = 0;
  virtual bool HasPrivateKey() = 0;
  virtual void SetKeyProviderInfo(const String& AProvName, Cardinal AProvType) = 0;
};

struct IPmCryptSimpleSigner : IInterface {
  static constexpr TGUID IID = "{BA285013-4D0F-42EA-BF74-30935BA05038}"_guid;
  virtual TBytes GetContent() = 0;
  virtual IPtr<IPmCryptCertificate> GetCertificate() = 0;
  virtual bool GetDetached() = 0;
  virtual TPmCryptAlgorithm GetHashAlgorithm() = 0;
  virtual bool GetEncodeBase64() = 0;
  // The bytes to sign. For a detached signature they are also what Verify checks the signature
  // against, so they must be set before either call.
  virtual void SetContent(const TBytes& AValue) = 0;
  virtual void SetCertificate(const IPtr<IPmCryptCertificate>& AValue) = 0;
  // Sign leaves the content out when this is true. Verify insists on the same form: with true it
  // refuses a message that carries its content, with false one that lacks it.
  virtual void SetDetached(bool AValue) = 0;
  // Matters to Sign alone: Verify reads the digests from the message itself.
  virtual void SetHashAlgorithm(TPmCryptAlgorithm AValue) = 0;
  // Applies to the result of Sign and to the argument of Verify alike.
  virtual void SetEncodeBase64(bool AValue) = 0;
  virtual TBytes Sign() = 0;
  // True only for a valid signature whose signer chains to a trusted root of "Root".
  virtual bool Verify(const TBytes& ASign) = 0;
  // The content found inside the last message that Verify accepted with Detached off.
  virtual TBytes GetDecodedMessage() = 0;
  // Why the last Verify answered false; empty after true.
  virtual String GetVerifyError() = 0;
};

struct IPmCryptSimpleEncrypter : IInterface {
  static constexpr TGUID IID = "{AF985BF4-ECDA-403C-9342-0A7D9577AE73}"_guid;
  virtual TBytes GetContent() = 0;
  virtual IPtr<IPmCryptCertificate> GetCertificate() = 0;
  virtual TPmCryptAlgorithm GetEncryptAlgorithm() = 0;
  virtual bool GetEncodeBase64() = 0;
  // Plain bytes before Encrypt, the finished envelope before Decrypt; they must not be empty.
  virtual void SetContent(const TBytes& AValue) = 0;
  virtual void SetCertificate(const IPtr<IPmCryptCertificate>& AValue) = 0;
  virtual void SetEncryptAlgorithm(TPmCryptAlgorithm AValue) = 0;
  // Encrypt then returns Base64 text, and Decrypt expects the content in that form.
  virtual void SetEncodeBase64(bool AValue) = 0;
  virtual TBytes Encrypt() = 0;
  // The keys come from AStore, so the certificate set above plays no part and need not be set.
  // Throws when no key in the store opens the envelope.
  virtual TBytes Decrypt(const IPtr<IPmCryptCertStore>& AStore) = 0;
};

class TPmCryptCertStore;

// Filled completely by the constructor and not changed afterwards, so positions stay valid as long
// as the object lives.
class TPmCryptCertSystemStores : public TImplements<TInterfacedObject, IPmCryptCertStores> {
  PM_CLASS(TPmCryptCertSystemStores, TImplements<TInterfacedObject, IPmCryptCertStores>)
 public:
  explicit TPmCryptCertSystemStores(TPmCryptCertSystemStoreLocation ALocation);
  Integer GetCount() override;
  String GetNames(Integer Index) override;
  IPtr<IPmCryptCertStore> GetStores(const String& Name) override;
  IPtr<IPmCryptCertStore> GetItems(Integer Index) override;

 private:
  std::vector<String> fNames;
  std::vector<IPtr<IPmCryptCertStore>> fStores;
};

// Joins the public and the internal store interface, so that lists and certificates can point at a
// store without knowing its concrete class.
class TPmCryptCertStore : public TImplements<TInterfacedObject, IPmCryptCertStoreInternals, IPmCryptCertStore> {
  PM_CLASS(TPmCryptCertStore, TImplements<TInterfacedObject, IPmCryptCertStoreInternals, IPmCryptCertStore>)
};

class TPmCryptCertificates;
class TPmCryptCertificate;

// A system store found by its name. It owns its certificate list, while the list points back
// uncounted; counting both ways would keep the two alive for ever.
class TPmCryptCertSystemStore : public TPmCryptCertStore {
  PM_CLASS(TPmCryptCertSystemStore, TPmCryptCertStore)
 public:
  explicit TPmCryptCertSystemStore(const String& AName);
  ~TPmCryptCertSystemStore() override;
  // True when a handle is held. The constructor already calls it.
  bool Open();
  String GetName() override;
  String GetDisplayName() override;
  IPtr<IPmCryptCertificates> GetCertificates() override;
  os::HCERTSTORE GetStore() override;

 private:
  String fName;
  os::HCERTSTORE fStore;
  IPtr<IPmCryptCertificates> fCertificates;
  // The same object as fCertificates, for the destructor's call to StoreGone; null until
  // GetCertificates is first called.
  TPmCryptCertificates* fCertificatesObj = nullptr;
};

// Reads the store when first asked and keeps that state. It can outlive the store object, because
// it holds the handle itself.
class TPmCryptCertificates : public TImplements<TInterfacedObject, IPmCryptCertificates> {
  PM_CLASS(TPmCryptCertificates, TImplements<TInterfacedObject, IPmCryptCertificates>)
 public:
  explicit TPmCryptCertificates(TPmCryptCertStore* AStore);
  IPtr<IPmCryptCertificate> GetItems(Integer Index) override;
  Integer GetCount() override;
  Integer IndexOf(const IPtr<IPmCryptCertificate>& ACertificate) override;
  Integer IndexOf(const String& AHash) override;
  // The store is going: its list and certificates no longer point at it.
  void StoreGone();

 private:
  // Called first by GetItems, GetCount and both IndexOf methods; a new reader of fCertificates
  // must do the same or it may see an empty list.
  void Load();
  bool fLoaded = false;
  std::vector<IPtr<IPmCryptCertificate>> fCertificates;
  std::vector<TPmCryptCertificate*> fObjects;  // the same, to tell them the store is gone
  TPmCryptCertStore* fStore;  // not counted: the store holds this list
  os::HCERTSTORE fHandle;     // the store's handle, so the list still loads once the store is gone
};

// The certificate's key-provider property, read once.
class TPmCryptCertificateProviderInfo : public TObject {
  PM_CLASS(TPmCryptCertificateProviderInfo, TObject)
 public:
  TPmCryptCertificateProviderInfo() = default;
  void SetCertContext(const os::PCertContext& ACertContext);
  // A null context throws; a failed read returns false with its code in ALastError, so the caller
  // can tell a missing property from a real error.
  virtual bool GetKeyProvInfoProperty(const os::PCertContext& AContext, os::TKeyProvInfo& AInfo, Cardinal& ALastError);
  virtual bool SetKeyProvInfoProperty(const os::PCertContext& AContext, Cardinal AFlags, const os::TKeyProvInfo& AInfo,
                                      Cardinal& ALastError);
  // Also false before SetCertContext, which must run before the other getters give anything
  // useful.
  bool HasInfo() const { return fHasInfo; }
  const os::TKeyProvInfo& Info() const { return fInfo; }
  String ProvName() const { return fHasInfo ? fInfo.ProvName : String(); }
  Cardinal ProvType() const { return fHasInfo ? fInfo.ProvType : 0; }

 private:
  os::PCertContext fCertContext;
  os::TKeyProvInfo fInfo;
  bool fHasInfo = false;
};

// One certificate, read through fContext. The store pointer serves GetStore only, so the other
// methods do not depend on the store object still being there.
class TPmCryptCertificate
    : public TImplements<TInterfacedObject, IPmCryptCertificateInternals, IPmCryptCertificate> {
  PM_CLASS(TPmCryptCertificate, TImplements<TInterfacedObject, IPmCryptCertificateInternals, IPmCryptCertificate>)
 public:
  TPmCryptCertificate(const os::PCertContext& AContext, TPmCryptCertStore* AStore);
  ~TPmCryptCertificate() override;
  String GetSubjectName() override;
  String GetIssuerName() override;
  TDateTime GetValidFrom() override;
  TDateTime GetValidTo() override;
  String GetDisplayName() override;
  String GetHash() override;
  IPtr<IPmCryptCertStore> GetStore() override;
  String GetSerialNumber() override;
  String GetDescriptionName() override;
  String GetProviderName() override;
  Cardinal GetProviderType() override;
  os::PCertContext GetContext() override;
  bool HasPrivateKey() override;
  void SetKeyProviderInfo(const String& AProvName, Cardinal AProvType) override;
  // Called through the certificate list while the store is being destroyed; from then on GetStore
  // gives null.
  void StoreGone() { fStore = nullptr; }

 private:
  // Makes the object on the first call and returns the same one later. It throws rather than
  // return null.
  TPmCryptCertificateProviderInfo* ProviderInfo();
  os::PCertContext fContext;
  TPmCryptCertStore* fStore;  // not counted
  // Owned by the certificate and freed in its destructor.
  TPmCryptCertificateProviderInfo* fCryptKeyProviderInfo = nullptr;
};

// Holds the settings for Sign and Verify together with the results of Verify. One object can serve
// several messages, but the settings stay until they are changed.
class TPmCryptSimpleSigner : public TImplements<TInterfacedObject, IPmCryptSimpleSigner> {
  PM_CLASS(TPmCryptSimpleSigner, TImplements<TInterfacedObject, IPmCryptSimpleSigner>)
 public:
  TBytes GetContent() override { return fContent; }
  IPtr<IPmCryptCertificate> GetCertificate() override { return fCertificate; }
  bool GetDetached() override { return fDetached; }
  TPmCryptAlgorithm GetHashAlgorithm() override { return fHashAlgorithm; }
  bool GetEncodeBase64() override { return fEncodeBase64; }
  void SetContent(const TBytes& AValue) override { fContent = AValue; }
  void SetCertificate(const IPtr<IPmCryptCertificate>& AValue) override;
  void SetDetached(bool AValue) override { fDetached = AValue; }
  void SetHashAlgorithm(TPmCryptAlgorithm AValue) override { fHashAlgorithm = AValue; }
  void SetEncodeBase64(bool AValue) override { fEncodeBase64 = AValue; }
  TBytes Sign() override;
  bool Verify(const TBytes& ASign) override;
  TBytes GetDecodedMessage() override { return fDecodedMessage; }
  String GetVerifyError() override { return fVerifyError; }

 private:
  // All the checks of Verify; it may leave entries in OpenSSL's error queue, which Verify clears.
  bool DoVerify(const TBytes& ASign);
  TBytes fContent;
  IPtr<IPmCryptCertificate> fCertificate;
  bool fDetached = false;
  // Means SHA-256 when signing, as SignDigest maps it.
  TPmCryptAlgorithm fHashAlgorithm = algRSA_RSA;
  bool fEncodeBase64 = false;
  TBytes fDecodedMessage;
  String fVerifyError;
};

// Keeps one content field for both directions, so SetContent must be called again between an
// Encrypt and the Decrypt of its result.
class TPmCryptSimpleEncrypter : public TImplements<TInterfacedObject, IPmCryptSimpleEncrypter> {
  PM_CLASS(TPmCryptSimpleEncrypter, TImplements<TInterfacedObject, IPmCryptSimpleEncrypter>)
 public:
  TBytes GetContent() override { return fContent; }
  IPtr<IPmCryptCertificate> GetCertificate() override { return fCertificate; }
  TPmCryptAlgorithm GetEncryptAlgorithm() override { return fEncryptAlgorithm; }
  bool GetEncodeBase64() override { return fEncodeBase64; }
  void SetContent(const TBytes& AValue) override;
  void SetCertificate(const IPtr<IPmCryptCertificate>& AValue) override;
  void SetEncryptAlgorithm(TPmCryptAlgorithm AValue) override { fEncryptAlgorithm = AValue; }
  void SetEncodeBase64(bool AValue) override { fEncodeBase64 = AValue; }
  TBytes Encrypt() override;
  TBytes Decrypt(const IPtr<IPmCryptCertStore>& AStore) override;

 private:
  TBytes fContent;
  IPtr<IPmCryptCertificate> fCertificate;
  // Means AES-256 in CBC mode, as EnvelopeCipher maps it.
  TPmCryptAlgorithm fEncryptAlgorithm = algRSA_RSA;
  bool fEncodeBase64 = false;
};

// The way in for callers: it hands out interfaces, so they need not name the classes above. It has
// static methods only and cannot be instantiated.
class TPmCrypt {
 public:
  TPmCrypt() = delete;
  static IPtr<IPmCryptCertStores> GetCertSystemStores(TPmCryptCertSystemStoreLocation ALocation);
  static IPtr<IPmCryptSimpleSigner> CreateSimpleSigner();
  static IPtr<IPmCryptSimpleEncrypter> CreateSimpleEncrypter();
  // Signs in one call with a signer of its own. ACert must not be null, and its private key must
  // be available.
  static TBytes SignMessage(const TBytes& AMessage, const IPtr<IPmCryptCertificate>& ACert,
                            TPmCryptAlgorithm AHashAlgorithm, bool ADetached, bool AEncodeBase64);
  // Envelopes for the single recipient ACert, whose private key is not needed here but is needed
  // later to decrypt.
  static TBytes EncryptMessage(const TBytes& AMessage, const IPtr<IPmCryptCertificate>& ACert,
                               TPmCryptAlgorithm AEncryptAlgorithm, bool AEncodeBase64);
};
