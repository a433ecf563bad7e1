/*
 * Implements the image list names and registers the tool bar with its two published properties and
 * its style hook. The finalizer takes back the hook first, then the component and the class.
 */
#include "editors/uPmToolBar.h"

#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TPmToolBar)

void TPmToolBar::SetImageListName(const String& value) {
  fImageListName = value;
  // An empty name leaves an assigned list in place, and outside design time the lists are not
  // touched at all.
  if (!value.empty() && (ComponentState() & csDesigning)) SetImages(nullptr);
}

void TPmToolBar::SetDisableImageListName(const String& value) {
  fDisableImageListName = value;
  if (!value.empty() && (ComponentState() & csDesigning)) SetDisabledImages(nullptr);
}

void InitializePmToolBar() {
  using C = TPmToolBar;
  // Publishing the names makes them reachable as properties by name.
  RegisterPublishedProperties(C::StaticClass(),
                              {PublishedProperty<C>(u"ImageListName", &C::ImageListName, &C::SetImageListName),
                               PublishedProperty<C>(u"DisableImageListName", &C::DisableImageListName,
                                                    &C::SetDisableImageListName)});
  RegisterComponentClass<TPmToolBar>();
  // The engine matches the exact class: the platform's tool bar is named as well.
  TCustomStyleEngine::RegisterStyleHook(TPmToolBar::StaticClass(), TNCLToolBarStyleHook::StaticClass());
}

void FinalizePmToolBar() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmToolBar::StaticClass(), TNCLToolBarStyleHook::StaticClass());
  UnregisterComponentFactory(TPmToolBar::StaticClass());
  UnRegisterClass(TPmToolBar::StaticClass());
}
