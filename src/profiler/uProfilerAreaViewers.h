// The viewers with something to show of the selected method: the SQL command of a persistence
// action with its parameters (PA), the command behind an application-server call (SRV) and
// the data of a remote call as a hexadecimal dump (TCP). The SQL texts show in the read-only
// code editor with line numbers and SQL highlighting.
#pragma once

#include <vector>

#include "profiler/rProfilerArea.h"
#include "profiler/uProfilerDataDecoder.h"

class TPmPanel;
class TPmSynEdit;
class TPmSynSQLSyn;
class TPmCheckBox;
class TPmStringGrid;
class TPmPersistSQLClassDescriptor;

class TPmProfilerPSAAreaForm : public TPmProfilerAreaForm {
  PM_CLASS(TPmProfilerPSAAreaForm, TPmProfilerAreaForm)
 public:
  explicit TPmProfilerPSAAreaForm(TComponent* AOwner = nullptr);
  void DoAfterCreate() override;
  TWinControl* GetFocusControl() override;
  void cbxWordWrapClick(TObject* Sender);
  // The parameters "name=value" split at character 30, each as name, ":" and the value on
  // lines of their own, with a line of 80 "-" between two.
  static String LayoutParams(const String& AParams);

  TPmPanel* pnBottom = nullptr;
  TPmSynEdit* synText = nullptr;
  TPmSynSQLSyn* synSQL = nullptr;
  TPmCheckBox* cbxWordWrap = nullptr;

 protected:
  void DoUpdateData(const IPtr<IPmMethodStatistics>& AMS) override;

 private:
  IPtr<TPmPADecoder> fDecoder;
};

class TPmProfilerAppServerAreaForm : public TPmProfilerAreaForm {
  PM_CLASS(TPmProfilerAppServerAreaForm, TPmProfilerAreaForm)
 public:
  explicit TPmProfilerAppServerAreaForm(TComponent* AOwner = nullptr);
  void DoAfterCreate() override;
  TWinControl* GetFocusControl() override;

  TPmSynEdit* synText = nullptr;
  TPmSynSQLSyn* synSQL = nullptr;

 protected:
  void DoUpdateData(const IPtr<IPmMethodStatistics>& AMS) override;

 private:
  IPtr<TPmSRVDecoder> fDecoder;
};

class TPmProfilerTCPAreaForm : public TPmProfilerAreaForm {
  PM_CLASS(TPmProfilerTCPAreaForm, TPmProfilerAreaForm)
 public:
  explicit TPmProfilerTCPAreaForm(TComponent* AOwner = nullptr);
  void DoAfterCreate() override;
  TWinControl* GetFocusControl() override;
  // The dump's rows of a hexadecimal text: the offset with ":", ABytesPerRow byte cells
  // (empty past the last byte) and the bytes as characters, a zero as "."; the bytes end at
  // the first pair that is not hexadecimal.
  static std::vector<std::vector<String>> DumpRows(const String& AHexText, size_t ABytesPerRow);

  TPmPanel* pnBottom = nullptr;
  TPmStringGrid* grdData = nullptr;

 protected:
  void DoUpdateData(const IPtr<IPmMethodStatistics>& AMS) override;

 private:
  IPtr<TPmTCPDecoder> fDecoder;
};
