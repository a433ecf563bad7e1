#include "common/TestSupport.h"
#include "driver/uAppConsts.h"
#include "sys/data/DB.h"

// The driver's stored field-type names are the data layer's ordinals.
TEST(FieldTypeNames, MatchTheDataLayersOrdinals) {
  TConstTexts names = FieldTypeNames();
  ASSERT_EQ(static_cast<Integer>(names.size()), FieldTypeCount);
  for (Integer i = 0; i < FieldTypeCount; ++i) EXPECT_EQ(FieldTypeName(static_cast<TFieldType>(i)), names[static_cast<size_t>(i)]) << i;
}
