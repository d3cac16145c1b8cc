#pragma once
// The content vendor's older flat library: every function takes a content file's path (8-bit text,
// a Windows path in the ANSI code page) and answers one value or fills one buffer. A file that
// cannot be read answers 0 (or -1 where a size is asked), as if it held nothing.
#define RPCAPI_EXPORT extern "C" __attribute__((visibility("default")))

RPCAPI_EXPORT int GetFileVersion(const char* file);
RPCAPI_EXPORT double GetObjectWidth(const char* file);   // inches
RPCAPI_EXPORT double GetObjectHeight(const char* file);  // inches
RPCAPI_EXPORT int GetNumImages(const char* file, int selector);
RPCAPI_EXPORT int GetNumFrames(const char* file);
RPCAPI_EXPORT double GetPivotOffset(const char* file);  // hundredths of an inch
// Copies the name (cut to 255 bytes, terminated) into the 256 bytes at `name`; 1, or 0 (empty name).
RPCAPI_EXPORT int GetObjectName(char* name, const char* file);
// The size of the pictures around the object; the selector and level must be 0 and 1.
RPCAPI_EXPORT int GetImageWidth(const char* file, int selector, int level);
RPCAPI_EXPORT int GetImageHeight(const char* file, int selector, int level);
// The picture of a view and frame, RGBA with the bottom row first, cut to the region (x0, y0) ..
// (x1, y1) of a picture of width x height (which must be the file's picture size; the quality, the
// scale and the flags are taken as they come). With a null buffer only the size in bytes is answered;
// -1 when the file, view, frame or region is not there.
RPCAPI_EXPORT int GetImageDataMemory(unsigned char* buffer, const char* file, int selector, int image, int frame,
                                     int quality, int width, int height, int scale, int x0, int y0, int x1, int y1,
                                     int flipRows, int flags);
// Preview: RGB, bottom row first. GetPreviewData answers the size (0: no preview).
RPCAPI_EXPORT int GetPreviewResolution(const char* file, int* width, int* height);
RPCAPI_EXPORT int GetPreviewData(unsigned char* buffer, const char* file);
// Preview mesh: the counts, and with a buffer three reals a vertex and six ints a face.
RPCAPI_EXPORT int GetMeshVerts(double* buffer, const char* file);
RPCAPI_EXPORT int GetMeshFaces(int* buffer, const char* file);
RPCAPI_EXPORT double GetMeshMaxZ(const char* file);
