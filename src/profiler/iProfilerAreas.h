// The areas of the profiler: one class per area code with its full name, its row colour and
// the decoding of the class and method texts its profiled code records.
#pragma once

#include "profiler/rProfilerArea.h"
#include "profiler/uProfilerDataDecoder.h"

class TPmClassDescriptor;
class TPmPersistSQLClassDescriptor;

// An area with a background colour and a viewer class of its own.
class TPmColouredProfilerArea : public TPmProfilerAreaFrame {
  PM_CLASS(TPmColouredProfilerArea, TPmProfilerAreaFrame)
 public:
  TPmColouredProfilerArea(const String& AArea, const String& AFullAreaName, Integer ABackground, TClass AFormClass)
      : TPmProfilerAreaFrame(AArea, AFullAreaName), fBackground(ABackground), fFormClass(AFormClass) {}
  Integer GetBackgroundColor() override { return fBackground; }

 protected:
  TClass GetFormClass() override { return fFormClass; }

 private:
  const Integer fBackground;
  const TClass fFormClass;
};

// An area that names classes from the repository's descriptors, reopened for every decoding.
class TPmRepositoryProfilerArea : public TPmColouredProfilerArea {
  PM_CLASS(TPmRepositoryProfilerArea, TPmColouredProfilerArea)
 public:
  using TPmColouredProfilerArea::TPmColouredProfilerArea;
  ~TPmRepositoryProfilerArea() override;

 protected:
  // The class descriptor's name when the repository holds the class.
  virtual bool FindClassName(const TGUID& AClassID, String& AName);
  // The SQL class descriptor opened for the class; nil when the repository has none.
  virtual TPmPersistSQLClassDescriptor* OpenSQLClass(const TGUID& AClassID);

 public:
  // The SQL class of a recorded class text (a packed GUID), for the area's viewer.
  TPmPersistSQLClassDescriptor* OpenSQLClassOf(const String& AClassText);

 private:
  TPmClassDescriptor* fClassDescriptor = nullptr;
  TPmPersistSQLClassDescriptor* fSQLClassDescriptor = nullptr;
};

#define PM_PROFILER_AREA(Cls, Base)                              \
  class Cls : public Base {                                      \
    PM_CLASS(Cls, Base)                                          \
   public:                                                       \
    Cls();                                                       \
    String DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) override; \
    String DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) override; \
  };
// An area whose class and method texts come through a decoder of its own.
#define PM_DECODING_PROFILER_AREA(Cls, Decoder)                                     \
  class Cls : public TPmRepositoryProfilerArea {                                    \
    PM_CLASS(Cls, TPmRepositoryProfilerArea)                                        \
   public:                                                                          \
    Cls();                                                                          \
    String DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) override;  \
    String DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) override; \
                                                                                    \
   private:                                                                         \
    IPtr<Decoder> fDecoder;                                                         \
  };

#define PM_PLAIN_PROFILER_AREA(Cls) \
  class Cls : public TPmColouredProfilerArea { \
    PM_CLASS(Cls, TPmColouredProfilerArea)     \
   public:                                     \
    Cls();                                     \
  };

PM_PROFILER_AREA(TPmProfilerAreaBO, TPmRepositoryProfilerArea)
PM_PROFILER_AREA(TPmProfilerAreaRoll, TPmRepositoryProfilerArea)
PM_PROFILER_AREA(TPmProfilerAreaDataSet, TPmRepositoryProfilerArea)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaPersistChannel)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaActionListAction)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaSiteForm)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaShowGrid)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaUserForm)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaException)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaRestoreConnection)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaUpdateConnection)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaFR)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaShell)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaCRP)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaSCM)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaUserInteraction)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaAutoServerTask)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaServiceManager)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaCPNT)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaDataProtection)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaDynamicSQL)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaCache)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaWebAPI)
PM_PLAIN_PROFILER_AREA(TPmProfilerAreaCMD)

// Persistence actions: the SQL class's name and the action's name.
PM_DECODING_PROFILER_AREA(TPmProfilerAreaPSA, TPmPADecoder)

// Scripts: "first?second?kind"; a method text of another form is an assertion failure.
class TPmProfilerAreaSCR : public TPmRepositoryProfilerArea {
  PM_CLASS(TPmProfilerAreaSCR, TPmRepositoryProfilerArea)
 public:
  static constexpr const char16_t* kPattern = u"(\\S+)\\?(\\S*)\\?(-?\\d+)";
  TPmProfilerAreaSCR();
  ~TPmProfilerAreaSCR() override;
  String DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) override;
  String DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) override;
  static String ScriptKindName(Integer AKind);

 private:
  TPmRegEx* fPattern;
};

// Remote calls: the class from either descriptor, the method with the call's kind.
PM_DECODING_PROFILER_AREA(TPmProfilerAreaTCP, TPmTCPDecoder)

// The application server: persistence actions and other calls.
class TPmProfilerAreaAppServer : public TPmRepositoryProfilerArea {
  PM_CLASS(TPmProfilerAreaAppServer, TPmRepositoryProfilerArea)
 public:
  TPmProfilerAreaAppServer();
  String DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) override;
  String DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) override;

 private:
  bool IsActionMethod(const String& AMethod);
  IPtr<TPmSRVDecoder> fDecoder;
};

// The 28 areas in registration order, handed to the extension's RegisterArea.
void RegisterProfilerAreas(const IPtr<IPmProfilerACe>& AProfilerACe);

// The viewer classes, made by class with their owner.
void InitializeProfilerAreaForms();
void FinalizeProfilerAreaForms();
