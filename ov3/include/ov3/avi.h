#pragma once
// AVI sequences: frames of 24-bit full frames of one size appended to one AVI file at a time (per
// process), compressed by the compressor the host or the user chooses, and AVI files joined.
// Handlers are FOURCC codes; "DIB " stands for full frames without compression.
#include <windows.h>

#include "ov3/api.h"

// The compressor choice for frames of that size with the handler and quality preset: the chosen
// handler (its quality copied back unless it is "DIB "), 0 when the user cancelled.
OV3_API DWORD ov_avi_choose_compressor(HWND owner, SIZE size, int* quality, DWORD handler);
// Opens the file for frames of that size and fills format with the frames' input format. A handler
// that cannot be opened, or that refuses the frames, is put to the user. 1 when open, else 0.
OV3_API int ov_init_avi(const WCHAR* path, SIZE size, int frame_count, BITMAPINFOHEADER* format, HWND owner,
                        DWORD* handler, int frames_per_second, int* quality);
// One attempt of ov_init_avi: 1 open, 0 given up, -1 try again with the handler stored back.
OV3_API int init_avi(const WCHAR* path, SIZE size, int frame_count, BITMAPINFOHEADER* format, HWND owner,
                     DWORD* handler, int frames_per_second, int* quality);
// Appends frame number n (bits in the input format; previous the frame before it). 1 when the frame
// reached the file; 0 when no file is open, the frame is larger than the opened frames, or
// compressing or appending fails.
OV3_API int ov_write_avi_frame(int n, BITMAPINFOHEADER* format, BYTE* bits, BYTE* previous, int quality);
// 1, or 0 when no file is open.
OV3_API int ov_close_avi(void);
// Joins the inputs' first video streams, in order, into the output file. 1 when the joined file was
// saved; 0 when an input cannot be opened or joined or the save fails.
OV3_API int avi_merge_files(const WCHAR* output, const WCHAR* const* inputs, int count);
// The compressor's description (a buffer of 128 characters), text 5504 for "DIB "; 0 when no
// compressor with that handler can be opened.
OV3_API int ov_get_avi_handler_name(DWORD handler, WCHAR* name);
