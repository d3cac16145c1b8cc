// The module's static objects, in the order they are made when the module loads: the application
// object, then the effect factories. The factories register as they are made, so this order is
// the order of a chain made from this module alone; each later effect's factory takes its place
// after glare's here.
#include "glare.h"

namespace {

COV4CorePlugInsApp g_app;
COV4GlarePlugInFactory g_glareFactory;

}  // namespace

COV4CorePlugInsApp& GetCorePlugInsApp() { return g_app; }
