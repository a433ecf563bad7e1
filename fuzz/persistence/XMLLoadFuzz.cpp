// XML documents and XML trees loaded from arbitrary bytes (payment orders come from
// outside): only the parse error may come out, and whatever loaded must save in every
// output encoding, load back and save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/XmlDom.h"
#include "persistence/uXMLDOMDocument.h"
#include "persistence/uXMLTree.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {
void XMLLoadInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

void XMLLoadCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "round trip failed: %s\n", what);
  std::abort();
}

// Code pages whose characters are not all Unicode's: a name they lack cannot be written.
bool SingleByte(Integer cp) { return cp == 1250 || cp == 1252; }

// The document's text, or the error with its place; with aOwnTexts off, expat hands every
// text over instead of the loader reading it from the bytes.
std::tuple<String, Integer, Integer> Outcome(const TBytes& bytes, bool aOwnTexts) {
  gDomRawText = aOwnTexts;
  std::tuple<String, Integer, Integer> r;
  try {
    IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
    d->LoadFromBytes(bytes, (bytes.size() & 1) != 0);
    std::get<0>(r) = d->GetPreviewString();
  } catch (const EDOMParseError& e) {
    r = {e.Message(), e.Line, e.LinePos};
  }
  gDomRawText = true;
  return r;
}

void Document(const TBytes& bytes) {
  XMLLoadCheck(Outcome(bytes, true) == Outcome(bytes, false), "texts read from the bytes");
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
  for (Integer cp : {1200, 65001, 1250, 1252}) {
    TBytes image;
    try {
      d->SaveToBytes(image, cp);
    } catch (const EDOMError&) {
      if (SingleByte(cp)) continue;
      throw;
    }
    IPtr<IPmXMLDOMDocument> again = NewXMLDOMDocument();
    again->LoadFromBytes(image, false);
    TBytes image2;
    again->SaveToBytes(image2, cp);
    XMLLoadCheck(image == image2, "document");
  }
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
  t->SetIndented((bytes.size() & 2) != 0);
  for (const char16_t* encoding : {u"UTF-16", u"UTF-8", u"windows-1250", u"windows-1252"}) {
    bool single = encoding[0] == u'w';
    TOwned<TBytesStream> out(New<TBytesStream>());
    try {
      t->SaveToStream(out.get(), encoding);
    } catch (const EPmXMLTree&) {
      if (single) continue;
      throw;
    }
    out->SetPosition(0);
    TOwned<TPmXMLTree> again(New<TPmXMLTree>());
    again->LoadFromStream(out.get(), String());
    // Indenting adds line breaks to the text of an element that has children as well.
    if (t->Indented()) continue;
    TOwned<TBytesStream> out2(New<TBytesStream>());
    again->SaveToStream(out2.get(), encoding);
    XMLLoadCheck(out->Bytes() == out2->Bytes(), "tree");
  }
}
}  // namespace

PM_FUZZ_TARGET(fuzz_xml_load) {
  XMLLoadInitUnitsOnce();
  if (size > 1 << 20) return 0;
  TBytes bytes(data, data + size);
  // Anything else than the parse errors above escapes and stops the fuzzer.
  Document(bytes);
  Tree(bytes);
  return 0;
}
