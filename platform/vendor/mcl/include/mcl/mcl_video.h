#pragma once
// The video side of the media conversion library: a conversion handle that encodes a sequence of
// image files, handed to it one by one by a source callback, into an AVI file (through the Video for
// Windows stand-in's writer and compressors: "cvid", "MJPG" or full frames) or an MPEG file (MPEG-1
// video in an MPEG program stream), with frame, progress and error callbacks; lists of frame names;
// the codec choice dialog; and time texts.
#include "mcl/mcl.h"

typedef struct MclHandle* MCLHANDLE;
typedef struct MclList* MCLLIST;
typedef struct MclSource* MCLSOURCE;

// Asked for the file of frame `index` (from 0): answers with MclSourceSetFile or MclSourceFinished.
typedef int (*MCLVIDEOSOURCEPROC)(MCLSOURCE source, int index);
// Each frame's image before it is encoded, with the frame counter; the image may be changed.
typedef int (*MCLVIDEOFUNCPROC)(void* handle, MCLIMG image, int n);
// Status: 0 done (a: frames), 1 preparing, 3 frame a encoded as sample b.
typedef int (*MCLPROGRESSPROC)(MCLHANDLE handle, int code, int a, int b);
// An error (code y) while converting; *action 2 stops the conversion, anything else skips the frame.
typedef int (*MCLERRORPROC)(void* handle, int y, int* action);

MCL_API MCLHANDLE MclCreate(void);
MCL_API void MclFree(MCLHANDLE handle);
// Non-zero when the last operation of this thread failed (its MCL_ERR_* code).
MCL_API int MclGetError(void);

MCL_API int MclAssignVideoSource(MCLHANDLE handle, MCLVIDEOSOURCEPROC proc);
MCL_API int MclAssignVideoFunc(MCLHANDLE handle, MCLVIDEOFUNCPROC proc);
MCL_API int MclAssignProgress(MCLHANDLE handle, MCLPROGRESSPROC proc);
MCL_API int MclAssignError(MCLHANDLE handle, MCLERRORPROC proc);

MCL_API int MclVideoSetFileName(MCLHANDLE handle, const char* name);
MCL_API int MclVideoSetFrameRate(MCLHANDLE handle, double rate);
// Frame size; 0 x 0 takes the first frame's size. Frames of another size are resized to it.
MCL_API int MclVideoSetFormat(MCLHANDLE handle, int width, int height, int bitsPerPixel);
MCL_API int MclVideoGetFormat(MCLHANDLE handle, int* width, int* height, int* bitsPerPixel);
// Codec: a four-character code for AVI output (0 or "DIB ": full frames); MPEG output is MPEG-1.
MCL_API int MclVideoSetCodec(MCLHANDLE handle, DWORD codec);
MCL_API DWORD MclVideoGetCodec(MCLHANDLE handle);
// Quality 0 to 100.
MCL_API int MclVideoSetQuality(MCLHANDLE handle, double quality);
MCL_API double MclVideoGetQuality(MCLHANDLE handle);
MCL_API double MclVideoGetFrameRate(MCLHANDLE handle);
// Frames between key frames of MPEG output (0: the encoder's own, 12).
MCL_API int MclVideoSetKeyFrameRate(MCLHANDLE handle, int rate);
MCL_API int MclVideoGetKeyFrameRate(MCLHANDLE handle);
// Bit rates in kilobits per second (average, largest, smallest; 0 none) of MPEG output.
MCL_API int MclVideoSetBitRate(MCLHANDLE handle, int rate, int largest, int smallest);
MCL_API int MclVideoGetBitRate(MCLHANDLE handle, int* rate, int* largest, int* smallest);
// Whole bytes in that many bits.
MCL_API int MclBitsToBytes(int bits);
// The codec choice (the Video for Windows stand-in's, answered by the scriptable user): non-zero
// when accepted, with the codec and quality taken.
MCL_API int MclVideoShowCodecDlg(MCLHANDLE handle);

// Encodes the sequence; 0 when the conversion is over (MclGetError tells how it went).
MCL_API int MclConvert(MCLHANDLE handle);

MCL_API MCLLIST MclListCreate(void);
MCL_API int MclListAdd(MCLLIST list, const char* name, int kind, int start, int length);
MCL_API int MclListGetFrameCount(MCLLIST list);
// Copies entry `index` into buffer (at least MAX_PATH bytes); 0 when there is no such entry.
MCL_API int MclListGetName(MCLLIST list, int index, char* buffer);
MCL_API void MclListFree(MCLLIST list);

MCL_API int MclSourceSetFile(MCLSOURCE source, const char* name);
MCL_API int MclSourceFinished(MCLSOURCE source);

// Seconds since the conversion started, and the estimate of the seconds left for `frames` frames.
MCL_API double MclGetElapsedTime(MCLHANDLE handle);
MCL_API double MclGetRemainingTime(MCLHANDLE handle, int frames, int reserved);
// "h:mm:ss" into a buffer of 16 bytes.
MCL_API int MclMakeTimeStr(double seconds, char* buffer);
