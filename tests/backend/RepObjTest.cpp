// The platform's own descriptors: their streams byte for byte, reading older about records,
// clearing, opening modules and sites, relative paths and the icon branches.
#include <gtest/gtest.h>

#include <functional>

#include "backend/support/FakeStorage.h"
#include "backend/uRepObj.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Streams.h"
#include "sys/vcl/gfx/Pictures.h"

namespace {

// The digits run upward within the groups, so a byte written out of order shows up at once in the
// expected stream below.
const TGUID kId = "{01234567-89AB-CDEF-0123-456789ABCDEF}"_guid;
const TGUID kLarge = "{11111111-2222-3333-4444-555555555555}"_guid;
const TGUID kSmall = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"_guid;

// What the writer calls give, for comparing a descriptor's stream with its documented layout.
TBytes Stream(Integer id, Integer version, const std::function<void(TPmWriter*)>& fields) {
  // Builds the expected bytes by hand through the plain writer calls, so a mistake in a
  // descriptor's own saving cannot hide in the expectation as well.
  TOwned<TBytesStream> stream(New<TBytesStream>());
  {
    // The writer buffers up to 4096 bytes; it is flushed and destroyed in this inner scope before
    // Bytes() is read, otherwise the result could miss the last fields.
    TOwned<TPmWriter> w(New<TPmWriter>(stream.get(), 4096));
    // The stream starts with the class number and then the version of the layout; the fields
    // follow with no names or tags, so their order is the format.
    w->WriteInteger(id);
    w->WriteInteger(version);
    fields(w.get());
    w->FlushBuffer();
  }
  return stream->Bytes();
}

// The two ids travel as packed strings between list marks, the large one first, unlike a module's
// class id, which is written as raw bytes.
void Bitmaps(TPmWriter* w) {
  w->WriteListBegin();
  w->WriteString(ZOZGuid::Pack(kLarge));
  w->WriteString(ZOZGuid::Pack(kSmall));
  w->WriteListEnd();
}

// The leading fields shared by module and site descriptors. The values must stay the same as those
// SetDetailed assigns, or both stream comparisons fail.
void Detailed(TPmWriter* w) {
  Bitmaps(w);
  w->WriteString(u"cap");
  w->WriteString(u"desc");
  w->WriteString(u"hint");
}

// Each test gets its own empty fake storage, set as the context's Local one, so records put there
// by one test cannot be seen by another.
class RepObj : public ::testing::Test {
 protected:
  void SetUp() override {
    fContext = ::New<TFakeStorageContext>();
    fStorage = ::New<TFakeStorage>();
    fContext->Local = fStorage;
  }
  IPtr<IPmApplicationContext> Ctx() { return IPtr<IPmApplicationContext>(fContext.get()); }
  template <class D>
  TOwned<D> Make() {
    // Descriptors made in one test share the context and thus the storage: what one flushes, a
    // later one can open.
    return TOwned<D>(New<D>(Ctx()));
  }
  // Writes the descriptor's stream, reads it into a fresh one and writes that again.
  template <class D>
  void ExpectRoundTrip(D* d, const TBytes& expected) {
    // The first comparison finds a field written wrongly. The second save, from a fresh
    // descriptor, finds a field that is written but lost or altered in reading.
    TBytes bytes = d->SaveToBytes();
    EXPECT_EQ(bytes, expected);
    TOwned<D> again = Make<D>();
    again->LoadFromBytes(bytes);
    EXPECT_EQ(again->SaveToBytes(), expected);
  }
  // The counterpart of Detailed: a value changed here has to be changed there too.
  template <class D>
  void SetDetailed(D* d) {
    d->SetBitmap(bkLarge, kLarge);
    d->SetBitmap(bkSmall, kSmall);
    d->SetCaption(u"cap");
    d->SetDescription(u"desc");
    d->SetHint(u"hint");
  }

  IPtr<TFakeStorageContext> fContext;
  IPtr<TFakeStorage> fStorage;
};

}  // namespace

// Each part sets the fields to values unlike the defaults, then compares with a stream headed by
// the class number and newest version, such as 86 and 6 for the about record. Adding a field to a
// descriptor means a new expectation here.
TEST_F(RepObj, EveryClassWritesItsNewestStream) {
  auto modul = Make<TPmAppModulDescriptor>();
  SetDetailed(modul.get());
  modul->SetClassID(kId);
  modul->SetAutor(u"me");
  modul->SetVisibleModule(true);
  modul->SetServiceType(stUnloadAfterExecute);
  modul->SetPreRequisite(u"pre");
  modul->SetHasSetup(true);
  modul->SetDefaultPage(u"page");
  // A negative position shows that the sign survives the round trip.
  modul->SetDefaultPosition(-3);
  modul->SetDefaultPath(u"path");
  ExpectRoundTrip(modul.get(), Stream(24, 1, [](TPmWriter* w) {
                    Detailed(w);
                    // The class id goes out as 16 raw bytes. The first three groups are least
                    // significant byte first, so 01234567 becomes 67 45 23 01 and 89AB becomes AB
                    // 89; the last eight bytes keep their written order.
                    const uint8_t guid[16] = {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD,
                                              0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
                    w->Write(guid, 16);
                    w->WriteString(u"me");
                    w->WriteBoolean(true);
                    // The service type takes a single byte, not an Integer; stUnloadAfterExecute
                    // is written as 2.
                    const uint8_t service = 2;
                    w->Write(&service, 1);
                    w->WriteString(u"pre");
                    w->WriteBoolean(true);
                    w->WriteString(u"page");
                    w->WriteInteger(-3);
                    w->WriteString(u"path");
                  }));

  auto site = Make<TPmSiteDescriptor>();
  SetDetailed(site.get());
  site->SetVisible(true);
  site->SetDefaultPage(u"p");
  site->SetPrivileges(u"priv");
  site->SetDefaultPosition(4);
  site->SetDefaultPath(u"dp");
  // The class id is not part of a site's stream; it comes from the key the site is opened on, as
  // the test of the keys shows.
  ExpectRoundTrip(site.get(), Stream(61, 1, [](TPmWriter* w) {
                    Detailed(w);
                    w->WriteBoolean(true);
                    w->WriteString(u"p");
                    w->WriteString(u"priv");
                    w->WriteInteger(4);
                    w->WriteString(u"dp");
                  }));

  auto cls = Make<TPmClassDescriptor>();
  cls->SetRemote(corRemoteSingle);
  cls->SetDescription(u"d");
  cls->SetName(u"n");
  cls->SetRelativePathText(u"..\\x.dll");
  // Its published properties, in their order.
  TOwned<TPmParameters> crate(New<TPmParameters>());
  cls->ExportProperties(crate.get());
  // Exported as a property, the enumeration is given by its name, while the stream below holds its
  // ordinal, 1.
  EXPECT_EQ(crate->ParamAsString(u"Remote", u""), u"corRemoteSingle");
  // One comparison covers three properties: "..\x.dll", "d" and "n" join to "..\x.dlldn". A
  // missing property would give its empty default and shorten the result.
  EXPECT_EQ(crate->ParamAsString(u"RelativePath", u"") + crate->ParamAsString(u"Description", u"") +
                crate->ParamAsString(u"Name", u""),
            u"..\\x.dlldn");
  ExpectRoundTrip(cls.get(), Stream(80, 1, [](TPmWriter* w) {
                    w->WriteInteger(1);
                    w->WriteString(u"d");
                    w->WriteString(u"n");
                    w->WriteString(u"..\\x.dll");
                  }));

  auto module = Make<TPmPersistModuleDescriptor>();
  module->SetCode(42);
  module->SetName(u"m");
  ExpectRoundTrip(module.get(), Stream(84, 1, [](TPmWriter* w) {
                    w->WriteInteger(42);
                    w->WriteString(u"m");
                  }));

  auto bitmap = Make<TPmBitmapDescriptor>();
  bitmap->Data()->WriteBuffer("\x01\x02\x03", 3);
  // The data is preceded by its length in bytes, here 3, which tells the reader how much to take.
  ExpectRoundTrip(bitmap.get(), Stream(83, 2, [](TPmWriter* w) {
                    w->WriteInteger(3);
                    w->Write("\x01\x02\x03", 3);
                  }));

  auto about = Make<TPmAboutKvDescriptor>();
  about->SetVersion(u"1.2");
  about->SetSystem(u"sys");
  about->SetLocalization(u"cz");
  about->SetUserLang(u"en");
  about->SetDB(u"db");
  about->SetSystemID(9);
  about->SetLine(5);
  // The fraction .5 is noon and has an exact binary form, so the date can be compared byte for
  // byte.
  about->SetDateOfRelease(45000.5);
  ExpectRoundTrip(about.get(), Stream(86, 6, [](TPmWriter* w) {
                    for (const char16_t* s : {u"1.2", u"sys", u"cz", u"en", u"db"}) w->WriteString(s);
                    w->WriteInteger(9);
                    w->WriteInteger(5);
                    w->WriteDate(45000.5);
                  }));
}

TEST_F(RepObj, AboutRecordsOfEveryVersion) {
  struct Case {
    // The tail writes what follows the four strings common to the versions; the remaining members
    // are the values expected after reading.
    Integer version;
    std::function<void(TPmWriter*)> tail;
    const char16_t* db;
    Integer systemID, line;
    TDateTime date;
  };
  // The versions are not simply additive: 2 has the database but no system id, 3 has the system id
  // but no database, and 4 has both. A field absent from the stream reads as an empty string, as
  // -1 for the system id, or as 0.
  const Case cases[] = {
      {1, [](TPmWriter*) {}, u"", -1, 0, 0},
      {2, [](TPmWriter* w) { w->WriteString(u"db"); }, u"db", -1, 0, 0},
      {3, [](TPmWriter* w) { w->WriteInteger(7); }, u"", 7, 0, 0},
      {4, [](TPmWriter* w) { w->WriteString(u"db"), w->WriteInteger(7); }, u"db", 7, 0, 0},
      {5, [](TPmWriter* w) { w->WriteString(u"db"), w->WriteInteger(7), w->WriteInteger(3); }, u"db", 7, 3, 0},
      {6,
       [](TPmWriter* w) { w->WriteString(u"db"), w->WriteInteger(7), w->WriteInteger(3), w->WriteDate(100.25); },
       u"db", 7, 3, 100.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    fStorage->Put(ROOT, u"\\ABOUTKV", u"Data", Variant::FromBytes(Stream(86, c.version, [&](TPmWriter* w) {
                    for (const char16_t* s : {u"v", u"s", u"l", u"u"}) w->WriteString(s);
                    c.tail(w);
                  })));
    auto about = Make<TPmAboutKvDescriptor>();
    ASSERT_TRUE(about->Open(toReadOnly));
    EXPECT_EQ(about->ReadVersion(), c.version);
    // Joining the four strings to "vslu" also proves that they were read into the right fields.
    EXPECT_EQ(about->Version() + about->System() + about->Localization() + about->UserLang(), u"vslu");
    EXPECT_EQ(about->DB(), c.db);
    EXPECT_EQ(about->SystemID(), c.systemID);
    EXPECT_EQ(about->Line(), c.line);
    EXPECT_EQ(static_cast<double>(about->DateOfRelease()), static_cast<double>(c.date));
  }
}

TEST_F(RepObj, OpensOnTheirKeysAndClearWithoutData) {
  // A module whose key holds no "Data" keeps its name and has every other field cleared.
  fStorage->Put(ROOT, u"\\APP_MODULES\\Mod", u"Other", Variant(1));
  auto modul = Make<TPmAppModulDescriptor>();
  // Stale values are set first, so the empty fields checked below come from clearing and not from
  // a fresh object's defaults.
  modul->SetAutor(u"stale");
  modul->SetClassID(kId);
  modul->SetBitmap(bkSmall, kSmall);
  modul->SetServiceType(stResident);
  // Open succeeds although "Data" is missing: the key exists, and that is enough.
  ASSERT_TRUE(modul->Open(u"Mod", toReadOnly));
  EXPECT_EQ(modul->Name(), u"Mod");
  EXPECT_EQ(modul->DescriptorKey(), u"\\APP_MODULES\\Mod");
  EXPECT_EQ(modul->Autor(), u"");
  EXPECT_EQ(modul->ClassID(), TGUID{});
  EXPECT_EQ(modul->GetBitmap(bkSmall), TGUID{});
  EXPECT_EQ(modul->ServiceType(), stStandard);

  // A site written and read back under its packed class id.
  {
    auto site = Make<TPmSiteDescriptor>();
    // The writing site goes out of scope before the reading one is made, so the privileges read
    // below can only have come through the storage.
    ASSERT_TRUE(site->Open(kId, toWriteOnly));
    site->SetPrivileges(u"P");
    site->Flush();
  }
  EXPECT_TRUE(fStorage->Exists(ROOT, u"\\SITES\\" + ZOZGuid::Pack(kId)));
  auto site = Make<TPmSiteDescriptor>();
  ASSERT_TRUE(site->Open(kId, toReadOnly));
  EXPECT_EQ(site->ClassID(), kId);
  EXPECT_EQ(site->Privileges(), u"P");
  EXPECT_EQ(site->DescriptorKey(), u"\\SITES\\" + ZOZGuid::Pack(kId));

  // The about record lives at "ABOUTKV\" below the top of ROOT; a null id reads nothing.
  EXPECT_TRUE(Make<TPmAboutKvDescriptor>()->Open(toWriteOnly));
  auto bitmap = Make<TPmBitmapDescriptor>();
  bitmap->Data()->WriteBuffer("x", 1);
  // With a null id Open still returns true and the byte already in Data stays, unlike the module
  // above, whose fields are cleared.
  EXPECT_TRUE(bitmap->Open(TGUID{}, toReadOnly));
  EXPECT_EQ(bitmap->Data()->GetSize(), 1);

  // Sizes and ordinals read from a stream are checked.
  for (const TBytes& bad : {Stream(83, 2, [](TPmWriter* w) { w->WriteInteger(1000000); }),
                            Stream(83, 2, [](TPmWriter* w) { w->WriteInteger(-1); })}) {
    // One record claims 1000000 bytes with none following, the other claims -1; both must end in
    // error 1805.
    fStorage->Put(ROOT, u"\\BITMAPS\\" + ZOZGuid::Pack(kId), u"Data", Variant::FromBytes(bad));
    try {
      Make<TPmBitmapDescriptor>()->Open(kId, toReadOnly);
      ADD_FAILURE() << "no error";
    } catch (const PmError& e) {
      EXPECT_EQ(e.ErrorCode(), 1805);
    }
  }
  auto cls = Make<TPmClassDescriptor>();
  // The ordinal 2 is outside the accepted range of the remote setting, so loading throws instead
  // of storing it.
  EXPECT_THROW(cls->LoadFromBytes(Stream(80, 1, [](TPmWriter* w) { w->WriteInteger(2); })), ERangeError);
}

TEST(RepObjPaths, RelativePathsOfWindowsFiles) {
  struct Case {
    const char16_t *base, *full, *relative;
  };
  // The file name of the base is dropped first, so "C:\App\bin\deep\main.exe" lies three folders
  // deep and reaches "C:\x.dll" by three "..". Folders compare without regard to case, another
  // drive gives the full path back, and network shares work like drives.
  const Case cases[] = {
      {u"C:\\App\\bin\\main.exe", u"C:\\App\\bin\\lib\\x.dll", u"lib\\x.dll"},
      {u"C:\\App\\bin\\main.exe", u"c:\\app\\BIN\\x.dll", u"x.dll"},
      {u"C:\\App\\bin\\main.exe", u"C:\\App\\other\\x.dll", u"..\\other\\x.dll"},
      {u"C:\\App\\bin\\deep\\main.exe", u"C:\\x.dll", u"..\\..\\..\\x.dll"},
      {u"C:\\App\\main.exe", u"D:\\App\\x.dll", u"D:\\App\\x.dll"},
      {u"\\\\srv\\share\\a\\m.exe", u"\\\\srv\\share\\b\\x.dll", u"..\\b\\x.dll"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractRelativePath(c.base, c.full), c.relative) << Narrow(c.full);
}

namespace {
// The image tests answer as set; the conversion only records that it ran.
bool gIsIco = false, gIsBmp = false, gConverted = false;
bool FakeIsIco(TStream*) { return gIsIco; }
bool FakeIsBmp(TStream*) { return gIsBmp; }
// The flag is set only for a bitmap one pixel wide, which proves that the stored image was loaded
// before the conversion was called.
void FakeConvert(TBitmap* bitmap, TIcon*) { gConverted = bitmap->Width() == 1; }
}  // namespace

TEST_F(RepObj, IconsFromBitmapDataByVersionAndSignature) {
  auto empty = Make<TPmBitmapDescriptor>();
  TOwned<TIcon> icon(New<TIcon>());
  EXPECT_THROW(empty->GetDataAsIcon(icon.get()), EDescriptor);  // nothing installed
  EXPECT_THROW(empty->GetDataAsIcon(nullptr), EAssertionFailed);

  // The hooks outlive this test, so the former ones are kept here and put back at the end.
  TPmRepObjImageHooks saved = GetRepObjImageHooks();
  SetRepObjImageHooks({FakeIsIco, FakeIsBmp, FakeConvert});
  // A bitmap of 1x1 at 24 bits.
  const uint8_t bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                         24,  0,   0,  0, 0, 0, 4, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         255, 0};
  struct Case {
    Integer version;
    bool isIco, isBmp, converted;
  };
  // In version 1 the data counts as a bitmap unless it looks like an icon and not like a bitmap;
  // when both tests say yes, the bitmap wins. In version 2 only a positive bitmap test leads to
  // the conversion.
  const Case cases[] = {
      {1, false, false, true}, {1, true, false, false}, {1, true, true, true},
      {2, false, false, false}, {2, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " ico " + std::to_string(c.isIco) + " bmp " + std::to_string(c.isBmp));
    fStorage->Put(ROOT, u"\\BITMAPS\\" + ZOZGuid::Pack(kId), u"Data",
                  Variant::FromBytes(Stream(83, c.version, [&](TPmWriter* w) {
                    // The length is 58: 14 bytes of file header, 40 of info header and one row of
                    // pixels, whose 3 bytes are padded to 4.
                    w->WriteInteger(static_cast<Integer>(sizeof bmp));
                    w->Write(bmp, sizeof bmp);
                  })));
    auto d = Make<TPmBitmapDescriptor>();
    ASSERT_TRUE(d->Open(kId, toReadOnly));
    gIsIco = c.isIco;
    gIsBmp = c.isBmp;
    // Reset for each case, or a conversion in an earlier one would count for this one.
    gConverted = false;
    try {
      d->GetDataAsIcon(icon.get());
    } catch (const Exception&) {
      // the icon loader may refuse a bitmap's bytes; the branch is what is looked at
    }
    EXPECT_EQ(gConverted, c.converted);
  }
  SetRepObjImageHooks(saved);
}
