// The installable compressors: 'MJPG' and 'cvid' on FFmpeg's libavcodec, compressing and
// decompressing 24-bit full frames (bottom row first, rows padded to 4 bytes). Handles are table
// entries, so a closed or made-up HIC is refused. The compressor choice is the scriptable user's.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <type_traits>

#include "vfw_internal.h"

namespace {

// The coder libraries are loaded when a compressor is first opened, not with this library: every
// program that links the window layer's video support would otherwise load them, and the many
// libraries they need, at its start.
struct AvLibraries {
  // True only when the three libraries opened and every function below was found. ICOpen gives out
  // no handle otherwise, so code that works on an open compressor calls the pointers without
  // testing them.
  bool loaded = false;
  // The members bear the names of the library functions, so "::" is needed to reach the declared
  // ones. decltype only takes their type and creates no link-time reference to the library.
  decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
  decltype(&::av_frame_free) av_frame_free = nullptr;
  decltype(&::av_frame_get_buffer) av_frame_get_buffer = nullptr;
  decltype(&::av_frame_make_writable) av_frame_make_writable = nullptr;
  decltype(&::av_frame_unref) av_frame_unref = nullptr;
  decltype(&::av_log_set_level) av_log_set_level = nullptr;
  decltype(&::av_new_packet) av_new_packet = nullptr;
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::av_packet_unref) av_packet_unref = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
  decltype(&::avcodec_find_encoder) avcodec_find_encoder = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
  decltype(&::avcodec_receive_packet) avcodec_receive_packet = nullptr;
  decltype(&::avcodec_send_frame) avcodec_send_frame = nullptr;
  decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
  decltype(&::sws_freeContext) sws_freeContext = nullptr;
  decltype(&::sws_getCachedContext) sws_getCachedContext = nullptr;
  decltype(&::sws_getContext) sws_getContext = nullptr;
  decltype(&::sws_scale) sws_scale = nullptr;
};

// The static is filled once, on the first call, even when threads race for it. A failure is kept
// as well: later calls do not try to load again.
const AvLibraries& av() {
  static const AvLibraries libraries = [] {
    AvLibraries a;
    // The major version comes from the headers compiled against, because the code reads and writes
    // fields of the FFmpeg structures directly and their layout may change between major versions.
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a frame.
    void* codec = dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* util = dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* scale = dlopen("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    if (!codec || !util || !scale) return a;
    bool all = true;
    // Casts the address to the member's own type. One missing function clears "all" for good,
    // whatever is found after it.
    auto bind = [&](auto& fn, void* library, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
      all = all && fn;
    };
    bind(a.av_frame_alloc, util, "av_frame_alloc");
    bind(a.av_frame_free, util, "av_frame_free");
    bind(a.av_frame_get_buffer, util, "av_frame_get_buffer");
    bind(a.av_frame_make_writable, util, "av_frame_make_writable");
    bind(a.av_frame_unref, util, "av_frame_unref");
    bind(a.av_log_set_level, util, "av_log_set_level");
    bind(a.av_new_packet, codec, "av_new_packet");
    bind(a.av_packet_alloc, codec, "av_packet_alloc");
    bind(a.av_packet_free, codec, "av_packet_free");
    bind(a.av_packet_unref, codec, "av_packet_unref");
    bind(a.avcodec_alloc_context3, codec, "avcodec_alloc_context3");
    bind(a.avcodec_find_decoder, codec, "avcodec_find_decoder");
    bind(a.avcodec_find_encoder, codec, "avcodec_find_encoder");
    bind(a.avcodec_free_context, codec, "avcodec_free_context");
    bind(a.avcodec_open2, codec, "avcodec_open2");
    bind(a.avcodec_receive_frame, codec, "avcodec_receive_frame");
    bind(a.avcodec_receive_packet, codec, "avcodec_receive_packet");
    bind(a.avcodec_send_frame, codec, "avcodec_send_frame");
    bind(a.avcodec_send_packet, codec, "avcodec_send_packet");
    bind(a.sws_freeContext, scale, "sws_freeContext");
    bind(a.sws_getCachedContext, scale, "sws_getCachedContext");
    bind(a.sws_getContext, scale, "sws_getContext");
    bind(a.sws_scale, scale, "sws_scale");
    a.loaded = all;
    return a;  // the libraries stay loaded for the process's life
  }();
  return libraries;
}

struct Codec {
  FOURCC handler;
  // At most 15 characters, and 127 for the description: fill_info copies them into fixed arrays
  // without a length check and needs room for the terminating zero.
  const char16_t* name;
  const char16_t* description;
  AVCodecID id;
  AVPixelFormat pixels;  // what the encoder takes
  int multiple;          // frame sides must be multiples of this
  DWORD key_frame_rate;  // default: a key frame every this many frames
  DWORD quality;         // default quality, 0 to 10000
  DWORD flags;           // VIDCF_*
};

// The position in this table is also the number ICInfo lists a compressor under: 0 is MJPG, 1 is
// cvid. Open compressors point into the table.
const Codec kCodecs[] = {
    // Every Motion JPEG frame stands alone.
    {mmioFOURCC('M', 'J', 'P', 'G'), u"MJPG", u"Motion JPEG", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, 1, 1, 7500,
     VIDCF_QUALITY | VIDCF_COMPRESSFRAMES},
    {mmioFOURCC('c', 'v', 'i', 'd'), u"cvid", u"Cinepak", AV_CODEC_ID_CINEPAK, AV_PIX_FMT_RGB24, 4, 15, 7500,
     VIDCF_TEMPORAL | VIDCF_COMPRESSFRAMES},
};

// Compares without regard to case, so 'mjpg' finds the MJPG row. "DIB " has no row and gives null;
// ICCompressorChoose handles it before coming here.
const Codec* find_codec(DWORD handler) {
  for (const Codec& c : kCodecs)
    if (ovvfw::lower_fourcc(c.handler) == ovvfw::lower_fourcc(handler)) return &c;
  return nullptr;
}

// The FFmpeg objects for one direction, encoding or decoding, owned by this struct. A null context
// means that the coder is not open.
struct Coder {
  AVCodecContext* context = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // The frame size the coder was opened for; later frames are checked against it.
  int width = 0, height = 0;

  // Works on a coder that was never opened, or only in part, since the free functions accept null.
  // The others clear the pointer they are given, but sws_freeContext cannot, so the scaler is
  // cleared by hand; otherwise a second close would free it twice.
  void close() {
    av().avcodec_free_context(&context);
    av().sws_freeContext(scaler);
    scaler = nullptr;
    av().av_frame_free(&frame);
    av().av_packet_free(&packet);
  }
};

}  // namespace

struct OvCompressor {
  const Codec* codec;
  UINT mode;
  Coder encoder;
  int frames_coded = 0;  // since the encoder was opened
  // Set by ICCompressBegin; ICCompress refuses a packet larger than this before copying it.
  DWORD max_size = 0;
  Coder decoder;
  ~OvCompressor() {
    encoder.close();
    decoder.close();
  }
};

namespace {

// Guards the table and the handle counter, not the compressors themselves.
std::mutex g_table_lock;
std::map<uintptr_t, std::unique_ptr<OvCompressor>> g_table;
// Counts up and is not reset, so the number of a closed handle is not given to a later compressor.
// It starts above zero, which keeps a null HIC out of the table.
uintptr_t g_next_handle = 0x4000;

// The pointer is used after the lock is released, so a handle must not be closed while another
// call still works with it.
OvCompressor* lookup(HIC hic) {
  std::lock_guard<std::mutex> lock(g_table_lock);
  auto it = g_table.find(reinterpret_cast<uintptr_t>(hic));
  return it == g_table.end() ? nullptr : it->second.get();
}

// The input every compressor here takes: 24-bit bottom-up full frames of a size it can code.
bool takes(const Codec& codec, const BITMAPINFOHEADER* in) {
  // A positive height means bottom row first; top-down images have a negative one and are refused.
  // The side limit keeps sizes within a DWORD: 16384 x 16384 pixels are 805306368 bytes. For cvid
  // a width of 322 is refused, since 322 % 4 is 2, while 320 is taken.
  return in && in->biSize >= 40 && in->biPlanes == 1 && in->biBitCount == 24 && in->biCompression == BI_RGB &&
         in->biWidth > 0 && in->biHeight > 0 && in->biWidth <= 16384 && in->biHeight <= 16384 &&
         in->biWidth % codec.multiple == 0 && in->biHeight % codec.multiple == 0;
}

// Counts the padding: a frame 5 pixels wide and 3 high has rows of 15 bytes padded to 16, so 48
// bytes.
uint64_t dib_bytes(const BITMAPINFOHEADER* in) { return uint64_t(ovvfw::dib_row_bytes(in->biWidth)) * uint64_t(in->biHeight); }

// Quality 0 to 10000 as a JPEG quantiser scale: 10000 the finest (1), 0 the coarsest (31).
int quantiser(DWORD quality) {
  const DWORD q = quality > 10000 ? 10000 : quality;
  // Integer division rounds towards the finer scale: the default quality 7500 gives 2500 * 30 /
  // 10000 = 7, so 8.
  return 1 + int((10000 - q) * 30 / 10000);
}

// Starts from a fresh encoder each time, which is also how ICCompress gets a key frame in
// mid-stream. Objects made before a failing step stay in the coder until the next close frees
// them.
bool open_encoder(OvCompressor& c, int width, int height) {
  c.encoder.close();
  const AVCodec* codec = av().avcodec_find_encoder(c.codec->id);
  if (!codec) return false;
  Coder& e = c.encoder;
  e.context = av().avcodec_alloc_context3(codec);
  e.frame = av().av_frame_alloc();
  e.packet = av().av_packet_alloc();
  if (!e.context || !e.frame || !e.packet) return false;
  e.context->width = width;
  e.context->height = height;
  e.context->pix_fmt = c.codec->pixels;
  // The encoder needs a time base to open. It only gives the unit of the frame numbers passed as
  // pts.
  e.context->time_base = AVRational{1, 25};
  // Key frames only where the caller asks: the encoder is reopened for each one.
  e.context->gop_size = 1 << 30;
  e.context->keyint_min = 1 << 30;
  // Makes the encoder work with a fixed quantiser, taken from the quality field of each frame,
  // instead of aiming at a bit rate.
  e.context->flags |= AV_CODEC_FLAG_QSCALE;
  // Threading by frames would delay the output, while ICCompress expects the packet of a frame
  // right after sending it.
  e.context->thread_count = 1;
  if (av().avcodec_open2(e.context, codec, nullptr) < 0) return false;
  // Format and size must be set before av_frame_get_buffer, which works out the planes to allocate
  // from them.
  e.frame->format = c.codec->pixels;
  e.frame->width = width;
  e.frame->height = height;
  if (av().av_frame_get_buffer(e.frame, 0) < 0) return false;
  // Both sizes are the same, so only the pixel format changes. BGR24 is the byte order of 24-bit
  // Windows bitmaps.
  e.scaler = av().sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, c.codec->pixels, SWS_BICUBIC, nullptr,
                            nullptr, nullptr);
  e.width = width;
  e.height = height;
  c.frames_coded = 0;
  return e.scaler != nullptr;
}

// Makes no scaler: the pixel format of the decoded frames is known only once one has been decoded,
// so ICDecompress creates it.
bool open_decoder(OvCompressor& c, int width, int height) {
  c.decoder.close();
  const AVCodec* codec = av().avcodec_find_decoder(c.codec->id);
  if (!codec) return false;
  Coder& d = c.decoder;
  d.context = av().avcodec_alloc_context3(codec);
  d.frame = av().av_frame_alloc();
  d.packet = av().av_packet_alloc();
  if (!d.context || !d.frame || !d.packet) return false;
  d.context->width = width;
  d.context->height = height;
  // One thread, so that each packet can give its frame at once; ICDecompress does not wait for a
  // later one.
  d.context->thread_count = 1;
  d.width = width;
  d.height = height;
  return av().avcodec_open2(d.context, codec, nullptr) >= 0;
}

// Guards the queued answers and the counter of choices shown, apart from the lock of the handle
// table.
std::mutex g_script_lock;
struct Choice {
  // When set, the other two fields mean nothing.
  bool cancel;
  DWORD handler;
  LONG quality;
};
std::deque<Choice> g_choices;
int g_choices_shown = 0;

}  // namespace

// Only creates the table entry. The encoder or decoder is opened by the Begin calls, when the
// frame size is known.
HIC ICOpen(DWORD type, DWORD handler, UINT mode) {
  // The coder library's own remarks would only clutter a host's output; failures come back as results.
  if (!av().loaded) return nullptr;
  // The static's initialiser runs the call once per process. It must come after the test above,
  // since the function pointer may be null when loading failed.
  static const bool quiet = (av().av_log_set_level(AV_LOG_ERROR), true);
  (void)quiet;
  const Codec* codec = find_codec(handler);
  if (type != ICTYPE_VIDEO || !codec) return nullptr;
  // The mode bits are tested separately: a mode with both needs both coders, and ICMODE_QUERY
  // alone needs neither.
  if ((mode & ICMODE_COMPRESS) && !av().avcodec_find_encoder(codec->id)) return nullptr;
  if ((mode & ICMODE_DECOMPRESS) && !av().avcodec_find_decoder(codec->id)) return nullptr;
  auto c = std::make_unique<OvCompressor>();
  c->codec = codec;
  c->mode = mode;
  std::lock_guard<std::mutex> lock(g_table_lock);
  const uintptr_t handle = g_next_handle++;
  g_table[handle] = std::move(c);
  return reinterpret_cast<HIC>(handle);
}

LRESULT ICClose(HIC hic) {
  // Declared outside the locked block, so the coders are freed after the lock is released and
  // other handles need not wait for it.
  std::unique_ptr<OvCompressor> closing;
  {
    std::lock_guard<std::mutex> lock(g_table_lock);
    auto it = g_table.find(reinterpret_cast<uintptr_t>(hic));
    if (it == g_table.end()) return ICERR_BADHANDLE;
    closing = std::move(it->second);
    g_table.erase(it);
  }
  return ICERR_OK;
}

namespace {

void fill_info(const Codec& codec, ICINFO& info) {
  // Starts zeroed, which terminates the copied names and leaves the driver name empty.
  ICINFO out{};
  out.dwSize = sizeof out;
  out.fccType = ICTYPE_VIDEO;
  out.fccHandler = codec.handler;
  out.dwFlags = codec.flags;
  out.dwVersion = 1;
  out.dwVersionICM = 0x0104;
  std::char_traits<char16_t>::copy(out.szName, codec.name, std::char_traits<char16_t>::length(codec.name));
  std::char_traits<char16_t>::copy(out.szDescription, codec.description,
                                   std::char_traits<char16_t>::length(codec.description));
  info = out;
}

}  // namespace

LRESULT ICGetInfo(HIC hic, ICINFO* info, DWORD size) {
  OvCompressor* c = lookup(hic);
  if (!c || !info) return 0;
  ICINFO full;
  fill_info(*c->codec, full);
  // A shorter record receives only the start: with size 24 it gets the six leading DWORDs and no
  // names. dwSize still tells the full size.
  const DWORD n = size < sizeof full ? size : DWORD(sizeof full);
  std::memcpy(info, &full, n);
  return LRESULT(n);
}

BOOL ICInfo(DWORD type, DWORD handler, ICINFO* info) {
  if (!info || (type != ICTYPE_VIDEO && type != 0)) return FALSE;
  // A small number is a position in the table, anything else a FOURCC. Counting up from 0 gives
  // both rows; 2 is looked up as a FOURCC, finds nothing and ends the list with FALSE.
  const Codec* codec = handler < sizeof kCodecs / sizeof kCodecs[0] ? &kCodecs[handler] : find_codec(handler);
  if (!codec) return FALSE;
  fill_info(*codec, *info);
  return TRUE;
}

LRESULT ICCompressGetFormatSize(HIC hic, const BITMAPINFOHEADER* input) {
  return ICCompressGetFormat(hic, input, nullptr);
}

LRESULT ICCompressGetFormat(HIC hic, const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output) {
  OvCompressor* c = lookup(hic);
  if (!c) return ICERR_BADHANDLE;
  // Answered before the input is looked at, so the size can be asked for with any input, even
  // null.
  if (!output) return LRESULT(sizeof(BITMAPINFOHEADER));
  if (!takes(*c->codec, input)) return ICERR_BADFORMAT;
  BITMAPINFOHEADER out{};
  out.biSize = sizeof out;
  out.biWidth = input->biWidth;
  out.biHeight = input->biHeight;
  out.biPlanes = 1;
  out.biBitCount = 24;
  out.biCompression = c->codec->handler;
  // An upper bound for allocating the buffer; ICCompress later writes the real size of each frame
  // into the header it is given.
  out.biSizeImage = ICCompressGetSize(hic, input, &out);
  *output = out;
  return ICERR_OK;
}

DWORD ICCompressGetSize(HIC hic, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER*) {
  OvCompressor* c = lookup(hic);
  if (!c || !takes(*c->codec, input)) return 0;
  // A coded frame never needs more than the full frame and its coder's headers.
  return DWORD(dib_bytes(input) + 65536);
}

DWORD ICGetDefaultKeyFrameRate(HIC hic) {
  OvCompressor* c = lookup(hic);
  return c ? c->codec->key_frame_rate : 0;
}

DWORD ICGetDefaultQuality(HIC hic) {
  OvCompressor* c = lookup(hic);
  return c ? c->codec->quality : 0;
}

// Must succeed before ICCompress. The output format has to name this compressor and keep the
// input's size, as the one filled by ICCompressGetFormat does. A second call drops the running
// encoder and starts a new sequence.
LRESULT ICCompressBegin(HIC hic, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) {
  OvCompressor* c = lookup(hic);
  if (!c) return ICERR_BADHANDLE;
  if (!(c->mode & ICMODE_COMPRESS) || !takes(*c->codec, input) || !output || output->biCompression != c->codec->handler ||
      output->biWidth != input->biWidth || output->biHeight != input->biHeight)
    return ICERR_BADFORMAT;
  if (!open_encoder(*c, input->biWidth, input->biHeight)) return ICERR_INTERNAL;
  c->max_size = ICCompressGetSize(hic, input, output);
  return ICERR_OK;
}

DWORD ICCompress(HIC hic, DWORD flags, BITMAPINFOHEADER* output, LPVOID outputBits, BITMAPINFOHEADER* input,
                 LPVOID inputBits, LPDWORD chunkId, LPDWORD frameFlags, LONG frameNumber, DWORD, DWORD quality,
                 BITMAPINFOHEADER*, LPVOID) {
  OvCompressor* c = lookup(hic);
  if (!c) return DWORD(ICERR_BADHANDLE);
  Coder& e = c->encoder;
  // The context is null before ICCompressBegin and after ICCompressEnd, so a frame outside that
  // pair is refused. The frame must have the size the encoder was opened for, because the scaler
  // and the row arithmetic rely on it.
  if (!e.context || !input || !output || !inputBits || !outputBits || input->biWidth != e.width ||
      input->biHeight != e.height || input->biBitCount != 24 || input->biCompression != BI_RGB)
    return DWORD(ICERR_BADFORMAT);
  // The encoder's first frame after opening is a key frame; a key frame asked for later reopens it.
  if ((flags & ICCOMPRESS_KEYFRAME) && c->frames_coded > 0 && !open_encoder(*c, e.width, e.height))
    return DWORD(ICERR_INTERNAL);
  // The encoder may still hold a reference to the buffers of the previous frame; this gives the
  // frame its own again before they are overwritten.
  if (av().av_frame_make_writable(e.frame) < 0) return DWORD(ICERR_MEMORY);
  // Full frames are bottom row first: start at the last row and step back.
  const int row = int(ovvfw::dib_row_bytes(e.width));
  // With 4 x 3 pixels a row has 12 bytes: reading starts at byte 24 and the stride of -12 leads to
  // 12 and then 0, which turns the picture top row first for the encoder.
  const uint8_t* source[1] = {static_cast<const uint8_t*>(inputBits) + int64_t(row) * (e.height - 1)};
  const int stride[1] = {-row};
  av().sws_scale(e.scaler, source, stride, 0, e.height, e.frame->data, e.frame->linesize);
  e.frame->pts = frameNumber;
  // Forces the first frame after opening to be coded on its own and leaves the type of later ones
  // to the encoder.
  e.frame->pict_type = c->frames_coded == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  // ICQUALITY_DEFAULT is -1 and arrives as the largest DWORD. It must be replaced first, or
  // quantiser would clamp it to 10000, the finest quality. The factor converts to the lambda units
  // that FFmpeg expects here.
  e.frame->quality = FF_QP2LAMBDA * quantiser(quality == DWORD(ICQUALITY_DEFAULT) ? c->codec->quality : quality);
  if (av().avcodec_send_frame(e.context, e.frame) < 0) return DWORD(ICERR_INTERNAL);
  // One frame in, one packet out: an encoder that holds the frame back counts as failed.
  if (av().avcodec_receive_packet(e.context, e.packet) < 0) return DWORD(ICERR_INTERNAL);
  ++c->frames_coded;
  // Taken from the packet and not from the request, so a key frame nobody asked for is marked too.
  const bool key = (e.packet->flags & AV_PKT_FLAG_KEY) != 0;
  const DWORD size = DWORD(e.packet->size);
  if (size > c->max_size) {
    av().av_packet_unref(e.packet);
    return DWORD(ICERR_BADSIZE);
  }
  std::memcpy(outputBits, e.packet->data, size);
  av().av_packet_unref(e.packet);
  // Tells the caller how many bytes of outputBits are used. ICDecompress reads the length of its
  // input from the same field.
  output->biSizeImage = size;
  if (frameFlags) *frameFlags = key ? AVIIF_KEYFRAME : 0;
  if (chunkId) *chunkId = mmioFOURCC('d', 'c', 0, 0);
  return DWORD(ICERR_OK);
}

LRESULT ICCompressEnd(HIC hic) {
  OvCompressor* c = lookup(hic);
  if (!c) return ICERR_BADHANDLE;
  // The handle stays valid; ICCompressBegin can open an encoder on it again.
  c->encoder.close();
  return ICERR_OK;
}

LRESULT ICDecompressBegin(HIC hic, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) {
  OvCompressor* c = lookup(hic);
  if (!c) return ICERR_BADHANDLE;
  // The output height must equal the positive input height, so the output is bottom row first as
  // well.
  if (!input || input->biWidth <= 0 || input->biHeight <= 0 || input->biWidth > 16384 || input->biHeight > 16384 ||
      !output || output->biWidth != input->biWidth || output->biHeight != input->biHeight ||
      output->biBitCount != 24 || output->biCompression != BI_RGB)
    return ICERR_BADFORMAT;
  return open_decoder(*c, input->biWidth, input->biHeight) ? ICERR_OK : ICERR_INTERNAL;
}

DWORD ICDecompress(HIC hic, DWORD, BITMAPINFOHEADER* input, LPVOID inputBits, BITMAPINFOHEADER*,
                   LPVOID outputBits) {
  OvCompressor* c = lookup(hic);
  if (!c) return DWORD(ICERR_BADHANDLE);
  Coder& d = c->decoder;
  if (!d.context || !input || !inputBits || !outputBits) return DWORD(ICERR_BADFORMAT);
  // The decoder reads a little past a packet's end: the packet gets its own padded copy.
  if (av().av_new_packet(d.packet, int(input->biSizeImage)) < 0) return DWORD(ICERR_MEMORY);
  // The length comes from the header, so biSizeImage must hold the size of this compressed frame
  // and inputBits at least that many bytes.
  std::memcpy(d.packet->data, inputBits, input->biSizeImage);
  const int sent = av().avcodec_send_packet(d.context, d.packet);
  // Released before the result is tested, so it happens on success and failure alike; the decoder
  // keeps its own reference to what it needs.
  av().av_packet_unref(d.packet);
  if (sent < 0 || av().avcodec_receive_frame(d.context, d.frame) < 0) return DWORD(ICERR_ERROR);
  // The size is coded in the data too. A frame that differs from the one agreed in
  // ICDecompressBegin would not fit the output rows.
  if (d.frame->width != d.width || d.frame->height != d.height) return DWORD(ICERR_BADFORMAT);
  // Returns the same scaler while the format stays as it was, and otherwise frees it and makes a
  // new one, so the result must replace the stored pointer.
  d.scaler = av().sws_getCachedContext(d.scaler, d.width, d.height, AVPixelFormat(d.frame->format), d.width, d.height,
                                  AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!d.scaler) return DWORD(ICERR_INTERNAL);
  const int row = int(ovvfw::dib_row_bytes(d.width));
  // Writes the last row of the buffer first and steps back, the mirror of what ICCompress does
  // when reading.
  uint8_t* target[1] = {static_cast<uint8_t*>(outputBits) + int64_t(row) * (d.height - 1)};
  const int stride[1] = {-row};
  av().sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.height, target, stride);
  av().av_frame_unref(d.frame);
  return DWORD(ICERR_OK);
}

LRESULT ICDecompressEnd(HIC hic) {
  OvCompressor* c = lookup(hic);
  if (!c) return ICERR_BADHANDLE;
  c->decoder.close();
  return ICERR_OK;
}

// ---- The compressor choice ---------------------------------------------------------------------------

BOOL ICCompressorChoose(HWND, UINT, LPVOID input, LPVOID, PCOMPVARS vars, LPSTR) {
  if (!vars) return FALSE;
  // Starts as a cancel, which is what remains when no answer is queued.
  Choice choice{true, 0, 0};
  {
    std::lock_guard<std::mutex> lock(g_script_lock);
    ++g_choices_shown;
    if (!g_choices.empty()) {
      choice = g_choices.front();
      g_choices.pop_front();
    }
  }
  // Every FALSE is returned before vars is written, so an earlier choice and its open compressor
  // stay as they were.
  if (choice.cancel) return FALSE;
  HIC hic = nullptr;
  if (choice.handler != comptypeDIB) {
    // The list shows only compressors that take the input format; another answer cannot be chosen.
    const Codec* codec = find_codec(choice.handler);
    if (!codec || (input && !takes(*codec, static_cast<const BITMAPINFOHEADER*>(input)))) return FALSE;
    hic = ICOpen(ICTYPE_VIDEO, codec->handler, ICMODE_COMPRESS);
    if (!hic) return FALSE;
    // Takes over the table's spelling: an answer of 'mjpg' is reported as 'MJPG'.
    choice.handler = codec->handler;
  }
  // The compressor of the earlier choice is closed only now that the new one is open. Without the
  // flag the hic field may hold anything and is not touched.
  if ((vars->dwFlags & ICMF_COMPVARS_VALID) && vars->hic) ICClose(vars->hic);
  vars->dwFlags |= ICMF_COMPVARS_VALID;
  vars->fccType = ICTYPE_VIDEO;
  vars->fccHandler = choice.handler;
  vars->hic = hic;
  vars->lQ = choice.quality;
  // The full-frame choice has no compressor to ask, so its key-frame rate is 0.
  vars->lKey = hic ? LONG(ICGetDefaultKeyFrameRate(hic)) : 0;
  return TRUE;
}

void ICCompressorFree(PCOMPVARS vars) {
  if (!vars || !(vars->dwFlags & ICMF_COMPVARS_VALID)) return;
  if (vars->hic) ICClose(vars->hic);
  // Clearing the handle and the flag makes a second call do nothing.
  vars->hic = nullptr;
  vars->dwFlags &= ~DWORD(ICMF_COMPVARS_VALID);
}

namespace ovw {

// The quality is queued unchecked and reaches lQ as it is.
void script_compressor_choice(DWORD handler, LONG quality) {
  std::lock_guard<std::mutex> lock(g_script_lock);
  g_choices.push_back({false, handler, quality});
}

void script_compressor_cancel() {
  std::lock_guard<std::mutex> lock(g_script_lock);
  g_choices.push_back({true, 0, 0});
}

int compressor_choices_shown() {
  std::lock_guard<std::mutex> lock(g_script_lock);
  return g_choices_shown;
}

}  // namespace ovw
