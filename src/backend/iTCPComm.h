// The host's value writer and reader of the backend connection. Values carry no names:
// every reader reads exactly what its writer wrote, in the same order.
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Variant.h"

// The interfaces below take it by pointer, so a forward declaration is enough here.
class TPmParameters;
using OleVariant = Variant;

// Base of the connection errors: a handler for it also catches ETCPDisconnected, so a handler for
// the latter must stand first.
class ETCPError : public Exception {
  PM_EXCEPTION(ETCPError, Exception)
};
class ETCPDisconnected : public ETCPError {
  PM_EXCEPTION(ETCPDisconnected, ETCPError)
};

struct IPmTCPWriter : IInterface {
  static constexpr TGUID IID = "{B32AA3FE-73CF-4403-9FD0-FFDACD4045CE}"_guid;
  virtual void BeginWrite() = 0;
  virtual void EndWrite() = 0;
  virtual void Send() = 0;
  virtual void WriteInteger(Integer value) = 0;
  virtual void WriteString(const String& value) = 0;
  virtual void WriteFloat(double value) = 0;
  // The signature tells the reader no size: the row buffers write it as an integer first, or both
  // sides take it from the record size of their common structure.
  virtual void WriteBinary(const void* buffer, Integer size) = 0;
  virtual void WriteBoolean(bool value) = 0;
  virtual void WriteParameters(TPmParameters* params) = 0;
  virtual void WriteGuid(const TGUID& value) = 0;
  virtual void WriteOleVariant(const OleVariant& value) = 0;
  virtual void WriteInt64(Int64 value) = 0;
  virtual void WriteBytes(const TBytes& value) = 0;
  virtual void HandleException(const Exception& e) = 0;
  virtual Integer GetBytesSent() = 0;
};

struct IPmTCPReader : IInterface {
  static constexpr TGUID IID = "{48C734C0-97EF-453B-B36B-7846AAD2BEC7}"_guid;
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
  virtual void ReadException() = 0;
  // The row buffers check counts and sizes got from here for range before they allocate by them.
  virtual Integer ReadInteger() = 0;
  virtual String ReadString() = 0;
  virtual double ReadFloat() = 0;
  // Reads exactly size bytes into a buffer the caller has sized.
  virtual void ReadBinary(void* buffer, Integer size) = 0;
  virtual bool ReadBoolean() = 0;
  virtual void ReadParameters(TPmParameters* params) = 0;
  virtual TGUID ReadGuid() = 0;
  virtual OleVariant ReadOleVariant() = 0;
  virtual Int64 ReadInt64() = 0;
  virtual void ReadEndTag() = 0;
  virtual TBytes ReadBytes() = 0;
  virtual Integer GetBytesRecv() = 0;
  virtual bool CanRead(Integer timeOut) = 0;
};

// The two methods must mirror each other: a value that Serialize writes and Deserialize does not
// take shifts the meaning of whatever is read after it.
struct IPmTCPSerialization : IInterface {
  static constexpr TGUID IID = "{199F2372-96DC-46A1-8650-2743F452F0AF}"_guid;
  virtual void Serialize(const IPtr<IPmTCPWriter>& writer) = 0;
  virtual void Deserialize(const IPtr<IPmTCPReader>& reader) = 0;
};
