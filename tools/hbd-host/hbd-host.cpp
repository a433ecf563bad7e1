// A small host: loads a bank-driver module, resolves its thirteen exports and calls
// them, printing every answer.
//
//   hbd-host <module>                          every export once, with empty settings
//                                              (HBD_HOST_KEEP_LOADED=1: exit without unloading)
//   hbd-host <module> <settings> <order.xml>   the driver's job: hand it the stored
//                                              settings, read them back, ask the bank,
//                                              send the order and ask for a statement
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/module/HbdExports.h"

namespace {

std::string Utf8(const char16_t* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    unsigned c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct Exports {
  TGetDriverName GetDriverName;
  TGetDriverID GetDriverID;
  TGetBankInfo GetBankInfo;
  TGetSupportedStructureID GetSupportedStructureID;
  TGetWhoIsWho GetWhoIsWho;
  TInitDriverProperties InitDriverProperties;
  TEditProperties EditProperties;
  TGetPropertiesSize GetPropertiesSize;
  TGetPropertiesData GetPropertiesData;
  TSendPaymentOrder SendPaymentOrder;
  TReceiveBankStatement ReceiveBankStatement;
  TGetReceivedData GetReceivedData;
  TSetExtraProperty SetExtraProperty;
};

template <class F>
bool Resolve(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  if (!out) {
    std::fprintf(stderr, "hbd-host: the module has no export %s\n", name);
    return false;
  }
  return true;
}

bool ReadFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hbd-host: cannot read %s\n", path);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void PrintName(const Exports& x) {
  char16_t name[256] = {};
  int32_t n = x.GetDriverName(name, sizeof name);
  std::printf("GetDriverName: %d \"%s\"\n", n, Utf8(name, n > 0 ? n : 0).c_str());
}

int RunJob(const Exports& x, const std::string& settings, const std::string& order) {
  PrintName(x);
  std::printf("InitDriverProperties: %d (%zu bytes)\n",
              x.InitDriverProperties(settings.data(), static_cast<int32_t>(settings.size())), settings.size());
  int32_t size = x.GetPropertiesSize();
  std::printf("GetPropertiesSize: %d\n", size);
  std::string back(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  int32_t got = x.GetPropertiesData(back.data(), size);
  std::printf("GetPropertiesData: %d (%s)\n", got, back == settings ? "same bytes" : "DIFFERENT bytes");
  std::printf("GetBankInfo: %d\n", x.GetBankInfo());
  std::printf("SendPaymentOrder: %d (%zu bytes)\n",
              x.SendPaymentOrder(order.data(), static_cast<int32_t>(order.size())), order.size());
  int32_t received = x.ReceiveBankStatement();
  std::printf("ReceiveBankStatement: %d\n", received);
  std::string statement(received > 0 ? static_cast<size_t>(received) : 0, '\0');
  std::printf("GetReceivedData: %d\n", x.GetReceivedData(statement.data(), received));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hbd-host <module> [<settings> <order.xml>]\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "hbd-host: cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  Exports x{};
  bool ok = Resolve(lib, "GetDriverName", x.GetDriverName) & Resolve(lib, "GetDriverID", x.GetDriverID) &
            Resolve(lib, "GetBankInfo", x.GetBankInfo) &
            Resolve(lib, "GetSupportedStructureID", x.GetSupportedStructureID) &
            Resolve(lib, "GetWhoIsWho", x.GetWhoIsWho) &
            Resolve(lib, "InitDriverProperties", x.InitDriverProperties) &
            Resolve(lib, "EditProperties", x.EditProperties) &
            Resolve(lib, "GetPropertiesSize", x.GetPropertiesSize) &
            Resolve(lib, "GetPropertiesData", x.GetPropertiesData) &
            Resolve(lib, "SendPaymentOrder", x.SendPaymentOrder) &
            Resolve(lib, "ReceiveBankStatement", x.ReceiveBankStatement) &
            Resolve(lib, "GetReceivedData", x.GetReceivedData) &
            Resolve(lib, "SetExtraProperty", x.SetExtraProperty);
  if (!ok) {
    dlclose(lib);
    return 1;
  }

  if (argc >= 4) {
    std::string settings, order;
    int rc = ReadFile(argv[2], settings) && ReadFile(argv[3], order) ? RunJob(x, settings, order) : 1;
    dlclose(lib);
    return rc;
  }

  PrintName(x);

  unsigned char guid[16];
  std::memset(guid, 0xFF, sizeof guid);
  x.GetDriverID(guid);
  std::printf("GetDriverID: ");
  for (unsigned char b : guid) std::printf("%02X", b);
  std::printf("\n");

  std::printf("GetBankInfo: %d\n", x.GetBankInfo());
  std::printf("GetSupportedStructureID: %d\n", x.GetSupportedStructureID());
  std::printf("GetWhoIsWho: %d\n", x.GetWhoIsWho());
  std::printf("InitDriverProperties: %d\n", x.InitDriverProperties(nullptr, 0));
  std::printf("EditProperties: %d\n", x.EditProperties(0));
  int32_t size = x.GetPropertiesSize();
  std::printf("GetPropertiesSize: %d\n", size);
  std::string blob(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  std::printf("GetPropertiesData: %d\n", x.GetPropertiesData(blob.data(), size));
  static const char order[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PaymentOrder/>";
  std::printf("SendPaymentOrder: %d\n", x.SendPaymentOrder(order, static_cast<int32_t>(sizeof order - 1)));
  int32_t received = x.ReceiveBankStatement();
  std::printf("ReceiveBankStatement: %d\n", received);
  std::string statement(received > 0 ? static_cast<size_t>(received) : 0, '\0');
  std::printf("GetReceivedData: %d\n", x.GetReceivedData(statement.data(), received));
  std::printf("SetExtraProperty: %d\n", x.SetExtraProperty(u"Host", u"hbd-host"));

  // Some hosts exit with the module still loaded.
  const char* keep = std::getenv("HBD_HOST_KEEP_LOADED");
  if (!keep || std::strcmp(keep, "1") != 0) dlclose(lib);
  return 0;
}
