// Effect module A: effects 1 and 2, registered in that order while the module loads.
#include "test_effect.h"

namespace {
test_effects::TestFactory<1> g_first;
test_effects::TestFactory<2> g_second;
}  // namespace
