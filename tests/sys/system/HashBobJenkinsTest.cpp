// The running lookup3 hash.
#include <gtest/gtest.h>

#include "sys/system/HashBobJenkins.h"

namespace {

TEST(HashBobJenkins, Lookup3Vectors) {
  const char* text = "Four score and seven years ago";
  // Without input the result is the start value, 0xdeadbeef plus length plus seed, modulo 2^32;
  // the next line's seed doubles it to 0x1bd5b7dde, cut to 0xbd5b7dde.
  EXPECT_EQ(HashLittle("", 0, 0), 0xdeadbeefu);
  EXPECT_EQ(HashLittle("", 0, 0xdeadbeef), 0xbd5b7ddeu);
  EXPECT_EQ(HashLittle(text, 30, 0), 0x17770551u);
  EXPECT_EQ(HashLittle(text, 30, 1), 0xcd628161u);
}

TEST(HashBobJenkins, EachUpdateSeedsWithTheHashSoFar) {
  THashBobJenkins h;
  h.Update("abc", 3);
  h.Update("", 0);  // an empty update still changes the hash
  EXPECT_EQ(static_cast<uint32_t>(h.HashAsInteger()), HashLittle("", 0, HashLittle("abc", 3, 0)));
  h.Reset(1);
  h.Update(String(u"A"));
  EXPECT_EQ(static_cast<uint32_t>(h.HashAsInteger()), HashLittle("A\0", 2, 1));
  // Every tail length reads only its own bytes.
  const uint8_t bytes[25] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  for (size_t n = 0; n <= 24; ++n) {
    uint8_t copy[25] = {};
    std::copy(bytes, bytes + n, copy);
    // The byte just past the length is 0xFF here and n + 1 in bytes, so a read beyond n would set
    // the two hashes apart.
    copy[n] = 0xFF;
    EXPECT_EQ(HashLittle(bytes, n, 7), HashLittle(copy, n, 7)) << n;
  }
}

}  // namespace
