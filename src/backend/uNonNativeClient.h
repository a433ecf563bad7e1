// Non-native (foreign-language) clients: the process-wide register of the threads that
// serve such a client, and the one-time filling of the repository's language branch from
// "Storage.stf".
#pragma once

#include "runtime/iAppContext.h"
#include "sys/system/Types.h"

class TStringList;

class TPmNonNativeClientInfo : public TObject {
  PM_CLASS(TPmNonNativeClientInfo, TObject)
 public:
  TPmNonNativeClientInfo(bool isNonNative, const String& clientLanguage)
      : fIsNonNative(isNonNative), fClientLanguage(clientLanguage) {}
  bool IsNonNative() const { return fIsNonNative; }
  const String& ClientLanguage() const { return fClientLanguage; }

 private:
  bool fIsNonNative = false;
  String fClientLanguage;
};

class CFxNonNativeClient {
 public:
  CFxNonNativeClient() = delete;
  // The register: client ids (decimal thread ids), sorted, owning their info objects.
  static TStringList* List();
  static bool IsNonNativeClient();
  static String ClientLanguage();
  // Registers the calling thread unless the language is the user interface's; the first
  // registration of a thread stays.
  static void SetClientLanguage(const String& language);
  static void DeleteClient();
  // Fills the language branch from "Storage.stf" in the package folder when it is missing,
  // under the machine's server lock.
  static void TestInstrumentedStorage(const IPtr<IPmApplicationContext>& appContext);

  // Where the client id is taken from; tests install their own. Nil restores the thread id.
  using TClientIdSource = Cardinal (*)();
  static TClientIdSource SetClientIdSource(TClientIdSource source);
};

// The lock kind of the instrumentation.
inline constexpr TGUID NonNativeInstrumentationLock = "{B6957437-B309-4643-A9D2-C9D1383BEE13}"_guid;

void InitializeNonNativeClient();
void FinalizeNonNativeClient();
