/*
 * Drives the MCL encoder to make a video from numbered image files, and keeps the codec settings
 * chosen in its dialog in the user's registry. Construction creates the encoder first and then the
 * frame list; after that LoadOptions applies stored settings, ShowOptions lets the user change
 * them and Convert runs the encoding. The encoder handle, the frame list and the two client
 * callbacks are process-wide, because the encoder's callbacks read them from there. One wrapper is
 * therefore in use at a time.
 */
#include "MCLWrapper.h"

#include <nkt/memory_dc.h>
#include <nkt/registry.h>

#include <cstdio>

namespace {

// The process-wide state of the running wrapper.
MCLHANDLE g_mcl = nullptr;
MCLLIST g_frames = nullptr;
// Kept beside the list so that Progress can ask for the time remaining.
int g_frameCount = 0;
MCLWRAPPER_STATUSPROC g_status = nullptr;
MCLWRAPPER_FRAMEPROC g_frame = nullptr;

constexpr DWORD kCinepak = 0x64697663;  // "cvid"

// An index for which the list gives no name ends the input; otherwise the encoder is pointed at
// that frame's file.
int VideoSource(MCLSOURCE source, int index) {
  char name[MAX_PATH + 1] = {};
  if (MclListGetName(g_frames, index, name))
    MclSourceSetFile(source, name);
  else
    MclSourceFinished(source);
  return 0;
}

int VideoFrame(void*, MCLIMG image, int n) { return g_frame ? g_frame(image, n) : 0; }

// Builds a line of text for the status code and passes it to the client's callback with the first
// number, a. The callback's answer goes back to the encoder; without a callback it is 0. The time
// strings come as narrow text and are widened before formatting.
int Progress(MCLHANDLE handle, int code, int a, int b) {
  char time[16] = {};
  WCHAR wideTime[16] = {};
  WCHAR text[128];
  switch (code) {
    case 0:
      MclMakeTimeStr(MclGetElapsedTime(handle), time);
      MultiByteToWideChar(CP_ACP, 0, time, -1, wideTime, 16);
      u16snprintf(text, 128, u"Processing time: %s", wideTime);
      break;
    case 1:
      u16snprintf(text, 128, u"Preparing conversion...");
      break;
    case 2:
      u16snprintf(text, 128, u"Reducing colors, done frames: %d", a);
      break;
    case 3:
      MclMakeTimeStr(MclGetRemainingTime(handle, g_frameCount, 0), time);
      MultiByteToWideChar(CP_ACP, 0, time, -1, wideTime, 16);
      u16snprintf(text, 128, u"Frame: %d, Sample: %d, Time Left: %s", a, b, wideTime);
      break;
    default:
      u16snprintf(text, 128, u"Unrecognized status code");
  }
  return g_status ? g_status(text, a) : 0;
}

// Each error gets the same action and no message; Convert finds out about failure afterwards
// through MclGetError.
int Error(void*, int, int* action) {
  if (action) *action = 2;
  return 0;
}

// The registry value names of one format family, with the defaults in the order codec, quality,
// key frame rate, bit rate.
struct StoredOptions {
  const WCHAR* codec;
  const WCHAR* quality;
  const WCHAR* keyFrame;
  const WCHAR* bitRate;
  DWORD defaults[4];
};
const StoredOptions kAvi{u"AVICodec", u"AVIQuality", u"AVIKeyframeRate", u"AVIBitRate", {kCinepak, 75, 0, 1700}};
// Serves every recognised format other than AVI.
const StoredOptions kMpeg{u"MPEGCodec", u"MPEGQuality", u"MPEGKeyframeRate", u"MPEGBitRate", {0, 100, 0, 1700}};

}  // namespace

CMCLWrapper::CMCLWrapper(LPCWSTR input, LPCWSTR output, int frameRate, int first, int last)
    : m_input(input), m_output(output), m_frameRate(frameRate), m_first(first), m_last(last) {
  // Callbacks left by an earlier wrapper must not be called for this one; Convert sets new ones.
  g_status = nullptr;
  g_frame = nullptr;
  m_frameName.m_template = m_input;
  InitEncoder();
  BuildFrameList();
}

// Without input files a test image stands as the only frame, since ShowOptions refuses an empty
// list. It must be made first: it sets the input name and the frame range that BuildFrameList
// reads.
CMCLWrapper::CMCLWrapper(LPCWSTR output, int frameRate, SIZE size) : m_output(output), m_frameRate(frameRate) {
  MakeTestImage(size.cx, size.cy);
  m_frameName.m_template = m_input;
  InitEncoder();
  BuildFrameList();
}

// Releases what the globals hold at this moment, and leaves them null so that the next InitEncoder
// does not free them again.
CMCLWrapper::~CMCLWrapper() {
  g_status = nullptr;
  MclListFree(g_frames);
  g_frames = nullptr;
  g_frameCount = 0;
  MclFree(g_mcl);
  g_mcl = nullptr;
}

void CMCLWrapper::InitEncoder() {
  // A wrapper left alive owns the process-wide handle until the next one takes over.
  MclListFree(g_frames);
  g_frames = nullptr;
  MclFree(g_mcl);
  g_mcl = MclCreate();
  MclAssignVideoSource(g_mcl, VideoSource);
  MclAssignVideoFunc(g_mcl, VideoFrame);
  MclAssignProgress(g_mcl, Progress);
  MclAssignError(g_mcl, Error);
  MclVideoSetFileName(g_mcl, m_output.GetNarrow().c_str());
  MclVideoSetFrameRate(g_mcl, double(m_frameRate));
}

// Needs the encoder from InitEncoder. The first frame's size becomes the size of the whole video;
// if that frame cannot be read, width and height keep their earlier values.
void CMCLWrapper::BuildFrameList() {
  CString name;
  m_frameName.m_number = m_first;
  m_frameName.BuildName(name);
  SIZE size{};
  if (!name.IsEmpty() && GetImageSize(name, size)) {
    m_width = int(size.cx);
    m_height = int(size.cy);
  }
  MclVideoSetFormat(g_mcl, m_width, m_height, 24);
  g_frames = MclListCreate();
  // Both ends are included: first 3 and last 5 try frames 3, 4 and 5, while a last below first
  // leaves the list empty.
  for (int n = m_first; n <= m_last; ++n) {
    m_frameName.m_number = n;
    if (m_frameName.BuildName(name) || !name.IsEmpty()) MclListAdd(g_frames, name.GetNarrow().c_str(), 8, 0, 0);
  }
  g_frameCount = MclListGetFrameCount(g_frames);
}

// Reads the image to learn its size. Both library calls must answer 0; otherwise size is left
// untouched.
int CMCLWrapper::GetImageSize(LPCWSTR path, SIZE& size) {
  MCLIMG image = MclImgCreate();
  int width = 0, height = 0;
  const bool read = MclSimpleReadImage(CString(path).GetNarrow().c_str(), 0, image) == 0 &&
                    MclImgGetInfo(image, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0;
  // Freed before the result is looked at, so a failed read releases the image too.
  MclImgFree(image);
  if (!read) return 0;
  size.cx = width;
  size.cy = height;
  return 1;
}

MCLHANDLE CMCLWrapper::GetEncoder() { return g_mcl; }
MCLLIST CMCLWrapper::GetFrameList() { return g_frames; }

int CMCLWrapper::LoadAndShowOptions() { return LoadOptions() ? ShowOptions() : 0; }

// Must run before the dialog is shown if it is to open with the stored settings. Returns 0, with
// the encoder unchanged, when the output name gives no format.
int CMCLWrapper::LoadOptions() {
  const int format = MclGetFileFmt(m_output.GetNarrow().c_str());
  if (format == MCL_FMT_FROM_NAME) return 0;
  const StoredOptions& o = format == MCL_FMT_AVI ? kAvi : kMpeg;
  DWORD codec = o.defaults[0], quality = o.defaults[1], keyFrame = o.defaults[2], bitRate = o.defaults[3];
  CNKTRegistry registry;
  // The codec value decides: when it is absent the other three are not read and all four defaults
  // hold, so for AVI a stored quality of 50 without a codec still gives 75. With a codec, each
  // missing value falls back on its own.
  if (registry.ReadDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, o.codec, codec)) {
    if (!registry.ReadDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, o.quality, quality)) quality = o.defaults[1];
    if (!registry.ReadDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, o.keyFrame, keyFrame))
      keyFrame = o.defaults[2];
    if (!registry.ReadDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, o.bitRate, bitRate)) bitRate = o.defaults[3];
  }
  MclVideoSetCodec(g_mcl, codec);
  MclVideoSetQuality(g_mcl, double(quality));
  MclVideoSetKeyFrameRate(g_mcl, int(keyFrame));
  MclVideoSetBitRate(g_mcl, int(bitRate), int(bitRate), 0);
  return 1;
}

int CMCLWrapper::ShowOptions() {
  if (g_frameCount == 0) return 0;
  const int result = MclVideoShowCodecDlg(g_mcl);
  // A dialog that answers 0 leaves the registry as it was.
  if (!result) return 0;
  const int format = MclGetFileFmt(m_output.GetNarrow().c_str());
  if (format == MCL_FMT_FROM_NAME) return 0;
  int width = 0, height = 0, bits = 0, rate = 0, largest = 0, smallest = 0;
  MclVideoGetFormat(g_mcl, &width, &height, &bits);
  const DWORD codec = MclVideoGetCodec(g_mcl);
  const int quality = int(MclVideoGetQuality(g_mcl));
  const int keyFrame = MclVideoGetKeyFrameRate(g_mcl);
  MclVideoGetBitRate(g_mcl, &rate, &largest, &smallest);
  // Converted to whole bytes and back, so the stored rate is a multiple of 8, except that 0 is
  // replaced by the default 1700.
  int bitRate = 8 * MclBitsToBytes(rate);
  if (bitRate == 0) bitRate = 1700;
  const StoredOptions& o = format == MCL_FMT_AVI ? kAvi : kMpeg;
  CNKTRegistry registry;
  registry.WriteDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, o.codec, codec);
  registry.WriteDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, o.quality, DWORD(quality));
  registry.WriteDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, o.keyFrame, DWORD(keyFrame));
  registry.WriteDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, o.bitRate, DWORD(bitRate));
  return result;
}

// The callbacks stay set after the return, until another Convert or a new wrapper replaces them.
int CMCLWrapper::Convert(MCLWRAPPER_STATUSPROC statusCallback, MCLWRAPPER_FRAMEPROC frameCallback) {
  g_status = statusCallback;
  g_frame = frameCallback;
  if (m_width <= 0 || m_height <= 0) return 0;  // the first frame could not be read
  // A non-zero answer leads to one more run. Success is judged by MclGetError, not by either
  // return value.
  if (MclConvert(g_mcl)) MclConvert(g_mcl);
  return MclGetError() == 0 ? 1 : 0;
}

// Draws a framed white rectangle with both diagonals and saves it under a fixed name in the
// temporary folder.
void CMCLWrapper::MakeTestImage(int width, int height) {
  CNKTBitmapDC dc(SIZE{width, height}, nullptr, RGB(255, 255, 255));
  ::Rectangle(dc.GetSafeHdc(), 0, 0, width, height);  // the default pen and brush
  dc.MoveTo(0, height);
  dc.LineTo(width, 0);
  dc.MoveTo(width, height);
  dc.LineTo(0, 0);
  // The bitmap leaves the device context here and belongs to this function, which deletes it once
  // the image is written.
  CNKTBitmap* bitmap = dc.DetachBitmap();
  WCHAR folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  CString name = folder;
  // The temporary folder ends in a separator already; one is not doubled.
  if (name.IsEmpty() || name[name.GetLength() - 1] != u'\\') name += u"\\";
  name += u"nkttemp00.bmp";
  MCLIMG image = MclImgCreate();
  if (bitmap) MclDIBToImg(image, HBITMAP(*bitmap));
  MclSimpleWriteImage(image, name.GetNarrow().c_str(), 0x7FFFFFFF, 2147483647.0);
  MclImgFree(image);
  // The range 0 to 0 makes BuildFrameList try exactly one frame.
  m_first = m_last = 0;
  m_input = name;
  delete bitmap;
}
