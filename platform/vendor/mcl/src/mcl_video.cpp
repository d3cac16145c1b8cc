// The video side: a conversion handle, frame lists, and the encoders behind MclConvert.
#include "mcl/mcl_video.h"

#include <ov3/avi.h>
#include <vfw.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "mcl_image.h"

// Turns a series of picture files into one AVI or MPEG-1 video. The caller puts callbacks and
// settings on a handle, then MclConvert asks the source callback for a file per index, reads it,
// fits it to the video's size, shows it to the frame callback and passes it to the encoder chosen
// by the output name's extension. The encoder reads the settings when it opens, at the first
// readable picture, so they have to be set before that. Error codes are kept per thread for
// MclGetError, and the time functions work from the start time and frame count MclConvert keeps on
// the handle.
struct MclHandle {
  MCLVIDEOSOURCEPROC source = nullptr;
  MCLVIDEOFUNCPROC func = nullptr;
  MCLPROGRESSPROC progress = nullptr;
  MCLERRORPROC error = nullptr;
  std::string fileName;
  double frameRate = 25;
  int width = 0, height = 0, bits = 24;
  DWORD codec = 0;
  double quality = 75;
  int keyFrameRate = 0;
  int bitRate = 1700, bitRateMax = 1700, bitRateMin = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  int framesDone = 0;
};

struct MclList {
  std::vector<std::string> names;
};

// Filled in by the source callback through MclSourceSetFile or MclSourceFinished. MclConvert makes
// a new one on its stack for each index, so the callback must not keep the pointer.
struct MclSource {
  std::string file;
  bool finished = false;
};

namespace {

// One per thread: an error has to be asked for on the thread whose call failed.
thread_local int t_error = MCL_OK;

int fail(int code) {
  t_error = code;
  return code;
}

// A failed conversion gives an empty string: the buffer then holds a single NUL, which the resize
// drops along with the normal case's.
std::u16string wide(const std::string& name) {
  const int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  std::u16string w(size_t(n > 0 ? n : 1), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

// The picture as 24-bit rows, bottom row first, each padded to 4 bytes (the AVI writer's input).
std::vector<BYTE> bottom_up_bgr(const MclImage& image) {
  // Rounds up to a multiple of 4: 5 pixels take 15 bytes, and (15 + 3) with the low two bits
  // cleared is 16.
  const size_t row = (size_t(image.width) * 3 + 3) & ~size_t(3);
  std::vector<BYTE> bits(row * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = &image.rgba[size_t(image.height - 1 - y) * size_t(image.width) * 4];
    BYTE* dst = &bits[size_t(y) * row];
    for (int x = 0; x < image.width; ++x) {
      dst[3 * x] = src[4 * x + 2];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x];
    }
  }
  return bits;
}

// One output file being written.
class Encoder {
 public:
  virtual ~Encoder() = default;
  // MclConvert calls open once, then write for each frame with its number in the output, then
  // close. When it stops early it skips close, so the destructor has to release whatever is still
  // held.
  virtual bool open(MclHandle& h) = 0;
  virtual bool write(const MclImage& image, int n) = 0;
  virtual bool close() = 0;
};

class AviEncoder : public Encoder {
 public:
  ~AviEncoder() override {
    // ov_close_avi takes no handle, so this flag is the only record of whether this encoder has a
    // file to close.
    if (open_) ov_close_avi();
  }
  bool open(MclHandle& h) override {
    DWORD handler = h.codec ? h.codec : comptypeDIB;
    // Scales 0 to 100 up to 0 to 10000, so the default 75 becomes 7500.
    quality_ = int(std::lround(std::fmin(std::fmax(h.quality, 0), 100) * 100));
    const SIZE size{h.width, h.height};
    // The temporary wide name lives until the whole call is done, so its pointer holds for that
    // long. The rate is rounded to whole frames per second: 29.97 becomes 30.
    open_ = ov_init_avi(wide(h.fileName).c_str(), size, 0, &format_, nullptr, &handler,
                        int(std::lround(h.frameRate > 0 ? h.frameRate : 25)), &quality_) == 1;
    return open_;
  }
  bool write(const MclImage& image, int n) override {
    std::vector<BYTE> bits = bottom_up_bgr(image);
    // The first frame has no predecessor and passes null. Afterwards previous_ owns the rows of
    // the last frame, which have to stay alive until the next call.
    const bool ok = ov_write_avi_frame(n, &format_, bits.data(), previous_.empty() ? nullptr : previous_.data(),
                                       quality_) == 1;
    previous_ = std::move(bits);
    return ok;
  }
  bool close() override {
    if (!open_) return false;
    // Cleared before closing, so the destructor does not close a second time even if this close
    // fails.
    open_ = false;
    return ov_close_avi() == 1;
  }

 private:
  bool open_ = false;
  int quality_ = 7500;
  BITMAPINFOHEADER format_{};
  std::vector<BYTE> previous_;
};

// MPEG-1 video in an MPEG program stream.
class MpegEncoder : public Encoder {
 public:
  ~MpegEncoder() override { release(); }
  // The order is fixed: the codec is opened before its parameters are copied to the stream, and
  // the stream needs them before the header is written. A false return may leave some parts
  // allocated; the destructor frees those.
  bool open(MclHandle& h) override {
    const std::string path = ovw_host_path(wide(h.fileName).c_str());
    if (avformat_alloc_output_context2(&format_, nullptr, "mpeg", path.c_str()) < 0 || !format_) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec || !(stream_ = avformat_new_stream(format_, nullptr)) || !(context_ = avcodec_alloc_context3(codec)))
      return false;
    // MPEG-1 pictures are coded in macroblock pairs of chroma: the size is taken even.
    context_->width = h.width & ~1;
    // Clearing the low bit turns 641 into 640 and 1 into 0, and the next line refuses 0.
    context_->height = h.height & ~1;
    if (context_->width <= 0 || context_->height <= 0) return false;
    // Finds a fraction with both parts up to 1001000: 29.97 becomes 2997/100. The time base is its
    // inverse, so one tick is one frame.
    const AVRational rate = av_d2q(h.frameRate > 0 ? h.frameRate : 25, 1001000);
    context_->time_base = av_inv_q(rate);
    context_->framerate = rate;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    context_->gop_size = h.keyFrameRate > 0 ? h.keyFrameRate : 12;
    // The handle keeps kilobits per second and the codec wants bits: 1700 becomes 1,700,000.
    context_->bit_rate = int64_t(h.bitRate > 0 ? h.bitRate : 1700) * 1000;
    context_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;  // frame rates outside MPEG-1's table
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context_, codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(stream_->codecpar, context_) < 0) return false;
    // Only a wish: writing the header may set another time base on the stream, which is why send()
    // rescales each packet.
    stream_->time_base = context_->time_base;
    if (avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(format_, nullptr) < 0) return false;
    // Tells close() that a trailer may be written, which is allowed only after a header.
    header_ = true;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return false;
    frame_->format = context_->pix_fmt;
    frame_->width = context_->width;
    frame_->height = context_->height;
    return av_frame_get_buffer(frame_, 0) >= 0;
  }
  bool write(const MclImage& image, int) override {
    // The encoder may still hold the last frame's buffer. This gives the frame a buffer of its own
    // in that case, so the new picture does not overwrite one still in use.
    if (av_frame_make_writable(frame_) < 0) return false;
    // The context is reused while the sizes stay the same. Besides changing the colour format it
    // scales a picture of odd size to the even size set in open().
    scale_ = sws_getCachedContext(scale_, image.width, image.height, AV_PIX_FMT_RGBA, frame_->width, frame_->height,
                                  AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scale_) return false;
    const uint8_t* src[1] = {image.rgba.data()};
    const int stride[1] = {image.width * 4};
    sws_scale(scale_, src, stride, 0, image.height, frame_->data, frame_->linesize);
    frame_->pts = pts_++;
    return send(frame_);
  }
  // Sending null makes the encoder give up the frames it still holds; without it the end of the
  // video would be lost. The trailer comes after them, and everything is released whether or not
  // this worked.
  bool close() override {
    const bool ok = header_ && send(nullptr) && av_write_trailer(format_) == 0;
    release();
    return ok;
  }

 private:
  // A frame may yield no packet or several, so packets are taken until the encoder wants more
  // input (EAGAIN) or has been drained (EOF). Both count as success.
  bool send(AVFrame* frame) {
    if (avcodec_send_frame(context_, frame) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(context_, packet_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      av_packet_rescale_ts(packet_, context_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      // The muxer takes over the packet's data and leaves packet_ blank, ready for the next round.
      if (av_interleaved_write_frame(format_, packet_) < 0) return false;
    }
  }
  // May run twice, from close() and again from the destructor, so each pointer it frees through is
  // left null. The file is closed before format_, which holds it, is freed; stream_ belongs to
  // format_ and goes with it.
  void release() {
    sws_freeContext(scale_);
    scale_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
    if (format_) {
      if (format_->pb) avio_closep(&format_->pb);
      avformat_free_context(format_);
      format_ = nullptr;
    }
  }

  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scale_ = nullptr;
  int64_t pts_ = 0;
  bool header_ = false;
};

// Reports an error to the error callback: true when the conversion is to stop.
bool report(MclHandle& h, int code) {
  fail(code);
  // 2 means stop and is set beforehand, so the conversion ends at the first error when there is no
  // callback or the callback leaves the action alone.
  int action = 2;
  if (h.error) h.error(&h, code, &action);
  return action == 2;
}

}  // namespace

MCL_API MCLHANDLE MclCreate(void) {
  t_error = MCL_OK;
  return new MclHandle;
}
MCL_API void MclFree(MCLHANDLE handle) { delete handle; }
MCL_API int MclGetError(void) { return t_error; }

// Returns from the function it stands in, which therefore needs a parameter called handle and an
// int result.
#define MCL_HANDLE_OR_FAIL \
  if (!handle) return fail(MCL_ERR_ARGUMENT);
MCL_API int MclAssignVideoSource(MCLHANDLE handle, MCLVIDEOSOURCEPROC proc) {
  MCL_HANDLE_OR_FAIL
  handle->source = proc;
  return t_error = MCL_OK;
}
MCL_API int MclAssignVideoFunc(MCLHANDLE handle, MCLVIDEOFUNCPROC proc) {
  MCL_HANDLE_OR_FAIL
  handle->func = proc;
  return t_error = MCL_OK;
}
MCL_API int MclAssignProgress(MCLHANDLE handle, MCLPROGRESSPROC proc) {
  MCL_HANDLE_OR_FAIL
  handle->progress = proc;
  return t_error = MCL_OK;
}
MCL_API int MclAssignError(MCLHANDLE handle, MCLERRORPROC proc) {
  MCL_HANDLE_OR_FAIL
  handle->error = proc;
  return t_error = MCL_OK;
}
MCL_API int MclVideoSetFileName(MCLHANDLE handle, const char* name) {
  MCL_HANDLE_OR_FAIL
  if (!name) return fail(MCL_ERR_ARGUMENT);
  // The string is copied, so the caller may free its own afterwards.
  handle->fileName = name;
  return t_error = MCL_OK;
}
MCL_API int MclVideoSetFrameRate(MCLHANDLE handle, double rate) {
  MCL_HANDLE_OR_FAIL
  if (!(rate > 0 && rate <= 1000)) return fail(MCL_ERR_ARGUMENT);
  handle->frameRate = rate;
  return t_error = MCL_OK;
}
MCL_API double MclVideoGetFrameRate(MCLHANDLE handle) { return handle ? handle->frameRate : 0; }
// With 0 for either side, MclConvert takes both from the first picture it reads.
MCL_API int MclVideoSetFormat(MCLHANDLE handle, int width, int height, int bitsPerPixel) {
  MCL_HANDLE_OR_FAIL
  if (width < 0 || height < 0 || width > 16384 || height > 16384) return fail(MCL_ERR_ARGUMENT);
  handle->width = width;
  handle->height = height;
  handle->bits = bitsPerPixel;
  return t_error = MCL_OK;
}
MCL_API int MclVideoGetFormat(MCLHANDLE handle, int* width, int* height, int* bitsPerPixel) {
  MCL_HANDLE_OR_FAIL
  if (width) *width = handle->width;
  if (height) *height = handle->height;
  if (bitsPerPixel) *bitsPerPixel = handle->bits;
  return t_error = MCL_OK;
}
MCL_API int MclVideoSetCodec(MCLHANDLE handle, DWORD codec) {
  MCL_HANDLE_OR_FAIL
  handle->codec = codec;
  return t_error = MCL_OK;
}
MCL_API DWORD MclVideoGetCodec(MCLHANDLE handle) { return handle ? handle->codec : 0; }
// NaN and infinity fall back to 75; other values are held to 0 to 100, so 140 is kept as 100.
MCL_API int MclVideoSetQuality(MCLHANDLE handle, double quality) {
  MCL_HANDLE_OR_FAIL
  handle->quality = std::isfinite(quality) ? std::fmin(std::fmax(quality, 0), 100) : 75;
  return t_error = MCL_OK;
}
MCL_API double MclVideoGetQuality(MCLHANDLE handle) { return handle ? handle->quality : 0; }
// Zero or less is stored as 0, for which the MPEG encoder uses a key frame every 12 frames.
MCL_API int MclVideoSetKeyFrameRate(MCLHANDLE handle, int rate) {
  MCL_HANDLE_OR_FAIL
  handle->keyFrameRate = rate > 0 ? rate : 0;
  return t_error = MCL_OK;
}
MCL_API int MclVideoGetKeyFrameRate(MCLHANDLE handle) { return handle ? handle->keyFrameRate : 0; }
MCL_API int MclVideoSetBitRate(MCLHANDLE handle, int rate, int largest, int smallest) {
  MCL_HANDLE_OR_FAIL
  handle->bitRate = rate;
  handle->bitRateMax = largest;
  handle->bitRateMin = smallest;
  return t_error = MCL_OK;
}
MCL_API int MclVideoGetBitRate(MCLHANDLE handle, int* rate, int* largest, int* smallest) {
  MCL_HANDLE_OR_FAIL
  if (rate) *rate = handle->bitRate;
  if (largest) *largest = handle->bitRateMax;
  if (smallest) *smallest = handle->bitRateMin;
  return t_error = MCL_OK;
}
MCL_API int MclBitsToBytes(int bits) { return bits / 8; }

// Returns 1 once a choice has been stored. On 0, for a null handle or a dialog that was cancelled
// or failed, the handle keeps its settings.
MCL_API int MclVideoShowCodecDlg(MCLHANDLE handle) {
  if (!handle) return 0;
  BITMAPINFO input{};
  input.bmiHeader.biSize = sizeof input.bmiHeader;
  input.bmiHeader.biWidth = handle->width;
  input.bmiHeader.biHeight = handle->height;
  input.bmiHeader.biPlanes = 1;
  input.bmiHeader.biBitCount = 24;
  input.bmiHeader.biCompression = BI_RGB;
  COMPVARS vars{};
  vars.cbSize = sizeof vars;
  vars.fccHandler = handle->codec;
  vars.lQ = LONG(handle->quality * 100);
  char title[] = "Video Compression";
  // Without a size the header above describes no real frame, so the dialog gets null in its place.
  const bool sized = handle->width > 0 && handle->height > 0;
  if (!ICCompressorChoose(nullptr, 0, sized ? &input : nullptr, nullptr, &vars, title)) return 0;
  handle->codec = vars.fccHandler;
  // Back from 0 to 10000 to 0 to 100. A negative value stands for the codec's default quality and
  // leaves the handle's own in place.
  if (vars.lQ >= 0) handle->quality = double(vars.lQ) / 100;
  ICCompressorFree(&vars);
  return 1;
}

// Returns 0 however the conversion ends, so success has to be read from MclGetError or the
// callbacks. The unique_ptr closes the output on every early return.
MCL_API int MclConvert(MCLHANDLE handle) {
  MCL_HANDLE_OR_FAIL
  MclHandle& h = *handle;
  t_error = MCL_OK;
  h.start = std::chrono::steady_clock::now();
  h.framesDone = 0;
  if (h.progress) h.progress(handle, 1, 0, 0);
  const int kind = MclGetFileFmt(h.fileName.c_str());
  std::unique_ptr<Encoder> encoder;
  if (kind == MCL_FMT_AVI)
    encoder = std::make_unique<AviEncoder>();
  else if (kind == MCL_FMT_MPEG)
    encoder = std::make_unique<MpegEncoder>();
  if (!encoder || !h.source) {
    report(h, MCL_ERR_FORMAT);
    return 0;
  }
  bool opened = false;
  int sample = 0;
  // Two counters run here: index numbers the files asked for, sample the frames written. The limit
  // ends a source that never says it is finished.
  for (int index = 0; index < 1000000; ++index) {
    MclSource source;
    h.source(&source, index);
    // A callback that sets no file ends the series just as MclSourceFinished does.
    if (source.finished || source.file.empty()) break;
    MclImage image;
    int status = MclSimpleReadImage(source.file.c_str(), MCL_FMT_AUTO, &image);
    // Opening waits for the first picture that can be read, because the size may have to come from
    // it.
    if (status == MCL_OK && !opened) {
      // The size taken here stays on the handle, where MclVideoGetFormat shows it and the next
      // conversion uses it.
      if (h.width <= 0 || h.height <= 0) {
        h.width = image.width;
        h.height = image.height;
      }
      opened = encoder->open(h);
      if (!opened) status = MCL_ERR_OPEN;
    }
    if (status == MCL_OK && (image.width != h.width || image.height != h.height))
      status = mcl_resize(image, h.width, h.height);
    if (status == MCL_OK && h.func) h.func(handle, &image, index);
    // The callback works on the picture itself and may have changed its size. The AVI was opened
    // for one fixed size, so a frame of another is not written.
    if (status == MCL_OK && (image.width != h.width || image.height != h.height)) status = MCL_ERR_SIZE;
    if (status == MCL_OK && !encoder->write(image, sample)) status = MCL_ERR_WRITE;
    if (status != MCL_OK) {
      // Before the output is open any failure ends the conversion, whatever the callback answers.
      // Later a bad file can be skipped without a gap: if index 3 fails, index 4 is written as
      // frame 3.
      if (report(h, status) || !opened) return 0;
      continue;
    }
    ++h.framesDone;
    if (h.progress) h.progress(handle, 3, index + 1, sample);
    ++sample;
  }
  if (!opened) {
    report(h, MCL_ERR_EMPTY);
    return 0;
  }
  // The last frames and the trailer are written here, so a conversion can still fail after all its
  // pictures went in.
  if (!encoder->close()) {
    report(h, MCL_ERR_WRITE);
    return 0;
  }
  if (h.progress) h.progress(handle, 0, sample, 0);
  return 0;
}

MCL_API MCLLIST MclListCreate(void) { return new MclList; }
MCL_API int MclListAdd(MCLLIST list, const char* name, int, int, int) {
  if (!list || !name) return fail(MCL_ERR_ARGUMENT);
  list->names.emplace_back(name);
  return t_error = MCL_OK;
}
MCL_API int MclListGetFrameCount(MCLLIST list) { return list ? int(list->names.size()) : 0; }
// The buffer has to hold MAX_PATH bytes. A longer name is cut to MAX_PATH - 1 bytes and still ends
// in a NUL. Returns 0 and leaves the buffer alone when the index is out of range.
MCL_API int MclListGetName(MCLLIST list, int index, char* buffer) {
  if (!list || !buffer || index < 0 || size_t(index) >= list->names.size()) return 0;
  const std::string& name = list->names[size_t(index)];
  const size_t n = std::min(name.size(), size_t(MAX_PATH - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return 1;
}
MCL_API void MclListFree(MCLLIST list) { delete list; }

// Copies the name. Success does not clear the thread's error code, so one reported earlier in the
// conversion stays readable.
MCL_API int MclSourceSetFile(MCLSOURCE source, const char* name) {
  if (!source || !name) return fail(MCL_ERR_ARGUMENT);
  source->file = name;
  return MCL_OK;
}
MCL_API int MclSourceFinished(MCLSOURCE source) {
  if (!source) return fail(MCL_ERR_ARGUMENT);
  source->finished = true;
  return MCL_OK;
}

// Counts from the last MclConvert, or from the handle's creation before the first one. The steady
// clock is not moved by changes to the system time.
MCL_API double MclGetElapsedTime(MCLHANDLE handle) {
  if (!handle) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - handle->start).count();
}
// Assumes the remaining frames take as long as the average so far: 10 of 30 done in 5 seconds
// gives 5 / 10 * 20 = 10 seconds. Before the first frame there is no average, and 0 is returned.
MCL_API double MclGetRemainingTime(MCLHANDLE handle, int frames, int) {
  if (!handle || handle->framesDone <= 0 || frames <= handle->framesDone) return 0;
  return MclGetElapsedTime(handle) / handle->framesDone * (frames - handle->framesDone);
}
MCL_API int MclMakeTimeStr(double seconds, char* buffer) {
  if (!buffer) return fail(MCL_ERR_ARGUMENT);
  // NaN, infinity and negative times count as 0. The cap of 3.6e9 seconds prints as 1000000:00:00,
  // 13 characters and a NUL, so it fits the 16 bytes the caller has to provide.
  const long long s = std::isfinite(seconds) && seconds > 0 ? std::llround(std::fmin(seconds, 3.6e9)) : 0;
  // Hours are not padded and may pass 24: 3725 seconds gives 1:02:05.
  std::snprintf(buffer, 16, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return MCL_OK;
}
