// The platform's panel and button: made by class name as forms stream them, the button driven
// through the library's action link and painted by the library's button hook.
#include <filesystem>
#include <fstream>

#include "EditorsFixture.h"
#include "common/TestSupport.h"
#include "controls/uNCLAction.h"
#include "editors/uPmPanel.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/style/StyleHooks.h"

namespace {

class PmPanelTest : public EditorsFixture {};

TEST_F(PmPanelTest, ClassesStreamAndTheButtonUsesTheLibraryLinkAndHook) {
  for (const char16_t* name : {u"TPmPanel", u"TPmButton"}) {
    TComponent* made = CreateComponent(FindClass(name), form);
    EXPECT_EQ(made->ClassName(), String(name));
  }
  auto* button = New<TPmButton>(form);
  button->SetParent(form);
  auto* list = New<TActionList>(form);
  auto* action = New<TAction>(form);
  action->SetActionList(list);
  action->SetCaption(u"Run");
  button->SetAction(action);
  EXPECT_NE(dynamic_cast<TNCLActionLink*>(button->ActionLink()), nullptr);
  EXPECT_EQ(button->Caption(), u"Run");

  const std::string path = ProcessFilePath("style/pmpanel.vsf");
  std::ofstream(path, std::ios::binary) << "[style]\nname = PmPanelTest\n[end]\n";
  TOwned<TCustomStyle> style = NewOwned<TCustomStyle>();
  style->LoadFromFile(UTF8ToString(path));
  TStyleManager::SetStyle(style.get());
  SendMessage(button->Handle(), WM_NULL, 0, 0);
  EXPECT_NE(dynamic_cast<TNCLButtonStyleHook*>(StyleHookOf(button)), nullptr);
  TStyleManager::SetStyle(nullptr);
}

}  // namespace
