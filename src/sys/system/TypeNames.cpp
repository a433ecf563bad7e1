/*
 * Turns a C++ type_info into the type name used in messages. Known types come from a fixed table;
 * others are demangled, and an interface pointer is reduced to the interface's own name.
 */
#include "sys/system/TypeNames.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "sys/system/Guid.h"
#include "sys/system/Strings.h"

namespace {
String Demangled(const char* name) {
  int status = 0;
  // The demangler returns memory from malloc, so std::free must release it. On failure the raw
  // name is used.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return UTF8ToString(status == 0 && d ? d.get() : name);
}
}  // namespace

String TypeInfoName(const std::type_info& ti) {
  static const struct {
    const std::type_info* type;
    const char16_t* name;
  } known[] = {
      {&typeid(Integer), u"Integer"},   {&typeid(Cardinal), u"Cardinal"}, {&typeid(Int64), u"Int64"},
      {&typeid(UInt64), u"UInt64"},     {&typeid(int16_t), u"SmallInt"},  {&typeid(Word), u"Word"},
      {&typeid(int8_t), u"ShortInt"},   {&typeid(Byte), u"Byte"},         {&typeid(bool), u"Boolean"},
      {&typeid(double), u"Double"},     {&typeid(float), u"Single"},      {&typeid(Char), u"Char"},
      {&typeid(String), u"string"},     {&typeid(TBytes), u"TBytes"},     {&typeid(AnsiString), u"AnsiString"},
      {&typeid(TGUID), u"TGUID"},       {&typeid(void*), u"Pointer"},     {&typeid(TObject*), u"TObject"},
      {&typeid(IPtr<IInterface>), u"IInterface"},
  };
  for (const auto& k : known)
    if (*k.type == ti) return k.name;
  String n = Demangled(ti.name());
  // An interface reference is named after its interface.
  if (n.rfind(u"IPtr<", 0) == 0 && n.size() > 6 && n.back() == u'>') return n.substr(5, n.size() - 6);
  return n;
}
