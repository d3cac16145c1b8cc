// Saving streams into a new AVI file: each stream is copied sample by sample when it already has the
// form its options ask for, else decoded to full frames and, for a compressor, coded again with the
// options' key-frame rate and quality.
#include <cstdarg>
#include <cstring>

#include "vfw_internal.h"

namespace {

// Turns each source stream into one stream of a new file. AVISaveA gathers its variable arguments
// into arrays and hands them to AVISaveVA, which makes one Route per stream. plan() picks copying,
// decoding or coding, opens the codecs and creates the target; frame_at() then moves one sample at
// a time through the buffers plan() and earlier samples left. All streams are planned before the
// first sample is written, because the file reserves its header's room at that moment for the
// streams it then has.
BITMAPINFOHEADER full_frames(LONG width, LONG height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = ovvfw::dib_row_bytes(width) * DWORD(height);
  return h;
}

// One stream's way from its source to the new file.
struct Route {
  // Borrowed from the caller and not released here, so it must outlive the route; target is owned.
  PAVISTREAM source = nullptr;
  PAVISTREAM target = nullptr;
  BITMAPINFOHEADER in{};
  BITMAPINFOHEADER dib{};
  BITMAPINFOHEADER out{};
  bool copy = false;
  HIC decoder = nullptr;
  HIC encoder = nullptr;
  // 0 makes only sample 0 a key frame.
  DWORD key_every = 0;
  DWORD quality = DWORD(ICQUALITY_DEFAULT);
  std::vector<BYTE> sample, frame, coded;

  // Also runs after a plan() that stopped halfway, hence the separate tests of the two codecs.
  ~Route() {
    if (decoder) {
      ICDecompressEnd(decoder);
      ICClose(decoder);
    }
    if (encoder) {
      ICCompressEnd(encoder);
      ICClose(encoder);
    }
    AVIStreamRelease(target);
  }

  HRESULT plan(PAVIFILE file, PAVISTREAM stream, const AVICOMPRESSOPTIONS* options) {
    source = stream;
    AVISTREAMINFOA info{};
    if (AVIStreamInfoA(stream, &info, sizeof info) != AVIERR_OK) return AVIERR_BADPARAM;
    LONG size = 0;
    // A null buffer asks only for the size; the second call fetches the bytes.
    if (AVIStreamReadFormat(stream, 0, nullptr, &size) != AVIERR_OK) return AVIERR_BADFORMAT;
    std::vector<BYTE> format(static_cast<size_t>(size));
    AVIStreamReadFormat(stream, 0, format.data(), &size);
    // The length test must come before the memcpy, which takes a whole header from the format.
    if (info.fccType != streamtypeVIDEO || format.size() < sizeof(BITMAPINFOHEADER)) return AVIERR_UNSUPPORTED;
    std::memcpy(&in, format.data(), sizeof in);
    // A negative height, meaning top row first, is refused too. At the limit a frame takes 16384 *
    // 3 * 16384 = 805306368 bytes, which still fits a LONG.
    if (in.biWidth <= 0 || in.biHeight <= 0 || in.biWidth > 16384 || in.biHeight > 16384) return AVIERR_BADFORMAT;
    dib = full_frames(in.biWidth, in.biHeight);

    const DWORD handler = options ? options->fccHandler : 0;
    const bool to_full = handler == 0 || handler == comptypeDIB;
    const bool compressed = in.biCompression != BI_RGB;
    // Uncompressed to full frames is copied at whatever bit depth it has; compressed is copied
    // only to its own handler, so "mjpg" asked of an "MJPG" source copies.
    copy = to_full ? !compressed : compressed && ovvfw::lower_fourcc(handler) == ovvfw::lower_fourcc(in.biCompression);
    if (!copy && compressed) {
      decoder = ICOpen(ICTYPE_VIDEO, in.biCompression, ICMODE_DECOMPRESS);
      if (!decoder) return AVIERR_NOCOMPRESSOR;
      if (ICDecompressBegin(decoder, &in, &dib) != ICERR_OK) return AVIERR_BADFORMAT;
    }
    // Only uncompressed input bound for an encoder gets here. frame_at() hands it over without
    // conversion, so it must already be 24 bits.
    if (!copy && !compressed && (in.biBitCount != 24 || in.biSize < 40)) return AVIERR_UNSUPPORTED;
    if (!copy && !to_full) {
      encoder = ICOpen(ICTYPE_VIDEO, handler, ICMODE_COMPRESS);
      if (!encoder) return AVIERR_NOCOMPRESSOR;
      if (ICCompressGetFormat(encoder, &dib, &out) != ICERR_OK || ICCompressBegin(encoder, &dib, &out) != ICERR_OK)
        return AVIERR_BADFORMAT;
      // options cannot be null here: without them handler is 0 and no encoder is opened.
      key_every = (options->dwFlags & AVICOMPRESSF_KEYFRAMES) ? options->dwKeyFrameEvery
                                                              : ICGetDefaultKeyFrameRate(encoder);
      quality = options->dwQuality;
      coded.resize(ICCompressGetSize(encoder, &dib, &out));
    }
    frame.resize(dib.biSizeImage);

    AVISTREAMINFOA made = info;
    made.fccHandler = copy ? info.fccHandler : to_full ? comptypeDIB : handler;
    made.dwLength = 0;
    made.dwSuggestedBufferSize = 0;
    if (AVIFileCreateStreamA(file, &target, &made) != AVIERR_OK) return AVIERR_ERROR;
    // A copy keeps the whole format, including whatever follows the header, such as a palette.
    if (copy) return AVIStreamSetFormat(target, 0, format.data(), LONG(format.size()));
    BITMAPINFOHEADER& written = encoder ? out : dib;
    return AVIStreamSetFormat(target, 0, &written, sizeof written);
  }

  // Call with n = 0, 1, 2 and so on: the target takes samples only in order.
  HRESULT frame_at(LONG n) {
    LONG bytes = 0;
    HRESULT hr = AVIStreamRead(source, n, 1, nullptr, 0, &bytes, nullptr);
    if (hr != AVIERR_OK) return hr;
    sample.resize(size_t(bytes));
    if ((hr = AVIStreamRead(source, n, 1, sample.data(), bytes, nullptr, nullptr)) != AVIERR_OK) return hr;
    if (copy)
      return AVIStreamWrite(target, n, 1, sample.data(), bytes,
                            AVIStreamIsKeyFrame(source, n) ? AVIIF_KEYFRAME : 0, nullptr, nullptr);
    if (decoder) {
      // The decoder learns this sample's length from a copy, leaving in as it was given to
      // ICDecompressBegin.
      BITMAPINFOHEADER packet = in;
      packet.biSizeImage = DWORD(bytes);
      if (ICDecompress(decoder, 0, &packet, sample.data(), &dib, frame.data()) != DWORD(ICERR_OK))
        return AVIERR_ERROR;
    } else {
      // A full frame cut short keeps what it has; the rest of the frame is black.
      std::memset(frame.data(), 0, frame.size());
      std::memcpy(frame.data(), sample.data(), sample.size() < frame.size() ? sample.size() : frame.size());
    }
    if (!encoder) return AVIStreamWrite(target, n, 1, frame.data(), LONG(frame.size()), AVIIF_KEYFRAME, nullptr, nullptr);
    DWORD flags = 0, chunk = 0;
    // With key_every 8, samples 0, 8 and 16 are key frames.
    const bool key = key_every == 0 ? n == 0 : n % LONG(key_every) == 0;
    if (ICCompress(encoder, key ? ICCOMPRESS_KEYFRAME : 0, &out, coded.data(), &dib, frame.data(), &chunk, &flags, n,
                   DWORD(coded.size()), quality, &dib, nullptr) != DWORD(ICERR_OK))
      return AVIERR_ERROR;
    // ICCompress leaves the coded length in out.biSizeImage, and flags tells whether it really
    // made a key frame.
    return AVIStreamWrite(target, n, 1, coded.data(), LONG(out.biSizeImage), flags, nullptr, nullptr);
  }
};

}  // namespace

HRESULT AVISaveVA(LPCSTR path, const GUID*, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
                  LPAVICOMPRESSOPTIONS* options) {
  if (!path || count <= 0 || !streams) return AVIERR_BADPARAM;
  PAVIFILE file = nullptr;
  HRESULT hr = AVIFileOpenA(&file, path, OF_CREATE | OF_WRITE, nullptr);
  if (hr != AVIERR_OK) return hr;
  std::vector<std::unique_ptr<Route>> routes;
  LONG total = 0, done = 0;
  for (int i = 0; i < count && hr == AVIERR_OK; ++i) {
    routes.push_back(std::make_unique<Route>());
    // A null options array, like a null entry, asks for full frames.
    hr = routes.back()->plan(file, streams[i], options ? options[i] : nullptr);
    total += AVIStreamLength(streams[i]);
  }
  for (auto& route : routes) {
    const LONG length = AVIStreamLength(route->source);
    for (LONG n = 0; hr == AVIERR_OK && n < length; ++n, ++done) {
      hr = route->frame_at(n);
      // Called after the sample is written; nonzero stops the save. Of 20 samples the first
      // reports 5 and the last 100. The 64-bit product keeps long streams from overflowing.
      if (hr == AVIERR_OK && callback && callback(total ? int(int64_t(done + 1) * 100 / total) : 100))
        hr = AVIERR_USERABORT;
    }
  }
  // Ends the codecs and lets go of the target streams before the file is completed.
  routes.clear();
  // The file is completed here rather than on release, so that a failure is reported.
  if (hr == AVIERR_OK && !file->data->finish()) hr = AVIERR_FILEWRITE;
  AVIFileRelease(file);
  return hr;
}

HRESULT AVISaveA(LPCSTR path, const GUID* handler, AVISAVECALLBACK callback, int count, PAVISTREAM stream,
                 LPAVICOMPRESSOPTIONS options, ...) {
  if (count <= 0) return AVIERR_BADPARAM;
  std::vector<PAVISTREAM> streams{stream};
  std::vector<LPAVICOMPRESSOPTIONS> all{options};
  va_list more;
  va_start(more, options);
  // The first pair is named, so count 3 reads two more, each a stream and then its options.
  for (int i = 1; i < count; ++i) {
    streams.push_back(va_arg(more, PAVISTREAM));
    all.push_back(va_arg(more, LPAVICOMPRESSOPTIONS));
  }
  va_end(more);
  return AVISaveVA(path, handler, callback, count, streams.data(), all.data());
}
