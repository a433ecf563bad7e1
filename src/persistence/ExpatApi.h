// The entry points of expat's UTF-16 build, taken from the library at run time.
// Only the declarations of the dependency's header are used; nothing is linked.
#pragma once

#ifndef XML_UNICODE
#define XML_UNICODE
#endif
#include <expat.h>

#include "sys/system/Types.h"

static_assert(sizeof(XML_Char) == 2, "the UTF-16 build of expat is needed");

class TPmDynamicLibrary;

struct TPmExpatApi {
  decltype(&::XML_ParserCreate) ParserCreate = nullptr;
  decltype(&::XML_ParserFree) ParserFree = nullptr;
  decltype(&::XML_ParserReset) ParserReset = nullptr;
  decltype(&::XML_SetElementHandler) SetElementHandler = nullptr;
  decltype(&::XML_SetCharacterDataHandler) SetCharacterDataHandler = nullptr;
  decltype(&::XML_SetUnknownEncodingHandler) SetUnknownEncodingHandler = nullptr;
  decltype(&::XML_ParseBuffer) ParseBuffer = nullptr;
  decltype(&::XML_GetBuffer) GetBuffer = nullptr;
  decltype(&::XML_SetUserData) SetUserData = nullptr;
  decltype(&::XML_GetErrorCode) GetErrorCode = nullptr;
  decltype(&::XML_ErrorString) ErrorString = nullptr;
  decltype(&::XML_SetXmlDeclHandler) SetXmlDeclHandler = nullptr;
  // Bound after the twelve above: stopping a parse that goes too deep.
  decltype(&::XML_StopParser) StopParser = nullptr;
  // Used by the DOM documents only (bound by the shared binding).
  decltype(&::XML_SetCommentHandler) SetCommentHandler = nullptr;
  decltype(&::XML_SetCdataSectionHandler) SetCdataSectionHandler = nullptr;
  decltype(&::XML_SetProcessingInstructionHandler) SetProcessingInstructionHandler = nullptr;
  decltype(&::XML_SetStartDoctypeDeclHandler) SetStartDoctypeDeclHandler = nullptr;
  decltype(&::XML_GetCurrentLineNumber) GetCurrentLineNumber = nullptr;
  decltype(&::XML_GetCurrentColumnNumber) GetCurrentColumnNumber = nullptr;
  decltype(&::XML_Parse) Parse = nullptr;
  decltype(&::XML_GetInputContext) GetInputContext = nullptr;
  decltype(&::XML_GetCurrentByteCount) GetCurrentByteCount = nullptr;

  // Binds the tree's entry points (and StopParser) in their order; with aFull also the
  // DOM's. Raises EPmDynamicLibrary for the first missing name.
  void Bind(TPmDynamicLibrary* aLib, bool aFull);
};

// Fills expat's description of a single-byte encoding that it does not know itself from
// the platform's encoding of that name; 0 when there is none.
int XMLCALL PmUnknownEncodingHandler(void* aData, const XML_Char* aName, XML_Encoding* aInfo);

// Whether expat takes the name as a name in every input encoding. Its UTF-16 and Latin-1
// tables let U+00AA, U+00B5 and U+00BA into names, its UTF-8 tables (and XML) do not; the
// loaders refuse them like the UTF-8 form would, so whatever loads can be written back.
bool ExpatNameLoadsEverywhere(const XML_Char* aName);
// Whether every surrogate of the text stands in a pair: expat's UTF-16 reader takes a high
// surrogate before any code unit; the loaders refuse what no other encoding can hold.
bool ExpatTextLoadsEverywhere(const XML_Char* aText, size_t aLength);
bool ExpatTextLoadsEverywhere(const XML_Char* aText);
// Whether a document that begins with these two bytes may be UTF-16 (a byte-order mark or
// a "<" of two bytes); only then the texts need the check above.
bool LooksLikeUtf16(const Byte* aFirstTwo);

// Expat's English text for an error code.
String ExpatErrorText(const TPmExpatApi& aApi, int aCode);
