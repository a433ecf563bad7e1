// The null columns manager: what a grid holds while designed or without an object space.
#pragma once

#include "dbgrids/iPmGridComponents.h"
#include "runtime/iAppContext.h"

// Stands in for a real manager so that the grid can call it without a null test. Setters and
// commands drop their arguments, and queries answer with zero, false, an empty string, an empty
// GUID or null. The exceptions are the layout and layout list getters that build real, empty
// objects, and IsDummy.
class TPmDummyGridColumnsManager : public TImplements<TInterfacedObject, IPmGridManager, IPmDisposable> {
  PM_CLASS(TPmDummyGridColumnsManager, TImplements<TInterfacedObject, IPmGridManager, IPmDisposable>)
 public:
  // Whatever is added or assigned is dropped and the count stays 0, so a loop from 0 to count - 1
  // makes no pass and does not meet the null of GetItem.
  class TPmDummyGridLayout : public TImplements<TInterfacedObject, IPmGridLayout> {
    PM_CLASS_INLINE(TPmDummyGridLayout, u"TPmDummyGridLayout", TImplements<TInterfacedObject, IPmGridLayout>)
   public:
    String GetName() override { return String(); }
    void SetName(const String&) override {}
    bool GetGlobal() override { return false; }
    void SetGlobal(bool) override {}
    Integer GetCount() override { return 0; }
    IPtr<IPmGridLayoutItem> GetItem(Integer) override { return nullptr; }
    bool GetIsDefault() override { return false; }
    void SetIsDefault(bool) override {}
    String GetTag() override { return String(); }
    void SetTag(const String&) override {}
    // Null, unlike New of TPmDummyGridLayouts: a caller that wants an item to fill must test the
    // result.
    IPtr<IPmGridLayoutItem> New() override { return nullptr; }
    Integer Add(const IPtr<IPmGridLayoutItem>&) override { return -1; }
    void Delete(Integer) override {}
    void Clear() override {}
    void Assign(const IPtr<IPmGridLayout>&) override {}
    void AssignColumns(const IPtr<IPmGridLayout>&) override {}
    void Use() override {}
    void LoadFromPackedColumns(const String&) override {}
    String SaveToPackedColumns() override { return String(); }
    Integer IndexOf(const String&) override { return -1; }
  };

  // New hands out a fresh layout but does not enter it in the list, so GetCount is still 0
  // afterwards and Add answers -1, which is no usable index.
  class TPmDummyGridLayouts : public TImplements<TInterfacedObject, IPmGridLayouts> {
    PM_CLASS_INLINE(TPmDummyGridLayouts, u"TPmDummyGridLayouts", TImplements<TInterfacedObject, IPmGridLayouts>)
   public:
    Integer GetCount() override { return 0; }
    IPtr<IPmGridLayout> GetItem(Integer) override { return nullptr; }
    IPtr<IPmGridLayout> New() override;
    Integer Add(const IPtr<IPmGridLayout>&) override { return -1; }
    void Delete(Integer) override {}
    Integer IndexOf(const String&, bool) override { return -1; }
    void UnsetDefault() override {}
    IPtr<IPmGridLayout> GetDefaultLayout() override { return nullptr; }
    void Clear() override {}
  };

  void Init(const IPtr<IPmGrid>&) override {}
  void EditDialog() override {}
  bool GetSupportsEdit() override { return false; }
  TGUID GetGridID() override { return TGUID{}; }
  TGUID GetSiteCLSID() override { return TGUID{}; }
  void SetSiteCLSID(TGUID&) override {}
  IPtr<IPmGridLayoutsStorage> GetLayoutStorage() override { return nullptr; }
  IPtr<IPmGridLayouts> GetLayouts() override;
  // A separate list from the one of GetLayouts; the two do not share an object.
  IPtr<IPmGridLayouts> GetVolatileLayouts() override;
  void RefillFromGrid(const IPtr<IPmGridLayout>&) override {}
  void RecreateFactoryLayout() override {}
  // This getter and the next two each have a field of their own, so the three layouts are distinct
  // objects and stay the same from call to call.
  IPtr<IPmGridLayout> GetFactoryLayout() override { return LazyLayout(fFactoryLayout); }
  IPtr<IPmGridLayout> GetCloseLayout() override { return LazyLayout(fCloseLayout); }
  IPtr<IPmGridLayout> GetUnsavedColumnsLayout() override { return LazyLayout(fUnsavedColumnsLayout); }
  // Null even though a manager is present, so callers must test the active and the processing
  // layout.
  IPtr<IPmGridLayout> GetActiveLayout() override { return nullptr; }
  IPtr<IPmGridLayout> GetProcessingLayout() override { return nullptr; }
  void LoadAgendaInitialLayout(const String&, TPmParameters*) override {}
  void SaveAgendaFinalLayout(const String&, TPmParameters*) override {}
  void ColumnsChanged() override {}
  void Reset() override {}
  // TPmDBGrid::GetColumnsMgr asks this to decide whether to put a real manager in place. A
  // reference to the dummy kept by a caller does not follow that change.
  bool IsDummy() override { return true; }
  void SetDisableActiveLayoutChange(const bool) override {}
  bool GetDisableActiveLayoutChange() override { return false; }
  IPtr<IPmGridColumn> GetColumn(Integer) override { return nullptr; }
  Integer GetColumnCount() override { return 0; }
  void DeleteColumn(Integer) override {}
  Integer IndexOfColumn(const String&) override { return -1; }
  void Dispose() override {}

 private:
  // Fills the given field if it is still null and returns it.
  IPtr<IPmGridLayout> LazyLayout(IPtr<IPmGridLayout>& ALayout);

  IPtr<IPmGridLayouts> fLayouts;
  IPtr<IPmGridLayouts> fVolatileLayouts;
  IPtr<IPmGridLayout> fFactoryLayout;
  IPtr<IPmGridLayout> fCloseLayout;
  IPtr<IPmGridLayout> fUnsavedColumnsLayout;
};
