/*
 * Collects small independent helpers: repeated replacement of names in a text, property access
 * forwarded to ZOZProperty, minimum form sizes and Czech deletion texts. The one piece of shared
 * state is the atomic pointer to the message box procedure, which must be installed through
 * SetInformationBoxProc before ShowDeletedRecordsMessage is called. The other functions work from
 * their arguments.
 */
#include "runtime/uMixFunc.h"

#include <atomic>

#include "runtime/iZOZProperties.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/SizeConstraints.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace uMixFunc {

namespace {
constinit std::atomic<TInformationBoxProc> gInformationBox{nullptr};
}  // namespace

TInformationBoxProc SetInformationBoxProc(TInformationBoxProc proc) { return gInformationBox.exchange(proc); }

void ShowDeletedRecordsMessage(Integer count, TCustomForm* parentForm) {
  // One load serves both the check and the call, so a concurrent removal cannot turn it into a
  // call through null.
  TInformationBoxProc box = gInformationBox.load();
  if (!box) throw EInvalidOperation(u"Message boxes are not available: the controls are not initialised");
  box(u"Informační sdělení", FormatDeletedRecordsMessage(count), parentForm);
}

String ReplaceNamesByStrings(const String& text, TStrings* list, bool upper) {
  String result = text;
  if (!list) return result;
  // Without a cycle every pass resolves at least one more level of names, so a pass
  // beyond the number of lines can only come from names feeding each other.
  const Integer maxPasses = list->Count() + 1;
  // With the lines B=C and A=B the text A becomes B in pass 1 and C in pass 2; pass 3, the last
  // one allowed, finds nothing and returns. A single line A=xA still finds A in pass 2, its last,
  // and raises.
  for (Integer pass = 1;; ++pass) {
    bool found = false;
    for (Integer i = 0; i < list->Count(); ++i) {
      const String name = list->Names(i);
      // Lines without a name are skipped, since there is nothing to search for.
      if (name.empty()) continue;
      // Tested before this line's replacement, so even a value that removes the name for good
      // costs one more pass to confirm that nothing is left.
      if (Pos(name, result) > 0) found = true;
      String value = list->Values(name);
      if (upper) value = AnsiUpperCase(value);
      result = ZOZString::SearchReplace(result, name, value, srAll);
    }
    if (!found) return result;
    if (pass >= maxPasses)
      throw EInvalidOperation(u"The names to replace refer to each other without end: " + text);
  }
}

bool ObjectHasProperty(TObject* obj, const String& propertyName) { return ZOZProperty::HasProperty(obj, propertyName); }

Integer GetOrdPropertyValue(TObject* obj, const String& propertyName) {
  return ZOZProperty::GetOrdProp(obj, propertyName);
}

void SetOrdPropertyValue(TObject* obj, const String& propertyName, Integer value) {
  ZOZProperty::SetOrdProp(obj, propertyName, value);
}

TObject* GetObjectPropertyValue(TObject* obj, const String& propertyName) {
  return ZOZProperty::GetObjectProp(obj, propertyName);
}

void SetObjectPropertyValue(TObject* obj, const String& propertyName, TObject* value) {
  ZOZProperty::SetObjectProp(obj, propertyName, value);
}

String GetStrPropertyValue(TObject* obj, const String& propertyName) {
  return ZOZProperty::GetStrProp(obj, propertyName);
}

void SetStrPropertyValue(TObject* obj, const String& propertyName, const String& value) {
  ZOZProperty::SetStrProp(obj, propertyName, value);
}

void SetBooleanPropertyValue(TObject* obj, const String& propertyName, bool value) {
  ZOZProperty::SetBooleanProp(obj, propertyName, value);
}

void SetRollFormConstraints(TSizeConstraints* constraints, Byte kind) {
  if (!constraints) return;
  switch (kind) {
    case 1:
      constraints->SetMinWidth(400);
      constraints->SetMinHeight(300);
      break;
    case 0:
    case 2:
    case 3:
      constraints->SetMinWidth(900);
      constraints->SetMinHeight(550);
      break;
    default:
      break;
  }
}

String FormatDeleteRecordsQuestion(Integer count) {
  if (count == 1) return u"Opravdu chcete vymazat 1 označený záznam?";
  // Czech uses one plural for 2 to 4 and another for 0 and from 5 up, so 3 gives "záznamy" while 5
  // and 22 give "záznamů".
  if (count >= 2 && count <= 4) return Format(u"Opravdu chcete vymazat %d označené záznamy?", {count});
  return Format(u"Opravdu chcete vymazat %d označených záznamů?", {count});
}

String FormatDeletedRecordsMessage(Integer count) {
  if (count == 0) return u"Nebyly vymazány žádné záznamy.";
  if (count == 1) return u"Byl vymazán 1 záznam.";
  if (count >= 2 && count <= 4) return Format(u"Byly vymazány %d záznamy.", {count});
  return Format(u"Bylo vymazáno %d záznamů.", {count});
}

}  // namespace uMixFunc
