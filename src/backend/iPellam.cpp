#include "backend/iPellam.h"

#include "runtime/iZOZGuids.h"

TSessionConnectionItem TSessionConnectionItem::Create(const TGUID& id, bool serviceMode, const String& passphrase,
                                                      const String& clientIdentifier, bool isSupporting) {
  return TSessionConnectionItem{ZOZGuid::CreateNew(), id, serviceMode, passphrase, clientIdentifier, isSupporting};
}

void TSessionConnectionItem::Serialize(const IPtr<IPmTCPWriter>& writer) const {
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
