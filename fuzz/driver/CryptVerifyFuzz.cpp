// Signed messages from outside: any bytes give Verify true or false, never a fault.
// The first byte picks the mode: bit 0 detached (content "abc"), bit 1 Base64 text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "driver/iZUVCryptObjects.h"

PM_FUZZ_TARGET(fuzz_crypt_verify) {
  if (size == 0) return 0;
  auto signer = TPmCrypt::CreateSimpleSigner();
  signer->SetDetached(data[0] & 1);
  signer->SetEncodeBase64(data[0] & 2);
  signer->SetContent(TBytes{'a', 'b', 'c'});
  bool ok = signer->Verify(TBytes(data + 1, data + size));
  if (ok != signer->GetVerifyError().empty()) std::abort();
  return 0;
}
