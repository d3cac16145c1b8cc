#pragma once
// The Video for Windows stand-in: AVI files (RIFF: one header list, a "movi" list of sample chunks
// and an "idx1" index with key-frame flags) written and read by the project's own code, editable
// streams that join others, saving with or without recompression, and the installable compressors
// "DIB " (full frames), 'MJPG' and 'cvid' (both on FFmpeg's libavcodec). No other compressor is
// installed here: ICOpen of any other handler fails.
//
// Files and streams are reference counted objects; a stream keeps its file alive. Compressor handles
// are looked up in a table, so a stale HIC is refused, never followed.
#include <windows.h>

#include <cstdint>

using FOURCC = DWORD;
#define mmioFOURCC(a, b, c, d) \
  ((FOURCC)(BYTE)(a) | ((FOURCC)(BYTE)(b) << 8) | ((FOURCC)(BYTE)(c) << 16) | ((FOURCC)(BYTE)(d) << 24))

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')
#define comptypeDIB mmioFOURCC('D', 'I', 'B', ' ')

// ---- Errors ---------------------------------------------------------------------------------------
#define AVIERR_OK 0
#define AVIERR_UNSUPPORTED ((HRESULT)0x80044065)
#define AVIERR_BADFORMAT ((HRESULT)0x80044066)
#define AVIERR_MEMORY ((HRESULT)0x80044067)
#define AVIERR_BADPARAM ((HRESULT)0x8004406A)
#define AVIERR_FILEREAD ((HRESULT)0x8004406D)
#define AVIERR_FILEWRITE ((HRESULT)0x8004406E)
#define AVIERR_FILEOPEN ((HRESULT)0x8004406F)
#define AVIERR_NOCOMPRESSOR ((HRESULT)0x80044071)
#define AVIERR_USERABORT ((HRESULT)0x800440C6)
#define AVIERR_ERROR ((HRESULT)0x800440C7)

// ---- Opening modes (the OpenFile flags AVIFileOpen takes) --------------------------------------
#define OF_READ 0x00000000
#define OF_WRITE 0x00000001
#define OF_READWRITE 0x00000002
#define OF_SHARE_DENY_WRITE 0x00000020
#define OF_CREATE 0x00001000

// ---- Records --------------------------------------------------------------------------------------
#define AVIIF_LIST 0x00000001L
#define AVIIF_KEYFRAME 0x00000010L

struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
using LPAVISTREAMINFOA = AVISTREAMINFOA*;

#define AVICOMPRESSF_INTERLEAVE 0x00000001
#define AVICOMPRESSF_DATARATE 0x00000002
#define AVICOMPRESSF_KEYFRAMES 0x00000004
#define AVICOMPRESSF_VALID 0x00000008

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

struct OvAviFile;
struct OvAviStream;
using PAVIFILE = OvAviFile*;
using PAVISTREAM = OvAviStream*;

// Progress of a save, in percent; a non-zero return stops it.
typedef BOOL (*AVISAVECALLBACK)(int percent);

// ---- The AVI file library -------------------------------------------------------------------------
// Init and Exit nest; files and streams work between them.
void AVIFileInit();
void AVIFileExit();

// Opens a file named in the ANSI code page. OF_CREATE (with OF_WRITE) makes a new, empty AVI file
// that is written out when its last reference is released; otherwise the file is read, and a file
// that is not a well-formed AVI file gives AVIERR_BADFORMAT (AVIERR_FILEOPEN when it cannot be opened).
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, const GUID* handler);
ULONG AVIFileAddRef(PAVIFILE file);
// A file being written is completed (header, index) when it and all its streams are released.
ULONG AVIFileRelease(PAVIFILE file);
// The stream of that type (0: any) and number among those of the type; AVIERR_NODATA when none.
#define AVIERR_NODATA ((HRESULT)0x80044073)
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG n);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info);

ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
// The format can be set once, before the first sample, at position 0.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size);
// With format null, *size receives the format's size.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
// Appends samples (one video frame a sample) at the end of the stream: start must be the stream's
// length. Flags AVIIF_KEYFRAME mark a key frame in the index.
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bytes, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);
// Reads one sample; with buffer null only its size is reported. AVIERR_BUFFERTOOSMALL when it does not fit.
#define AVIERR_BUFFERTOOSMALL ((HRESULT)0x80044074)
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bytes, LONG* bytesRead,
                      LONG* samplesRead);
LONG AVIStreamLength(PAVISTREAM stream);
BOOL AVIStreamIsKeyFrame(PAVISTREAM stream, LONG position);

// ---- Editable streams -----------------------------------------------------------------------------
// An editable stream holds the source's samples by reference (the source stays alive in it).
HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source);
// Pastes samples [start, start + length) of source (length -1: to its end) into the editable
// stream at *position (-1 or beyond the end: at its end); *position and *length report where and
// how many. The formats must be alike (same size and compression).
HRESULT EditStreamPaste(PAVISTREAM editable, LONG* position, LONG* length, PAVISTREAM source, LONG start,
                        LONG length2);

// ---- Saving ----------------------------------------------------------------------------------------
// Writes the streams into a new file, each as its options ask: full frames ("DIB " or 0) decode
// compressed samples, a compressor recompresses with its key-frame rate and quality, and a stream
// already in the requested form is copied sample by sample.
HRESULT AVISaveVA(LPCSTR path, const GUID* handler, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
                  LPAVICOMPRESSOPTIONS* options);
// The variadic form: count pairs of (PAVISTREAM, LPAVICOMPRESSOPTIONS) after the count.
HRESULT AVISaveA(LPCSTR path, const GUID* handler, AVISAVECALLBACK callback, int count, PAVISTREAM stream,
                 LPAVICOMPRESSOPTIONS options, ...);

// ---- Installable compressors ------------------------------------------------------------------------
struct OvCompressor;
using HIC = struct HIC__*;

#define ICMODE_COMPRESS 1
#define ICMODE_DECOMPRESS 2
#define ICMODE_QUERY 4

#define ICERR_OK 0L
#define ICERR_UNSUPPORTED -1L
#define ICERR_BADFORMAT -2L
#define ICERR_MEMORY -3L
#define ICERR_INTERNAL -4L
#define ICERR_BADFLAGS -5L
#define ICERR_BADPARAM -6L
#define ICERR_BADSIZE -7L
#define ICERR_BADHANDLE -8L
#define ICERR_ERROR -100L

#define ICCOMPRESS_KEYFRAME 0x00000001L

#define VIDCF_QUALITY 0x0001
#define VIDCF_CRUNCH 0x0002
#define VIDCF_TEMPORAL 0x0004
#define VIDCF_COMPRESSFRAMES 0x0008
#define VIDCF_DRAW 0x0010
#define VIDCF_FASTTEMPORALC 0x0020

#define ICQUALITY_LOW 0
#define ICQUALITY_HIGH 10000
#define ICQUALITY_DEFAULT -1

struct ICINFO {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
};

HIC ICOpen(DWORD type, DWORD handler, UINT mode);
LRESULT ICClose(HIC compressor);
// Fills the record (at most size bytes of it); the bytes filled, 0 for a stale handle.
LRESULT ICGetInfo(HIC compressor, ICINFO* info, DWORD size);
// Lists the installed compressors of a type: the n-th fills info, FALSE past the last.
BOOL ICInfo(DWORD type, DWORD handler, ICINFO* info);

// With output null, the size of the output format; else ICERR_OK with the output format filled, or
// ICERR_BADFORMAT when the compressor cannot take the input format.
LRESULT ICCompressGetFormat(HIC compressor, const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output);
LRESULT ICCompressGetFormatSize(HIC compressor, const BITMAPINFOHEADER* input);
// The largest compressed frame for the formats.
DWORD ICCompressGetSize(HIC compressor, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output);
DWORD ICGetDefaultKeyFrameRate(HIC compressor);
DWORD ICGetDefaultQuality(HIC compressor);
LRESULT ICCompressBegin(HIC compressor, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output);
// Compresses one frame into outputBits; output->biSizeImage receives the compressed size and *flags
// AVIIF_KEYFRAME when the frame was coded on its own. ICCOMPRESS_KEYFRAME asks for a key frame; the
// compressor keeps the previous frame itself. A frame larger than frameSize fails with ICERR_BADSIZE.
DWORD ICCompress(HIC compressor, DWORD flags, BITMAPINFOHEADER* output, LPVOID outputBits,
                 BITMAPINFOHEADER* input, LPVOID inputBits, LPDWORD chunkId, LPDWORD frameFlags, LONG frameNumber,
                 DWORD frameSize, DWORD quality, BITMAPINFOHEADER* previousFormat, LPVOID previousBits);
LRESULT ICCompressEnd(HIC compressor);

// Decompression to 24-bit full frames (bottom row first, rows padded to 4 bytes).
LRESULT ICDecompressBegin(HIC compressor, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output);
DWORD ICDecompress(HIC compressor, DWORD flags, BITMAPINFOHEADER* input, LPVOID inputBits,
                   BITMAPINFOHEADER* output, LPVOID outputBits);
LRESULT ICDecompressEnd(HIC compressor);

// ---- The compressor choice ---------------------------------------------------------------------------
#define ICMF_COMPVARS_VALID 0x00000001

struct COMPVARS {
  LONG cbSize;
  DWORD dwFlags;
  HIC hic;
  DWORD fccType;
  DWORD fccHandler;
  LPBITMAPINFO lpbiIn;
  LPBITMAPINFO lpbiOut;
  LPVOID lpBitsOut;
  LPVOID lpBitsPrev;
  LONG lFrame;
  LONG lKey;
  LONG lDataRate;
  LONG lQ;
  LONG lKeyCount;
  LPVOID lpState;
  LONG cbState;
};
using PCOMPVARS = COMPVARS*;

#define ICMF_CHOOSE_KEYFRAME 0x0001
#define ICMF_CHOOSE_DATARATE 0x0002
#define ICMF_CHOOSE_PREVIEW 0x0004
#define ICMF_CHOOSE_ALLCOMPRESSORS 0x0008

// The user's choice of a compressor for frames of the input format (null: any). Answered by the
// scriptable user (ovw::script_compressor_choice); with no answer queued the choice is cancelled,
// as a non-interactive run answers. TRUE with fccHandler, lQ and (unless "DIB ") an open hic filled;
// FALSE when cancelled or when the chosen compressor cannot take the input.
BOOL ICCompressorChoose(HWND owner, UINT flags, LPVOID input, LPVOID data, PCOMPVARS vars, LPSTR title);
// Closes the compressor a choice opened.
void ICCompressorFree(PCOMPVARS vars);

namespace ovw {
// Queues the user's answer to the next compressor choice: a handler and a quality (0 to 10000), or
// a cancel. Answers are taken in order.
void script_compressor_choice(DWORD handler, LONG quality);
void script_compressor_cancel();
// The choices shown so far in this process (answered or not), for tests to read.
int compressor_choices_shown();
}  // namespace ovw
