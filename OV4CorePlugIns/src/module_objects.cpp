// The module's static objects, in the order they are made when the module loads: the application
// object, then the effect factories. The factories register as they are made, so this order is
// the order of a chain made from this module alone.
#include "depth_of_field.h"
#include "fog.h"
#include "glare.h"
#include "glow.h"

namespace {

COV4CorePlugInsApp g_app;
COV4GlarePlugInFactory g_glareFactory;
COV4GlowPlugInFactory g_glowFactory;
COV4FogPlugInFactory g_fogFactory;
COV4DepthOfFieldPlugInFactory g_depthOfFieldFactory;

}  // namespace

COV4CorePlugInsApp& GetCorePlugInsApp() { return g_app; }
