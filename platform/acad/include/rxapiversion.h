#pragma once
// The release of the module interface a module was built for. Every module links the platform's
// small object library that exports acrxGetApiVersion; the host refuses a module that answers
// another release, and loads a module without the export as before.
#define ACRX_API_VERSION 18

extern "C" int acrxGetApiVersion();
