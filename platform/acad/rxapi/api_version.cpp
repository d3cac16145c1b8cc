// The module's answer to the host: the release of the module interface it was built for.
#include <rxapiversion.h>

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return ACRX_API_VERSION; }
