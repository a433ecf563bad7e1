// The definition of a roll over the table DefRollData for one business-object class, kept
// under "\DEFROLLS"; storing it creates what is missing of its dynamic SQL definition, its
// program point and the relation between them, and deleting it removes them.
#pragma once

#include "backend/uDescriptors.h"

class TPmDefRollDescriptor : public TPmPersistCustomDescriptor {
  PM_CLASS(TPmDefRollDescriptor, TPmPersistCustomDescriptor)
 public:
  static constexpr Integer PersistentClassId = 82;
  static constexpr const char16_t* Key = u"\\DEFROLLS";

  explicit TPmDefRollDescriptor(const IPtr<IPmApplicationContext>& appContext);

  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;
  // The descriptor is stored before its dependents, which get only what they miss, so a
  // store that failed half-way is completed by the next one.
  void Flush() override;
  Integer GetVersion() override { return 4; }
  String GetDescriptorKey() override { return Key; }
  void ClearData() override;
  // The dependents first, then the descriptor itself.
  bool Delete();
  using TPmPersistCustomDescriptor::Delete;

  String RollName, RollUserName, BOName, BOUserName;
  TGUID BOCLSID{};
  String SiteName, SiteUserName, SiteUserDescription, SiteDefaultPage;
  Integer SiteDefaultPosition = 0;
  TGUID SiteCLSID{};
  String DynSQLName;
  TGUID DynSQLID{};
  String ProgPointName;
  TGUID ProgPointID{};
  bool System = false;
  TGUID BitmapID{};
  bool HideSystemFields = false;
  String SiteDefaultPath;
  String BOWebAPICollectionName;

  String BOCLSIDPacked() const;
  String SiteCLSIDPacked() const;
  String DynSQLIDPacked() const;
  String ProgPointIDPacked() const;
  String BitmapIDPacked() const;

 private:
  void SyncDependents();
  void SyncDynamicSQL();
  void SyncProgPoint();
  void SyncRelation();
  void DeleteDependents();
};

void InitializeDefRollObj();
void FinalizeDefRollObj();
