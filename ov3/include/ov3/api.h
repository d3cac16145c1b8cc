#pragma once
// Linkage of the rendering core's interface: plain C functions and records, exported by name.
#ifdef __cplusplus
#define OV3_EXTERN_C extern "C"
#else
#define OV3_EXTERN_C
#endif
#define OV3_API OV3_EXTERN_C __attribute__((visibility("default")))
