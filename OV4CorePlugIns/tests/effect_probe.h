#pragma once
// The module's effects as a manager over a test image makes them: the one of exactly this kind.
#include "core_plugins.h"

#include <typeinfo>

namespace test_pep {

template <class Kind>
Kind* made_effect(size_t from) {
  const auto& live = GetCorePlugInsApp().PlugIns();
  for (size_t i = from; i < live.size(); ++i)
    if (live[i] && typeid(*live[i]) == typeid(Kind)) return static_cast<Kind*>(live[i]);
  return nullptr;
}

// A manager over the image with the effect of that kind found and switched on.
template <class Kind>
struct BoundEffect {
  template <class Image>
  explicit BoundEffect(Image& image) {
    const size_t before = GetCorePlugInsApp().PlugIns().size();
    manager.Initialize(&image, &host);
    effect = made_effect<Kind>(before);
    if (effect) effect->SetOn(true);
  }
  TestHost host;
  COV4PlugInManager manager;
  Kind* effect = nullptr;
};

}  // namespace test_pep
