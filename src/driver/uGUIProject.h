// The GUI project extensions: the services the module's windows need (image lists, taskbar,
// GUI services, thread pools, the visual style) and the wait windows of the loader's thread.
#pragma once

#include "appservices/uProjectExtension.h"

struct IPmSimpleIOC;

class TPmCustomGUIProject : public TPmProjectExtension {
  PM_CLASS(TPmCustomGUIProject, TPmProjectExtension)
 public:
  // The class-level factories, keyed by GUID texts; nil outside the unit's lifetime.
  static IPmSimpleIOC* Factories();
  static constexpr const char16_t* WinTaskBarType = u"{52719A0B-7109-4FDD-9474-89EDF908B154}";
  static constexpr const char16_t* ImageListType = u"{65380B36-DE02-4F68-9FD8-49D22E0A4D38}";
  static constexpr const char16_t* GUIServicesType = u"{6D7D84B3-E50C-4DBD-A03F-CA1889DA3EF1}";
  static constexpr const char16_t* StyleManagerType = u"{3EB87FFB-443F-4303-8F2C-EFC737A12F41}";

 protected:
  void DoRegisterAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) override;
  void DoRunPreparation(IPmProject* aProject) override;
  // Shuts down only a thread-pool service the context still supplies, so a second run is
  // harmless.
  void DoDispose() override;
};

class TPmCustomGUIProjectWithStyle : public TPmCustomGUIProject {
  PM_CLASS(TPmCustomGUIProjectWithStyle, TPmCustomGUIProject)
 protected:
  void DoRegisterAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) override;
  void DoRunPreparation(IPmProject* aProject) override;
  virtual void DoSetStyle(IPmProject* aProject) = 0;
};

class TPmGUIProject : public TPmCustomGUIProjectWithStyle {
  PM_CLASS(TPmGUIProject, TPmCustomGUIProjectWithStyle)
 protected:
  void DoSetStyle(IPmProject* aProject) override;
};

// One row of the business classes' grid table: its first byte is the class-kind ordinal.
struct TClassesGridRow {
  uint8_t Kind;
};
// Raises the assertion failure "Invalid order in aClassesGridGuids" at the first row whose
// kind is not its index.
void CheckClassesGridOrder(const TClassesGridRow* aRows, size_t aCount);
// The table the start-up checks; empty until the business classes exist.
void SetClassesGridTable(const TClassesGridRow* aRows, size_t aCount);

void InitializeuGUIProject();
void FinalizeuGUIProject();
