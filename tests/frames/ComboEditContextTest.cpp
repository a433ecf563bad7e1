/*
 * Checks where a combo edit finds its context: the answer of its event handler comes first, and
 * when there is no handler or it answers nil, the form that owns and parents the edit supplies it.
 */
#include <gtest/gtest.h>

#include "editors/uNCLComboEdit.h"
#include "frames/iCmplPellam.h"
#include "sys/vcl/ctl/Forms.h"

IPtr<IPmContext> NewFakeContext();

namespace {
class TContextForm : public TImplements<TForm, IPmContextualObject> {
 public:
  using TImplements::TImplements;
  IPtr<IPmContext> GetContext() override { return Context; }
  IPtr<IPmContext> Context;
};

// The using declaration makes GetContext callable from the test.
class TContextComboEdit : public TPmCustComboEdit {
 public:
  using TPmCustComboEdit::GetContext;
  using TPmCustComboEdit::TPmCustComboEdit;
};

// The data pointer is the address of an IPtr, read at each call. That variable must outlive the
// handler, and an empty one yields nil.
IPtr<IInterface> EventContext(void* data, TObject*) {
  return IPtr<IInterface>(static_cast<IPtr<IPmContext>*>(data)->get());
}
// Converts to the interface type that GetContext returns, so both sides of a comparison are the
// same kind of pointer.
IInterface* Raw(const IPtr<IPmContext>& c) { return c.get(); }
}  // namespace

TEST(ComboEditContext, TheEventElseTheContextOfTheComponents) {
  IPtr<IPmContext> a = NewFakeContext(), c = NewFakeContext(), none;
  auto form = NewOwned<TContextForm>(nullptr);
  auto* edit = New<TContextComboEdit>(form.get());
  edit->SetParent(form.get());
  EXPECT_EQ(edit->GetContext(), nullptr);
  form->Context = a;
  EXPECT_EQ(edit->GetContext().get(), Raw(a));
  edit->SetOnGetContext(TComboEditGetContextEvent(&c, &EventContext));
  EXPECT_EQ(edit->GetContext().get(), Raw(c));
  // An event that answers nil leaves the search to the components.
  edit->SetOnGetContext(TComboEditGetContextEvent(&none, &EventContext));
  EXPECT_EQ(edit->GetContext().get(), Raw(a));
}
