#pragma once
// The render host's life in the CAD program: what happens for every drawing it loads.
#include "ov4acad/xdata.h"

// Erases the drawing's proxy entities left by the render host's own classes (application
// "Orvista") when they were not loaded; proxies of other applications stay. Returns 1.
OV4_API int delete_ov_proxy_objects(void);
