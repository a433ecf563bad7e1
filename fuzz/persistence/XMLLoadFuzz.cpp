// XML documents and XML trees loaded from arbitrary bytes (payment orders come from
// outside): only the parse error may come out, and whatever loaded must save and load
// back.
#include <cstddef>
#include <cstdint>

#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/uXMLDOMDocument.h"
#include "persistence/uXMLTree.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {
void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

void Document(const TBytes& bytes) {
  IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
  try {
    d->LoadFromBytes(bytes, (bytes.size() & 1) != 0);
  } catch (const EDOMParseError&) {
    return;
  }
  // Walk the whole document once, reading as the driver does.
  d->FindElement(u"x", true, 1 << 30);
  d->OpenRoot();
  (void)d->GetPreviewString();
  TBytes image;
  d->SaveToBytes(image, 1200);
  IPtr<IPmXMLDOMDocument> again = NewXMLDOMDocument();
  again->LoadFromBytes(image, true);
  TBytes image2;
  again->SaveToBytes(image2, 65001);
}

void Tree(const TBytes& bytes) {
  TOwned<TPmXMLTree> t(New<TPmXMLTree>());
  t->SetReadBufferSize(static_cast<Integer>(bytes.size() % 97) + 1);
  TOwned<TBytesStream> in(New<TBytesStream>(bytes));
  try {
    t->LoadFromStream(in.get(), String());
  } catch (const EPmXMLTree&) {
    return;
  }
  TOwned<TBytesStream> out(New<TBytesStream>());
  t->SetIndented((bytes.size() & 2) != 0);
  t->SaveToStream(out.get(), u"UTF-8");
  out->SetPosition(0);
  TOwned<TPmXMLTree> again(New<TPmXMLTree>());
  again->LoadFromStream(out.get(), String());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitUnitsOnce();
  if (size > 1 << 20) return 0;
  TBytes bytes(data, data + size);
  // Anything else than the parse errors above escapes and stops the fuzzer.
  Document(bytes);
  Tree(bytes);
  return 0;
}
