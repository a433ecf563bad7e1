/* The module's exported functions, as the host calls them. Sizes are bytes, results
   32-bit integers; texts are UTF-16. */
#ifndef PELLAM_HBD_EXPORTS_H
#define PELLAM_HBD_EXPORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Gives a host one function pointer type per export, named after it with a leading T, for casting
   the address looked up in the loaded module. Nothing ties these types to the definitions in
   Qrnl.cpp. A signature changed there must be changed here too, or calls pass wrong arguments. */
typedef int32_t (*TGetDriverName)(char16_t* buffer, int32_t size);
typedef void (*TGetDriverID)(void* guid16);
typedef int32_t (*TGetBankInfo)(void);
typedef int32_t (*TGetSupportedStructureID)(void);
typedef int32_t (*TGetWhoIsWho)(void);
typedef int32_t (*TInitDriverProperties)(const void* data, int32_t size);
typedef int32_t (*TEditProperties)(int32_t unused);
typedef int32_t (*TGetPropertiesSize)(void);
typedef int32_t (*TGetPropertiesData)(void* buffer, int32_t size);
typedef int32_t (*TSendPaymentOrder)(const void* data, int32_t size);
typedef int32_t (*TReceiveBankStatement)(void);
typedef int32_t (*TGetReceivedData)(void* buffer, int32_t size);
typedef int32_t (*TSetExtraProperty)(const char16_t* name, const char16_t* value);

#ifdef __cplusplus
}
#endif

#endif
