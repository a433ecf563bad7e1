// A certificate store's file: any bytes either give a certificate whose names, dates and
// serial number read without a fault, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "sys/os/CertStores.h"

PM_FUZZ_TARGET(fuzz_cert_file) {
  bool hasKey = false;
  os::PCertContext c = os::CertParseFile(TBytes(data, data + size), &hasKey);
  if (!c) return 0;
  if (c->Der.empty()) std::abort();
  os::CertGetNameString(c, os::CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, 127);
  os::CertGetNameString(c, os::CERT_NAME_SIMPLE_DISPLAY_TYPE, os::CERT_NAME_ISSUER_FLAG, 127);
  os::CertGetNameString(c, os::CERT_NAME_FRIENDLY_DISPLAY_TYPE, 0, 127);
  os::CertNotBefore(c);
  os::CertNotAfter(c);
  os::CertSerialNumber(c);
  if (!os::CertCompareCertificate(c, c)) std::abort();
  os::PCertContext again = os::CertParseFile(c->Der);
  if (!again || again->Der != c->Der) std::abort();
  return 0;
}
