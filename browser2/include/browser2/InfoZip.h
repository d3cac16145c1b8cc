#pragma once
// The zip wrapper lives in a library of its own, shared with the worker plug-in and the system
// report; the plug-in's sources keep including it under this name.
#include <infozip/InfoZip.h>
