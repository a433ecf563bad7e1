/*
 * Checks the registry of named image lists against the built-in strips, then the helpers that draw
 * from it. Each registry test reaches the one registered in the fixture's context through an
 * interface pointer, so a list registered, deleted or reloaded in one test doesn't reach the next.
 * Pictures are told apart by a single pixel inside the glyph's frame, with navy, green and maroon
 * for images 0, 1 and 2. The last test needs no registry: it passes a stored byte block through a
 * list of its own.
 */
#include "controls/ImageRegistryFixture.h"
#include "sys/vcl/gfx/Resources.h"

namespace {

// The colour of a glyph's inside (a framed square on fuchsia) as 0x00RRGGBB.
uint32_t Inside(TCustomImageList* list, Integer index) {
  // The list draws into a fresh bitmap, and the pixel read is column 3 of row 3. For a list 40
  // wide that is index 3 * 40 + 3 = 123. The list must therefore be at least 4 x 4; the smallest
  // one used here is 9 x 7.
  auto b = NewOwned<TBitmap>();
  list->GetBitmap(index, b.get());
  return b->ToRaw().Pixels[3 * b->Width() + 3] & 0xFFFFFF;
}
// These follow the raw pixel order 0x00RRGGBB, while the cl constants keep red in the low byte.
// The two must not be compared without converting.
constexpr uint32_t kNavy = 0x000080, kGreen = 0x008000, kMaroon = 0x800000, kGray = 0x808080;

}  // namespace

struct ImageListTest : ImageRegistryFixture {
  void SetUp() override {
    ImageRegistryFixture::SetUp();
    // Asks the context for the interface instead of making a registry, because the style context
    // serves this same instance to the bitmap helpers.
    ctx->GetExtension(IPmImageListACe::IID, registry.out());
  }
  void TearDown() override {
    // The reference must go before the base disposes of the context that the registry is
    // registered in.
    registry = nullptr;
    ImageRegistryFixture::TearDown();
  }
  IPtr<IPmImageListACe> registry;
};

TEST_F(ImageListTest, BuiltInListsAreLoadedWithTheirGeometry) {
  // The later tests count from this number: 59 after one registration and 58 again after the
  // deletion.
  ASSERT_EQ(registry->ImageListCount(), 58);
  struct Row {
    const char16_t* Name;
    // Count falls back to the common strip length, so just the row of ComponentImages gives its
    // own.
    Integer Glyphs, Width, Height, Count = kBuiltInStripImages;
  };
  for (Row r : {Row{u"ComponentImages", 1, 16, 16, kComponentImagesCount}, Row{u"ButtonImages", 2, 40, 20},
                Row{u"RestrictionSharings2020", 4, 340, 58}, Row{u"EMailsImages", 1, 14, 16},
                Row{u"MultigridInplaceEditorStyleImages", 3, 13, 14}, Row{u"SiteTopImages", 4, 120, 30},
                Row{u"GridIndicators", 1, 9, 7}, Row{u"QueryUncompleteConditions", 1, 16, 16}}) {
    SCOPED_TRACE(U8(r.Name));
    TNCLImageList* list = registry->GetImageList(r.Name);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(registry->GetGlyphCount(r.Name), r.Glyphs);
    EXPECT_EQ(list->Width(), r.Width);
    EXPECT_EQ(list->Height(), r.Height);
    EXPECT_EQ(list->Count(), r.Count);
  }
  // Every list holds its strip, the fuchsia ground clear.
  for (const TBuiltInStrip& s : BuiltInStrips()) {
    TNCLImageList* list = registry->GetImageList(s.Name);
    ASSERT_NE(list, nullptr) << U8(s.Name);
    EXPECT_EQ(list->Count(), s.Images) << U8(s.Name);
  }
  auto icon = NewOwned<TIcon>();
  // Pixel 0 lies on the ground outside the frame, so a zero alpha byte shows that the ground
  // became transparent in the icon.
  registry->GetImageList(u"ButtonImages")->GetIcon(0, icon.get());
  EXPECT_EQ(icon->Image()->ToRaw().Pixels[0] >> 24, 0u);
}

TEST_F(ImageListTest, LookupByName) {
  struct Row {
    const char16_t* Name;
    bool Got, Exists;
    Integer Glyphs;
  };
  // Case is ignored by all three lookups, but outer blanks are dropped by GetImageList alone. The
  // padded name thus yields a list while ImageListExists says false and GetGlyphCount gives 1, its
  // answer for an unknown name.
  for (Row r : {Row{u"ButtonImages", true, true, 2}, Row{u"bUTTONiMAGES", true, true, 2},
                Row{u"  ButtonImages ", true, false, 1}, Row{u"NoSuchList", false, false, 1}}) {
    SCOPED_TRACE(U8(r.Name));
    EXPECT_EQ(registry->GetImageList(r.Name) != nullptr, r.Got);
    EXPECT_EQ(registry->ImageListExists(r.Name), r.Exists);
    EXPECT_EQ(registry->GetGlyphCount(r.Name), r.Glyphs);
  }
  // A name of blanks trips an assertion, whereas an unknown name just gives null.
  EXPECT_THROW(registry->GetImageList(u"   "), EAssertionFailed);
}

TEST_F(ImageListTest, RegisterDuplicateAndDelete) {
  // A bare pointer, because the registry takes the list over and DeleteImageList frees it. An
  // owning pointer here would free it a second time.
  auto* own = New<TNCLImageList>(nullptr);
  own->SetWidth(10);
  own->SetHeight(12);
  registry->RegisterImageList(u"MyList", own, 3, clRed);
  EXPECT_EQ(registry->ImageListCount(), 59);
  EXPECT_EQ(registry->GetImageList(u"mylist"), own);
  EXPECT_EQ(registry->GetGlyphCount(u"MyList"), 3);

  for (const char16_t* name : {u" buttonIMAGES  ", u"MYLIST"}) {
    // A refused registration doesn't take the list over, so this one stays owned by the test.
    auto dup = NewOwned<TNCLImageList>(nullptr);
    try {
      registry->RegisterImageList(name, dup.get(), 1, clFuchsia);
      ADD_FAILURE() << "registered twice: " << U8(name);
    } catch (const EImageListDescriptorAlreadyExists& e) {
      // The message repeats the name as it was passed, with its blanks and case, although the
      // comparison ignored both.
      EXPECT_EQ(e.Message(), String(u"Pokus o druhou registraci ImageListu s názvem ") + name);
    }
    EXPECT_EQ(registry->ImageListCount(), 59);
  }
  EXPECT_THROW(registry->RegisterImageList(u"", own, 1, clFuchsia), EAssertionFailed);
  EXPECT_THROW(registry->RegisterImageList(u"Other", nullptr, 1, clFuchsia), EAssertionFailed);

  // Deleting an unknown name is silently ignored.
  registry->DeleteImageList(u"nosuch");
  EXPECT_EQ(registry->ImageListCount(), 59);
  registry->DeleteImageList(u"mylist");  // frees the list
  EXPECT_EQ(registry->ImageListCount(), 58);
  EXPECT_FALSE(registry->ImageListExists(u"MyList"));
}

TEST_F(ImageListTest, ColourVariantReloadsOnlyWhereItExists) {
  EXPECT_EQ(Inside(registry->GetImageList(u"GridIndicators"), 0), kNavy);
  // Choosing the colour only records it; the images change with ReLoadComponentImages.
  registry->SetColorForACL(1);
  EXPECT_EQ(Inside(registry->GetImageList(u"GridIndicators"), 0), kNavy);  // not before the reload
  registry->ReLoadComponentImages();
  EXPECT_EQ(registry->ImageListCount(), 58);
  TNCLImageList* grid = registry->GetImageList(u"GridIndicators");
  EXPECT_EQ(grid->Count(), kBuiltInStripImages);
  EXPECT_EQ(Inside(grid, 0), kGray);
  // This strip has no variant for colour 1, so the reload fills it from the ordinary one and it
  // stays navy.
  TNCLImageList* buttons = registry->GetImageList(u"ButtonImages");
  EXPECT_EQ(buttons->Count(), kBuiltInStripImages);
  EXPECT_EQ(Inside(buttons, 0), kNavy);
  registry->SetColorForACL(0);
  registry->ReLoadComponentImages();
  // The pointer was fetched before this second reload and still shows the new image: a reload
  // refills the list objects and doesn't replace them, so pointers held by controls stay valid.
  EXPECT_EQ(Inside(grid, 0), kNavy);
}

TEST_F(ImageListTest, FillImageListWithImages) {
  auto target = NewOwned<TNCLImageList>(nullptr);
  // The order of the indexes is the order in the target: source images 2, 0, 1 are maroon, navy,
  // green.
  const uint8_t indexes[] = {2, 0, 1};
  registry->FillImageListWithImages(target.get(), u"ToolbarImages", indexes);
  ASSERT_EQ(target->Count(), 3);
  EXPECT_EQ(Inside(target.get(), 0), kMaroon);
  EXPECT_EQ(Inside(target.get(), 1), kNavy);
  EXPECT_EQ(Inside(target.get(), 2), kGreen);
  // The target is emptied before it is filled, so an empty index list leaves 0 images and not the
  // former 3.
  registry->FillImageListWithImages(target.get(), u"ToolbarImages", {});
  EXPECT_EQ(target->Count(), 0);
  // An unknown name raises nothing here, unlike in AssignFromNamedImageList.
  registry->FillImageListWithImages(target.get(), u"NoSuchList", indexes);
  EXPECT_EQ(target->Count(), 0);
}

TEST_F(ImageListTest, BitmapFromImageList) {
  TNCLImageList* list = registry->GetImageList(u"ButtonImages");
  auto b = NewOwned<TBitmap>();
  b->SetSize(3, 3);
  // The nearest indexes outside the range, one below 0 and one equal to the count. Both leave the
  // bitmap at its 3 x 3 size and not transparent.
  for (Integer index : {-1, kBuiltInStripImages}) {
    TBitmapHelper::AssignFromImageList(b.get(), list, index, clRed);
    EXPECT_EQ(b->Width(), 3) << index;
    EXPECT_FALSE(b->Transparent());
  }
  TBitmapHelper::AssignFromImageList(b.get(), nullptr, 0, clRed);
  EXPECT_EQ(b->Width(), 3);

  // The colour passed only becomes TransparentColor; the ground is still painted fuchsia, as the
  // first pixel below shows.
  TBitmapHelper::AssignFromImageList(b.get(), list, 1, clRed);
  EXPECT_EQ(b->Width(), 40);
  EXPECT_EQ(b->Height(), 20);
  EXPECT_TRUE(b->Transparent());
  EXPECT_EQ(b->TransparentMode(), tmFixed);
  EXPECT_EQ(b->TransparentColor(), clRed);
  TRawImage raw = b->ToRaw();
  EXPECT_EQ(raw.Pixels[0] & 0xFFFFFF, 0xFF00FFu);  // the clear ground is fuchsia
  EXPECT_EQ(raw.Pixels[3 * 40 + 3] & 0xFFFFFF, kGreen);

  // Without a colour given, the transparent one is fuchsia, which matches the painted ground.
  TBitmapHelper::AssignFromNamedImageList(b.get(), u"ComponentImages", 2);
  EXPECT_EQ(b->Width(), 16);
  EXPECT_EQ(b->TransparentColor(), clFuchsia);
  try {
    TBitmapHelper::AssignFromNamedImageList(b.get(), u"NoSuchList", 0);
    ADD_FAILURE();
  } catch (const EImageListACe& e) {
    EXPECT_EQ(e.Message(), String(u"ImageList se jménem 'NoSuchList' neexistuje"));
  }
  EXPECT_EQ(b->Width(), 16);
  // Without a registry in the style context nothing happens.
  SetPmStyle(nullptr);
  // The name that raised an exception above is now ignored too, since there is no registry to ask.
  TBitmapHelper::AssignFromNamedImageList(b.get(), u"NoSuchList", 0);
  TBitmapHelper::AssignFromNamedImageList(b.get(), u"ButtonImages", 0);
  EXPECT_EQ(b->Width(), 16);
}

TEST(NCLImageListTest, StoredBlockKeepsItsVariableBytes) {
  auto list = NewOwned<TNCLImageList>(nullptr);
  struct Row {
    size_t ReadSize, WriteSize;
    bool Kept;
  };
  // A block needs at least 19 bytes in both directions; 18 is the nearest size refused. One list
  // serves all rows, so the third also shows that a short read drops the bytes kept by the rows
  // before it.
  for (Row r : {Row{19, 19, true}, Row{40, 30, true}, Row{18, 40, false}, Row{40, 18, false}}) {
    SCOPED_TRACE(::testing::Message() << r.ReadSize << " " << r.WriteSize);
    std::vector<uint8_t> read(r.ReadSize);
    for (size_t i = 0; i < read.size(); ++i) read[i] = static_cast<uint8_t>(i + 1);
    list->ReadStoredData(read);
    // The 0xEE filling reveals which bytes are written: just offsets 6 to 8, and none when the
    // block is refused.
    std::vector<uint8_t> written(r.WriteSize, 0xEE);
    list->WriteStoredData(written);
    std::vector<uint8_t> expected(r.WriteSize, 0xEE);
    // Byte i was read as i + 1, so offsets 6, 7 and 8 hold 7, 8 and 9.
    if (r.Kept) expected[6] = 7, expected[7] = 8, expected[8] = 9;
    EXPECT_EQ(written, expected);
  }
}
