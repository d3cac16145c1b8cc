#pragma once
// The image side of the media conversion library: images held in memory, read from and written to
// files in the format their content or name says, exchanged with device-independent bitmaps and
// scaled. File names are ANSI texts (Windows paths). Results of 0 mean success where the function
// answers a status; any other value is one of the MCL_ERR_* codes.
#include <windows.h>

#include <cstddef>

#define MCL_API extern "C" __attribute__((visibility("default")))

// File formats. MCL_FMT_AUTO reads by content; MCL_FMT_FROM_NAME takes the format from the name's
// extension (the only way to choose a format for writing besides naming it).
#define MCL_FMT_AUTO 0
#define MCL_FMT_BMP 1
#define MCL_FMT_TGA 2
#define MCL_FMT_JPG 3
#define MCL_FMT_PNG 4
#define MCL_FMT_TIF 5
#define MCL_FMT_AVI 6  // a video container: no image reads or writes it
#define MCL_FMT_JP2 7
#define MCL_FMT_MPEG 8  // a video container (MPEG-1 video): no image reads or writes it
#define MCL_FMT_FROM_NAME 0x7FFFFFFF

// Status codes.
#define MCL_OK 0
#define MCL_ERR_ARGUMENT 1    // a null image or name, a size below 1
#define MCL_ERR_OPEN 2        // the file cannot be opened or created
#define MCL_ERR_FORMAT 3      // the format is unknown or not an image format
#define MCL_ERR_DATA 4        // the file's content is damaged, cut short or not supported
#define MCL_ERR_SIZE 5        // the picture is larger than any image may be
#define MCL_ERR_WRITE 6       // the file could not be written completely
#define MCL_ERR_EMPTY 7       // the image holds no picture
#define MCL_ERR_BITMAP 8      // the bitmap handle names no bitmap

typedef struct MclImage* MCLIMG;

MCL_API MCLIMG MclImgCreate(void);
// Frees the image and its picture; null is ignored.
MCL_API void MclImgFree(MCLIMG image);
// Replaces the image's picture with the file's; on failure the image is left as it was.
MCL_API int MclSimpleReadImage(const char* name, int format, MCLIMG image);
// Writes the picture; quality (0 to 100, clamped) matters to JPEG only. The file is written beside
// its final name and renamed over it when complete, so a failed write leaves no partial file.
MCL_API int MclSimpleWriteImage(MCLIMG image, const char* name, int format, double quality);
// Replaces the destination's picture with a copy of the source's (size, pixels, alpha, resolution
// and format); the source is unchanged. An empty source gives MCL_ERR_EMPTY and leaves the
// destination alone.
MCL_API int MclImgCopy(MCLIMG destination, MCLIMG source);
// Width, height, bits per pixel (24 or 32), channels (3 or 4), horizontal and vertical resolution
// in dots per inch (72 unless the file said otherwise), the format the picture was read from
// (MCL_FMT_AUTO for one made from a bitmap) and whether it has alpha. Any output may be null.
MCL_API int MclImgGetInfo(MCLIMG image, int* width, int* height, int* bitsPerPixel, int* channels, int* xDpi,
                          int* yDpi, int* format, int* hasAlpha);
// Replaces the picture with the bitmap's pixels; the bitmap stays the caller's and unchanged.
MCL_API int MclDIBToImg(MCLIMG image, HBITMAP bitmap);
// A new bottom-up DIB section of the picture (32 bits with alpha, else 24); null without a picture.
MCL_API HBITMAP MclImgToDIB(MCLIMG image);
// Area-weighted resampling: each new pixel is the mean of the source area it covers.
MCL_API int MclImgResample(MCLIMG image, int width, int height);
// Nearest-neighbour resizing: each new pixel is the source pixel under its centre.
MCL_API int MclImgResize(MCLIMG image, int width, int height);
// The format code of a file name by its extension; MCL_FMT_FROM_NAME when the extension is unknown.
MCL_API int MclGetFileFmt(const char* name);
