// Streamable objects to and from streams, bytes, variants and files.
#include <filesystem>
#include <unistd.h>

#include "persistence/TestNodes.h"
#include "persistence/uParams.h"
#include "sys/system/FileSystem.h"

namespace {

// The settings blob with the one string "OutFileExtension" = "CFD".
const char* const kBlob38 =
    "02 01 12 00 00 00 00 00 02 01 02 02 06 10 4F 75 74 46 69 6C 65 45 78 74 65 6E 73 69 6F 6E 00 02 00 06 03 43 46 44";

// The tree with one string member that saves to exactly the 38 bytes of kBlob38. The caller owns
// it, and each call builds a new one.
TOwned<TPmParameters> Blob38Tree() {
  TOwned<TPmParameters> root(New<TPmParameters>());
  root->New(TPmStringParameter::StaticClass(), u"OutFileExtension")->SetAsString(u"CFD");
  return root;
}

// Zero or one byte counts as nothing to load: no error is raised and the object is not cleared
// first, so its one member stays.
TEST(LoadSave, FewerThanTwoBytesLeaveTheObjectUnchanged) {
  TOwned<TPmParameters> root = Blob38Tree();
  for (const char* hex : {"", "02", "FF"}) {
    root->LoadFromBytes(Hex(hex));
    EXPECT_EQ(root->Count(), 1) << hex;
  }
  // The position on the last byte.
  TOwned<TBytesStream> s(New<TBytesStream>(Hex(kBlob38)));
  // One byte is left, below the minimum of two, so the load neither reads it nor moves the
  // position.
  s->SetPosition(s->GetSize() - 1);
  root->LoadFromStream(s.get());
  EXPECT_EQ(root->Count(), 1);
  EXPECT_EQ(s->GetPosition(), s->GetSize() - 1);

  // Two bytes pass the minimum, so reading starts and then runs out of data.
  ExpectError<EReadError>([&] { root->LoadFromBytes(Hex("02 01")); }, u"Stream read error");
}

TEST(LoadSave, StreamsAreReadFromTheirPositionAndNotTruncated) {
  // Two foreign bytes stand in front. Loading starts at position 2 and takes 38 bytes, so it ends
  // at 40.
  TOwned<TBytesStream> s(New<TBytesStream>(Hex("EE EE " + std::string(kBlob38))));
  s->SetPosition(2);
  TOwned<TPmParameters> root(New<TPmParameters>());
  root->LoadFromStream(s.get());
  EXPECT_EQ(root->GetParam(0)->GetAsString(), u"CFD");
  EXPECT_EQ(s->GetPosition(), 40);

  // Saving over a longer image leaves its tail.
  TOwned<TBytesStream> target(New<TBytesStream>(TBytes(50, 0x77)));
  // 38 of the 50 bytes are overwritten, and index 38 is the first one left as it was. A caller
  // that reuses a longer stream has to cut it itself.
  root->SaveToStream(target.get());
  EXPECT_EQ(target->GetPosition(), 38);
  EXPECT_EQ(target->GetSize(), 50);
  EXPECT_EQ(target->Bytes()[38], 0x77);
}

TEST(LoadSave, BytesRoundTripAndClassMismatch) {
  const TBytes image = Blob38Tree()->SaveToBytes();
  EXPECT_EQ(ToHex(image), ToHex(Hex(kBlob38)));
  TOwned<TPmParameters> back(New<TPmParameters>());
  back->LoadFromBytes(image);
  EXPECT_TRUE(back->IsSame(Blob38Tree().get(), ckBasic));

  // The class in the stream is compared before the target is touched, so a refused load keeps the
  // old value and leaves no state flag behind.
  TOwned<TPmStringParameter> other(New<TPmStringParameter>());
  other->SetAsString(u"kept");
  ExpectPmError([&] { other->LoadFromBytes(image); }, 1751,
                S("Nesprávný datový stream. Očekávaná třída: TPmStringParameter, načtená třída: TPmParameters"));
  EXPECT_EQ(other->GetAsString(), u"kept");
  EXPECT_EQ(other->State(), 0);
}

TEST(LoadSave, Variants) {
  Variant v = Blob38Tree()->SaveToVariant();
  ASSERT_TRUE(v.IsArray());
  // The variant holds a byte array counted from 0, so 38 bytes span the indexes 0 to 37.
  EXPECT_EQ(v.ArrayLowBound(1), 0);
  EXPECT_EQ(v.ArrayHighBound(1), 37);
  EXPECT_EQ(ToHex(v.AsBytes()), ToHex(Hex(kBlob38)));

  TOwned<TPmParameters> back(New<TPmParameters>());
  back->LoadFromVariant(v);
  EXPECT_EQ(back->GetParam(0)->GetAsString(), u"CFD");

  // An empty variant and an array of no bytes both mean nothing to load, and the member loaded
  // before survives.
  back->LoadFromVariant(Variant());
  back->LoadFromVariant(Variant::FromBytes({}));
  EXPECT_EQ(back->Count(), 1);
  // No two-byte minimum here.
  ExpectError<EReadError>([&] { back->LoadFromVariant(Variant::FromBytes({0x02})); }, u"Stream read error");
}

TEST(LoadSave, VariantStream) {
  TOwned<TPmVariantStream> s(New<TPmVariantStream>());
  Variant v = Variant::FromBytes({1, 2, 3});
  // The stream is still empty, so the array in v is replaced by an empty variant, not by an array
  // of length zero.
  s->WriteToVariant(v);
  EXPECT_TRUE(v.IsEmpty());
  // A variant that is not a byte array reads as 0 bytes instead of raising an error.
  EXPECT_EQ(s->ReadFromVariant(Variant(5)), 0);
  EXPECT_EQ(s->ReadFromVariant(Variant::FromBytes({1, 2, 3})), 3);
  EXPECT_EQ(s->GetPosition(), 0);

  // Loading copies the whole source at the position and keeps the bytes behind.
  TOwned<TBytesStream> src(New<TBytesStream>(Hex("AA BB")));
  // The source stands at its end, yet both of its bytes are copied. Written from position 1, they
  // replace 02 and 03 behind the kept 01, and the position becomes 1 + 2 = 3.
  src->SetPosition(2);
  s->SetPosition(1);
  s->LoadFromStream(src.get());
  EXPECT_EQ(s->GetPosition(), 3);
  Variant out;
  s->WriteToVariant(out);
  EXPECT_EQ(ToHex(out.AsBytes()), "01 AA BB");
  // Writing to a variant takes the whole content and rewinds the stream from 3 to 0.
  EXPECT_EQ(s->GetPosition(), 0);

  TOwned<TBytesStream> target(New<TBytesStream>(Hex("FF")));
  target->SetPosition(1);
  // Saving writes the whole content at the target's own position, here behind FF, and leaves this
  // stream at its end.
  s->SaveToStream(target.get());
  EXPECT_EQ(ToHex(target->Bytes()), "FF 01 AA BB");
  EXPECT_EQ(s->GetPosition(), 3);
  s->Clear();
  EXPECT_EQ(s->GetSize(), 0);
}

TEST(LoadSave, Files) {
  namespace fs = std::filesystem;
  // The process ID keeps test runs going on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("pm_persist_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const String file = UTF8ToString((dir / "settings.bin").string());
  TOwned<TPmParameters> tree = Blob38Tree();
  tree->SaveToFile(file);
  EXPECT_EQ(fs::file_size(dir / "settings.bin"), 38u);
  TOwned<TPmParameters> back(New<TPmParameters>());
  back->LoadFromFile(file);
  EXPECT_TRUE(back->IsSame(tree.get(), ckBasic));

  const String missing = UTF8ToString((dir / "missing.bin").string());
  // Caught by hand because the whole message is compared; ADD_FAILURE reports a load that does not
  // throw.
  try {
    back->LoadFromFile(missing);
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(U8(e.Message()), "Cannot open file \"" + U8(missing) + "\". No such file or directory");
  }
  // Named the way stored settings name files: opened and reported as this machine's paths.
  back->LoadFromFile(FromPosixPath(U8(file)));
  EXPECT_TRUE(back->IsSame(tree.get(), ckBasic));
  try {
    back->LoadFromFile(FromPosixPath(U8(missing)));
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(U8(e.Message()), "Cannot open file \"" + U8(missing) + "\". No such file or directory");
  }
  // The folder "no" does not exist, and saving does not create it.
  const String badDir = UTF8ToString((dir / "no" / "x.bin").string());
  EXPECT_THROW(tree->SaveToFile(badDir), EFCreateError);
  fs::remove_all(dir);
}

}  // namespace
