// Effect module B: effects 3 and 4, with a factory between them that cannot make its effect.
#include "test_effect.h"

namespace {
test_effects::TestFactory<3> g_third;
test_effects::ExhaustedFactory g_exhausted;
test_effects::TestFactory<4> g_fourth;
}  // namespace
