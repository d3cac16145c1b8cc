// The plug-in's own resources: the product icon.
#include "win32/resources.h"

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.icons.push_back({.id = 2510, .width = 32, .height = 32});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
