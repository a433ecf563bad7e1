// What the evaluator asks of the host's report channels: the channel service found through
// the application context, the channel record and the function library of the channel's
// object space.
#pragma once

#include "backend/iObjectSpaces.h"
#include "sys/system/StringList.h"

class TXpEvElement;

// One report channel: its object space and, per "dataset.field" name, the packed GUID of
// the business class the value refers to.
class TPmReportChannel : public TObject {
  PM_CLASS(TPmReportChannel, TObject)
 public:
  explicit TPmReportChannel(const IPtr<IPmObjectSpace>& AObjectSpace = nullptr);
  ~TPmReportChannel() override;
  TStrings* FieldClasses() const { return fFieldClasses; }
  const IPtr<IPmObjectSpace>& ObjectSpace() const { return fObjectSpace; }

 private:
  TStringList* fFieldClasses;
  IPtr<IPmObjectSpace> fObjectSpace;
};

struct IPmReportChannelService : IInterface {
  static constexpr TGUID IID = "{2619DAC3-5BB9-4F20-B0EE-BC2EF87BA9EE}"_guid;
  // A new channel over the object space; gives its name.
  virtual String CreateChannel(const IPtr<IPmObjectSpace>& AObjectSpace) = 0;
  virtual void DropChannel(const String& AName) = 0;
  // The channel of that name, owned by the service; null when there is none.
  virtual TPmReportChannel* FindChannel(const String& AName) = 0;
};

struct IPmReportFunctionLibrary : IInterface {
  static constexpr TGUID IID = "{120AC491-D462-4414-A2E2-CE5C1FBEC010}"_guid;
  // A new element the caller owns for an upper-case function name: a function element for
  // a name the library holds, an error element for any other.
  virtual TXpEvElement* CreateElement(const String& AName) = 0;
};
