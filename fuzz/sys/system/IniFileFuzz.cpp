// Outside bytes as an INI file.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "sys/system/Exceptions.h"
#include "sys/system/IniFiles.h"
#include "sys/system/StringList.h"

// Loads the bytes, then asks for every key of every section the parser itself lists; with no try
// here, an exception from any step leaves the target.
PM_FUZZ_TARGET(fuzz_ini_file) {
  TOwned<TMemIniFile> ini = NewOwned<TMemIniFile>(u"");
  ini->LoadFromBytes(TBytes(data, data + size));
  TOwned<TStringList> sections = NewOwned<TStringList>();
  TOwned<TStringList> keys = NewOwned<TStringList>();
  ini->ReadSections(sections.get());
  for (Integer i = 0; i < sections->Count(); ++i) {
    ini->ReadSection(sections->Strings(i), keys.get());
    // Listed names lead the typed readers to whatever text the input stored.
    for (Integer k = 0; k < keys->Count(); ++k) {
      (void)ini->ReadInteger(sections->Strings(i), keys->Strings(k), 0);
      (void)ini->ReadBool(sections->Strings(i), keys->Strings(k), true);
    }
  }
  return 0;
}
