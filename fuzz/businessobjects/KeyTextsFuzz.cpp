// Outside key and object-ID texts: OID increments, order and validity; key comparison under
// every key and field data type; a key index built from the texts and sought with them.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "backend/iBusinessFields.h"
#include "businessobjects/uBusinessKeyTyped.h"
#include "businessobjects/uIndexes.h"
#include "businessobjects/uOID.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

// The input's lines are the keys: the first two also serve as the pair a and b, empty when
// missing. A broken rule traps, and an exception not caught here ends the run as a failure.
PM_FUZZ_TARGET(fuzz_businessobjects_keytexts) {
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  TOwned<TStringList> parts(New<TStringList>());
  parts->SetText(text);
  const Integer n = parts->Count();
  const String a = n > 0 ? parts->Strings(0) : String(), b = n > 1 ? parts->Strings(1) : String();

  for (Integer order = 0; order <= 10; ++order) {
    try {
      // An empty b is fine, since substr(0, 3) then gives an empty text. EOID is an accepted
      // refusal; a returned OID must have 10 characters.
      String next = CFxOID::Inc(a, order, b.substr(0, 3));
      if (next.size() != 10) __builtin_trap();
    } catch (const EOID&) {
    }
  }
  if (CFxOID::Compare(a, a) != 0) __builtin_trap();
  (void)CFxOID::Compare(a, b);
  (void)CFxOID::IsValid(a, b, u"01");
  (void)CFxOID::ToInt(a);

  for (int k = ktUnknown; k <= ktDateTime; ++k) {
    (void)CfxBusinessKey::Compare(static_cast<TPmKeyDataType>(k), a, b);
    (void)CfxBusinessKey::CompareTakeIntoAccountKeyType(a, b, static_cast<TPmKeyDataType>(k));
  }
  for (int d = dtUnknown; d <= dtInt64; ++d) (void)CfxBusinessKeyTyped::Compare(static_cast<TPmDataType>(d), a, b);

  const TPmKeyDataType types[] = {ktString, ktASCIIString, ktInteger, ktFloat, ktDateTime};
  // The byte count picks both type and constructor flag: 12 gives ktInteger with true, 7 gives
  // ktInteger with false, so ten successive sizes cover every pairing.
  const TPmKeyDataType type = types[size % 5];
  for (bool duplicates : {true, false}) {
    TPmIndex index(size % 2 == 0);
    index.SetKeyDataType(type);
    index.SetAllowDuplicates(duplicates);
    try {
      index.BeginBuild();
      for (Integer i = 0; i < n; ++i) index.AddKey(parts->Strings(i), i);
      index.EndBuild();
    } catch (const EStringListError&) {
      // Only a build that forbids duplicates may be refused, and it must leave the index empty and
      // not built.
      if (duplicates || index.Builded() || index.Count() != 0) __builtin_trap();
      continue;
    }
    String found;
    NativeInt ref = 0;
    for (Integer i = 0; i < n; ++i) {
      // Equal lines share a key, so ref may be any of theirs and is not checked.
      if (!index.SeekKey(parts->Strings(i), ref)) __builtin_trap();
      for (TPmSeekFlags flags = 0; flags < 4; ++flags)
        if (index.SeekKeyEx(parts->Strings(i), found, ref, flags))
          (void)index.SeekNextKey(parts->Strings(i), found, ref, flags);
    }
    // With five lines, refs 0, 2 and 4 go, each named by key and ref together.
    for (Integer i = 0; i < n; i += 2) {
      if (!index.DeleteKey(parts->Strings(i), i)) __builtin_trap();
    }
  }
  return 0;
}
