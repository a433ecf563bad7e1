/*
 * Moves session data across the wire, builds token records, and gets contexts and user IDs out of
 * caches. Serialize and Deserialize walk the same fields in the same order, and the static forms
 * only wrap them. The cache helpers ask the object at run time which interface it supports and try
 * the company cache before the central one.
 */
#include "backend/iPellam.h"

#include "appservices/uObjects.h"
#include "runtime/iZOZGuids.h"

TSessionConnectionItem TSessionConnectionItem::Create(const TGUID& id, bool serviceMode, const String& passphrase,
                                                      const String& clientIdentifier, bool isSupporting) {
  return TSessionConnectionItem{ZOZGuid::CreateNew(), id, serviceMode, passphrase, clientIdentifier, isSupporting};
}

void TSessionConnectionItem::Serialize(const IPtr<IPmTCPWriter>& writer) const {
  // Nothing in the stream marks which field comes next, so Deserialize must read these six values
  // in exactly this order; a new field has to go into both methods.
  writer->WriteGuid(SessionID);
  writer->WriteGuid(ID);
  writer->WriteBoolean(ServiceMode);
  writer->WriteString(Passphrase);
  writer->WriteString(ClientIdentifier);
  writer->WriteBoolean(IsSupporting);
}

void TSessionConnectionItem::Deserialize(const IPtr<IPmTCPReader>& reader) {
  SessionID = reader->ReadGuid();
  ID = reader->ReadGuid();
  ServiceMode = reader->ReadBoolean();
  Passphrase = reader->ReadString();
  ClientIdentifier = reader->ReadString();
  IsSupporting = reader->ReadBoolean();
}

void TSessionConnectionItem::SerializeTo(const IPtr<IPmTCPWriter>& writer, const TSessionConnectionItem& item) {
  item.Serialize(writer);
}

TSessionConnectionItem TSessionConnectionItem::DeserializeFrom(const IPtr<IPmTCPReader>& reader) {
  TSessionConnectionItem item;
  item.Deserialize(reader);
  return item;
}

// --- Contexts and caches ---

TJWTAccessData TJWTAccessData::Create(const String& AAccess, Integer AAccessExp) {
  // None marks the absence of a refresh token; the longer overload wraps one in Some.
  return TJWTAccessData{TJWTExpirationData::Create(AAccess, AAccessExp), Maybe::None<TJWTExpirationData>()};
}

TJWTAccessData TJWTAccessData::Create(const String& AAccess, Integer AAccessExp, const String& ARefresh,
                                      Integer ARefreshExp) {
  return TJWTAccessData{TJWTExpirationData::Create(AAccess, AAccessExp),
                        Maybe::Some(TJWTExpirationData::Create(ARefresh, ARefreshExp))};
}

IPtr<IPmContext> CloneCompanyContext(const IPtr<IPmContext>& AContext) {
  PM_ASSERT(AContext);
  IPtr<IPmContext> clone = AContext->Clone(clCompany);
  IPtr<IPmContextSetup> setup = AsIntf<IPmContextSetup>(clone);
  // A clone without this interface cannot be set up, so the caller gets a cast error instead of an
  // unprepared context.
  if (!setup) RaiseIntfCastError();
  setup->Setup(PmCompanyCloneSetupId);
  return clone;
}

IPtr<IPmContext> CreateContextFromCache(const IPtr<IInterface>& ACache) {
  IPtr<IPmCompanyCache> company;
  if (Supports(ACache, company)) return company->CreateContext();
  IPtr<IPmCentralCache> central;
  if (Supports(ACache, central)) return central->CreateContext();
  return nullptr;
}

String GetCurrentUserID(const IPtr<IInterface>& ACache) {
  if (SupportsInterface(ACache.get(), IPmCompanyCache::IID)) return AsIntf<IPmCompanyCache>(ACache)->GetUserID();
  return u"SUPER00000";
}
