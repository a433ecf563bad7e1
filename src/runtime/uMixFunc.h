// Helpers several layers share: names replaced by values in a text, property access by
// name, the minimum size of browse-list forms and the Czech texts around deleting records.
#pragma once

#include "sys/system/Types.h"

class TObject;
class TStrings;
class TSizeConstraints;
class TCustomForm;

namespace uMixFunc {

// Replaces every name of the Name=Value lines (case ignored) by its value, upper-cased
// when asked, pass after pass while a name (case heeded) still occurred. Names that keep
// bringing each other back raise EInvalidOperation after as many passes as there are lines.
String ReplaceNamesByStrings(const String& text, TStrings* list, bool upper);

bool ObjectHasProperty(TObject* obj, const String& propertyName);
Integer GetOrdPropertyValue(TObject* obj, const String& propertyName);
void SetOrdPropertyValue(TObject* obj, const String& propertyName, Integer value);
TObject* GetObjectPropertyValue(TObject* obj, const String& propertyName);
void SetObjectPropertyValue(TObject* obj, const String& propertyName, TObject* value);
String GetStrPropertyValue(TObject* obj, const String& propertyName);
void SetStrPropertyValue(TObject* obj, const String& propertyName, const String& value);
void SetBooleanPropertyValue(TObject* obj, const String& propertyName, bool value);

// Kind 1: at least 400 x 300; kinds 0, 2 and 3: at least 900 x 550; others: nothing.
void SetRollFormConstraints(TSizeConstraints* constraints, Byte kind);

String FormatDeleteRecordsQuestion(Integer count);
String FormatDeletedRecordsMessage(Integer count);
// The message in an information box captioned "Informační sdělení" over the parent form,
// without beep or help. Raises EInvalidOperation until the controls installed their box.
void ShowDeletedRecordsMessage(Integer count, TCustomForm* parentForm);

// The controls' information box (no beep, no help), installed by their initialisation; nil
// removes it. Answers the previous one.
using TInformationBoxProc = void (*)(const String& caption, const String& text, TCustomForm* parentForm);
TInformationBoxProc SetInformationBoxProc(TInformationBoxProc proc);

}  // namespace uMixFunc
