/*
 * Looks up a script kind's Czech caption, using the kind as the index; values outside the
 * enumeration give empty text.
 */
#include "scripting/iScripting.h"

String ScriptKindCaption(TPmScriptKind AKind) {
  static const char16_t* const captions[] = {u"Knihovna",    u"Business objekt",     u"Agenda",     u"Číselník",
                                             u"Importovací manager", u"Aplikační modul", u"Okno agend"};
  return AKind >= skLibrary && AKind <= skShell ? String(captions[AKind]) : String();
}
