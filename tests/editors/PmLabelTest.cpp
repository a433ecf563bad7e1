// The platform's label in caption mode: made by class name, showing the caption it is given.
#include "EditorsFixture.h"
#include "editors/uPmLabel.h"

namespace {

class PmLabelTest : public EditorsFixture {};

TEST_F(PmLabelTest, ACaptionOnlyLabelKeepsItsCaption) {
  auto* label = dynamic_cast<TPmLabel*>(CreateComponent(FindClass(u"TPmLabel"), form));
  ASSERT_NE(label, nullptr);
  label->SetParent(form);
  label->SetCaption(u"Kódování:");
  EXPECT_FALSE(label->EvaluateOnRecordChange());
  label->Evaluate();
  EXPECT_EQ(label->Caption(), u"Kódování:");
  // No evaluator behind it yet: an expression changes nothing shown.
  label->SetExpression(u"Name");
  EXPECT_EQ(label->Expression(), u"Name");
  EXPECT_EQ(label->Caption(), u"Kódování:");
}

}  // namespace
