/*
 * Stands between a host that passes raw buffers with sizes and a derived driver that works on
 * texts, parameters and XML documents. The settings live as a byte blob in fProperties, which
 * EditProperties turns into parameters for the dialog and back. A payment order is parsed from the
 * host's memory and handed to the derived driver. A received statement is serialised into
 * fReceivedData and its size returned, after which GetReceivedData copies the bytes out.
 */
#include "driver/uHBDriver.h"

#include <algorithm>
#include <cstring>

#include "controls/uNCLDlgFunc.h"
#include "frames/fModalDialog.h"
#include "runtime/uClasses.h"
#include "sys/system/Format.h"

PM_CLASS_IMPL(ENRLTooSmallBuffer)
PM_CLASS_IMPL(TPmCustomHBDriver)

constinit TPmCustomHBDriver* HBDriver = nullptr;

namespace {
const char16_t* const SBufferTooSmall =
    u"Buffer pro zápis řetězce je příliš malý. Velikost bufferu %d znaků. Pokus o zápis %d znaků";

// Copies up to aSize bytes from the start of aStream; a null buffer with a positive size
// is refused rather than written through.
Integer ReadStart(TMemoryStream* aStream, void* aBuffer, Integer aSize) {
  // A size of 0 or less returns before the buffer is checked, so null is accepted with it.
  if (aSize <= 0) return 0;
  PM_ASSERT(aBuffer != nullptr, u"Buffer is nil.");
  // Each call starts again at the first byte; a buffer smaller than the stream gets only the
  // beginning, and the result is the number of bytes read.
  aStream->SetPosition(0);
  return static_cast<Integer>(aStream->Read(aBuffer, aSize));
}
}  // namespace

Char* NRLPCharStringBuff::MakeBuffer(Integer aCharSize) {
  // A negative size counts as 0, which still yields one zero character.
  size_t chars = aCharSize > 0 ? static_cast<size_t>(aCharSize) : 0;
  return new Char[chars + 1]();
}

void NRLPCharStringBuff::FreeBuffer(Char*& aBuffer) {
  delete[] aBuffer;
  // Clearing the caller's pointer makes a second call harmless, as deleting null does nothing.
  aBuffer = nullptr;
}

String NRLPCharStringBuff::GetStringFormBuffer(const Char* aBufferDest) {
  return aBufferDest ? String(aBufferDest) : String();
}

Integer NRLPCharStringBuff::CopyStringToBuffer(const String& aStringSrc, Char* aBufferDest,
                                               Integer aBufferCharSize) {
  Integer len = static_cast<Integer>(aStringSrc.size());
  // An exact fit is accepted because no terminator is written: 5 characters fit a capacity of 5
  // and raise at 4. The caller has to provide the ending zero, as a buffer from MakeBuffer does.
  if (aBufferCharSize < len) throw ENRLTooSmallBuffer(Format(SBufferTooSmall, {aBufferCharSize, len}));
  if (len > 0) {
    PM_ASSERT(aBufferDest != nullptr, u"Buffer is nil.");
    std::memcpy(aBufferDest, aStringSrc.data(), static_cast<size_t>(len) * sizeof(Char));
  }
  return len;
}

TPmCustomHBDriver::TPmCustomHBDriver() {
  // The two streams exist from here on, while the list and the extra parameters only appear in
  // AfterConstruction.
  fProperties = new TMemoryStream();
  fReceivedData = new TMemoryStream();
}

void TPmCustomHBDriver::AfterConstruction() {
  inherited::AfterConstruction();
  // Filled here rather than in the constructor so that a derived driver's list is reached.
  fPaymentOrderSupportedUFs = uClasses::NewStringList();
  FillPaymentOrderSupportedUFs(fPaymentOrderSupportedUFs);
  fExtraParameters = New<TPmParameters>();
}

TPmCustomHBDriver::~TPmCustomHBDriver() {
  TStrings* list = fPaymentOrderSupportedUFs;
  fPaymentOrderSupportedUFs = nullptr;
  FreeObj(list);
  FreeObj(fReceivedData);
  FreeObj(fProperties);
  FreeObj(fExtraParameters);
}

void TPmCustomHBDriver::SetProperties(const void* aData, Integer aSize) {
  fProperties->Clear();
  if (aSize > 0) {
    PM_ASSERT(aData != nullptr, u"Data is nil.");
    fProperties->WriteBuffer(aData, aSize);
  }
}

void TPmCustomHBDriver::AddExtraProperty(const String& aName, const String& aValue) {
  // Before AfterConstruction there is no parameter tree, and a property added then is dropped
  // silently.
  if (fExtraParameters) fExtraParameters->NewFromDataType(dtString, aName)->SetAsString(aValue);
}

Integer TPmCustomHBDriver::GetDriverName(Char* aBuffer, Integer aSize) {
  PM_ASSERT(aSize % 2 == 0, u"Špatná velikost bufferu.");
  // aSize counts bytes and a character takes two, so 20 bytes give room for 10 characters.
  Integer capacity = aSize / 2;
  try {
    return NRLPCharStringBuff::CopyStringToBuffer(GetDriverName(), aBuffer, capacity);
  } catch (const ENRLTooSmallBuffer&) {
    // A buffer that is too small is answered with 0 instead of an exception; other exceptions
    // still pass through.
    return 0;
  }
}

Integer TPmCustomHBDriver::GetPropertiesSize() { return static_cast<Integer>(fProperties->GetSize()); }

Integer TPmCustomHBDriver::GetPropertiesData(void* aBuffer, Integer aSize) {
  return ReadStart(fProperties, aBuffer, aSize);
}

Integer TPmCustomHBDriver::GetReceivedData(void* aBuffer, Integer aSize) {
  return ReadStart(fReceivedData, aBuffer, aSize);
}

namespace {
// The host's order read where it lies, in the document's steps: no copy of a large order
// stands beside its tree.
class TOrderStream : public TCustomMemoryStream {
  PM_CLASS_INLINE(TOrderStream, u"TOrderStream", TCustomMemoryStream)
 public:
  // The const_cast only satisfies SetPointer; the Write override raises, so the host's order is
  // not changed through it.
  TOrderStream(const void* aData, Integer aSize) { SetPointer(const_cast<void*>(aData), aSize); }
  Int64 Write(const void*, Int64) override { throw EStreamError(u"The payment order is read only."); }
};
}  // namespace

Integer TPmCustomHBDriver::SendPaymentOrder(const void* aData, Integer aSize) {
  if (aSize < 0) throw EArgumentOutOfRangeException();
  // Exactly 268435456 bytes are still accepted; one more gives 0. A negative size raises instead.
  if (aSize > MaxPaymentOrderSize) return 0;  // a failure at once, nothing of it read
  if (aSize > 0) PM_ASSERT(aData != nullptr, u"Data is nil.");
  // The stream borrows the host's memory, which must stay valid until the document is loaded.
  TOwned<TOrderStream> order(New<TOrderStream>(aData, aSize));
  IPtr<IPmXMLDOMDocument> document = NewXMLDOMDocument();
  document->LoadFromStream(order.get(), true);
  return SendPaymentOrder(document.get());
}

Integer TPmCustomHBDriver::ReceiveBankStatement() {
  IPtr<IPmXMLDOMDocument> document = NewXMLDOMDocument();
  document->CreateEmpty(u"OSTREL-KV-BankStatement", String());
  // fReceivedData is replaced only once a statement has been filled in and serialised.
  if (!ReceiveBankStatement(document.get())) return 0;
  TBytes bytes;
  // 1200 is the UTF-16 code page, so the size returned counts bytes, two for each UTF-16 unit.
  document->SaveToBytes(bytes, 1200);
  fReceivedData->Clear();
  if (!bytes.empty()) fReceivedData->WriteBuffer(bytes);
  return static_cast<Integer>(fReceivedData->GetSize());
}

void TPmCustomHBDriver::SetExtraProperty(const Char* aName, const Char* aValue) {
  AddExtraProperty(NRLPCharStringBuff::GetStringFormBuffer(aName), NRLPCharStringBuff::GetStringFormBuffer(aValue));
}

Integer TPmCustomHBDriver::EditProperties() {
  // The dialog and the parameters are owned here and freed on every way out, including an
  // exception.
  TOwned<TModalDialog> dialog(CreatePropertiesDialog());
  TOwned<TPmParameters> params(New<TPmParameters>());
  PropertiesToParams(params.get());
  dialog->LoadingProperties(params.get());
  if (ShowDialogModal(dialog.get(), nullptr) == 1) {
    // Emptied first so that the new blob holds just what the dialog saves, without leftovers from
    // the loaded settings.
    params->Clear();
    dialog->SavingProperties(params.get());
    ParamsToProperties(params.get());
  }
  return 1;
}

void TPmCustomHBDriver::PropertiesToParams(TPmParameters* aParams) {
  aParams->Clear();
  if (fProperties->GetSize() == 0) return;
  // Earlier reads and writes leave the position elsewhere, so loading has to rewind first.
  fProperties->SetPosition(0);
  aParams->LoadFromStream(fProperties);
}

void TPmCustomHBDriver::ParamsToProperties(TPmParameters* aParams) {
  // Written aside first: a save that raises must not leave the host an empty blob.
  TOwned<TMemoryStream> written(new TMemoryStream());
  aParams->SaveToStream(written.get());
  TMemoryStream* old = fProperties;
  fProperties = written.release();
  // The old stream passes to the local owner, which frees it on return. If SaveToStream raises,
  // this point is not reached and fProperties keeps its old blob.
  written.reset(old);
}
