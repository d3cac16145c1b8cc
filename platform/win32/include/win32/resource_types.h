#pragma once
// Resource types by name ("REGISTRY", "TYPELIB"). A module's builder gives such raw data the
// number of its type's name (ovw::res::Data{.type = ovw::res::named_type(u"REGISTRY"), ...});
// FindResourceW with the name as its type finds it. The numbers lie above every numbered type.
#include "types.h"

namespace ovw::res {

constexpr UINT named_type(const char16_t* name) {
  UINT hash = 2166136261u;  // FNV-1a over the upper-cased name
  for (const char16_t* c = name; *c; ++c) {
    const char16_t upper = *c >= u'a' && *c <= u'z' ? char16_t(*c - u'a' + u'A') : *c;
    hash = (hash ^ UINT(upper)) * 16777619u;
  }
  return hash | 0x80000000u;
}

}  // namespace ovw::res
