// TIFF through libtiff and JPEG 2000 through libopenjp2, both over memory streams of their own:
// reads never go past the bytes given, writes grow a buffer.
#include "mcl_image.h"

#include "ov_image_limits.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <openjpeg.h>
#include <tiffio.h>

namespace {

// A stream over bytes for both libraries: reading from a fixed block, or writing into a buffer
// that grows as the position passes its end.
struct MemoryStream {
  const uint8_t* data = nullptr;
  // Set for writing, null for reading. The buffer belongs to the caller and must outlive the
  // library's use of the stream.
  std::vector<uint8_t>* out = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;

  uint64_t length() const { return out ? out->size() : size; }
  size_t read(void* buffer, size_t n) {
    const uint64_t left = position < length() ? length() - position : 0;
    const size_t take = size_t(std::min<uint64_t>(n, left));
    if (take) std::memcpy(buffer, (out ? out->data() : data) + position, take);
    position += take;
    return take;
  }
  size_t write(const void* buffer, size_t n) {
    if (!out) return 0;
    // Growing the vector fills any gap left by a seek with zeros: with 4 bytes held and position
    // 10, writing 2 gives 12 bytes, of which 4 to 9 are zero.
    if (position + n > out->size()) out->resize(size_t(position + n));
    std::memcpy(out->data() + position, buffer, n);
    position += n;
    return n;
  }
};

tmsize_t tiff_read(thandle_t h, void* buffer, tmsize_t n) {
  return n < 0 ? -1 : tmsize_t(static_cast<MemoryStream*>(h)->read(buffer, size_t(n)));
}
tmsize_t tiff_write(thandle_t h, void* buffer, tmsize_t n) {
  return n < 0 ? -1 : tmsize_t(static_cast<MemoryStream*>(h)->write(buffer, size_t(n)));
}
toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<MemoryStream*>(h);
  uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->length() : 0;
  // An offset that would overflow is left where it is; the reader then meets the end of the data.
  if (offset > UINT64_MAX - base) return toff_t(-1);
  s->position = base + offset;
  return s->position;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<MemoryStream*>(h)->length(); }
// Answering 0 says the data cannot be mapped, so libtiff goes through tiff_read and tiff_unmap has
// nothing to undo.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

// libtiff reports to process-wide handlers; this library keeps them silent (the status says enough).
void tiff_quiet(const char*, const char*, va_list) {}
// The handlers are global to the process, so other users of libtiff in it fall silent too.
// call_once lets several threads decode or encode at once while the handlers are set a single
// time.
void silence_tiff() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(tiff_quiet);
    TIFFSetWarningHandler(tiff_quiet);
  });
}

void opj_quiet(const char*, void*) {}

OPJ_SIZE_T opj_read(void* buffer, OPJ_SIZE_T n, void* user) {
  const size_t got = static_cast<MemoryStream*>(user)->read(buffer, n);
  // OpenJPEG takes -1, not 0, as the end of the data, so an empty read must be turned into it.
  return got ? got : OPJ_SIZE_T(-1);
}
OPJ_SIZE_T opj_write(void* buffer, OPJ_SIZE_T n, void* user) { return static_cast<MemoryStream*>(user)->write(buffer, n); }
OPJ_OFF_T opj_skip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (n < 0 && uint64_t(-n) > s->position) return -1;
  // A negative n becomes a huge unsigned number whose addition wraps round to a step back:
  // position 10 and n of -4 give 6. The check above keeps the position from falling below 0.
  s->position += uint64_t(n);
  // Input stops at its end, where the next read reports the end of the data; output may move past
  // its end, and the next write fills the gap.
  if (!s->out && s->position > s->size) s->position = s->size;
  return n;
}
OPJ_BOOL opj_seek(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (n < 0 || (!s->out && uint64_t(n) > s->size)) return OPJ_FALSE;
  s->position = uint64_t(n);
  return OPJ_TRUE;
}

// The memory must have its data or out set before this call, since its length is taken here, and
// it must outlive the stream, which keeps only a pointer to it. The null free function leaves the
// memory to the caller. The result is null when no stream can be created.
opj_stream_t* opj_memory_stream(MemoryStream& memory, bool input) {
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
  if (!stream) return nullptr;
  opj_stream_set_user_data(stream, &memory, nullptr);
  opj_stream_set_user_data_length(stream, memory.length());
  opj_stream_set_read_function(stream, opj_read);
  opj_stream_set_write_function(stream, opj_write);
  opj_stream_set_skip_function(stream, opj_skip);
  opj_stream_set_seek_function(stream, opj_seek);
  return stream;
}

}  // namespace

int mcl_decode_tiff(const uint8_t* data, size_t size, MclImage& image) {
  if (!data || size == 0) return MCL_ERR_DATA;
  silence_tiff();
  MemoryStream memory;
  memory.data = data;
  memory.size = size;
  // The m in the mode turns off memory mapping, so the file is read through the stream's own
  // functions.
  TIFF* tif = TIFFClientOpen("memory", "rm", &memory, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                             tiff_map, tiff_unmap);
  if (!tif) return MCL_ERR_DATA;
  uint32_t width = 0, height = 0;
  uint16_t extra = 0;
  uint16_t* extraKinds = nullptr;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  MclImage picture;
  if (!mcl_size_believable(width, height, size) || !mcl_size_picture(picture, width, height)) {
    TIFFClose(tif);
    return MCL_ERR_SIZE;
  }
  // The presence of an extra sample decides, whatever its kind. A fourth sample without this tag
  // is not taken as alpha: both branches below then write 255.
  picture.alpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds) && extra > 0;
  float xRes = 0, yRes = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Only resolutions per inch are taken; others leave the picture's values alone. The upper bound
  // keeps the cast to int in range, and a not-a-number value fails the comparisons. Adding 0.5
  // rounds, so 299.6 becomes 300.
  if (unit == RESUNIT_INCH && TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes) &&
      TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes) && xRes >= 1 && yRes >= 1 && xRes < 1e6 && yRes < 1e6)
    picture.xDpi = int(xRes + 0.5f), picture.yDpi = int(yRes + 0.5f);
  uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  // Where the file omits these tags, libtiff supplies the defaults of one bit and one sample,
  // which send the file to the RGBA branch.
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  bool read = false;
  // The scanline length is checked because the loop indexes row by width times samples: with 7
  // pixels of 3 samples the last copy reads bytes 18 to 20, so 21 are needed.
  if (photometric == PHOTOMETRIC_RGB && bits == 8 && (samples == 3 || samples == 4) &&
      planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif) && TIFFScanlineSize64(tif) >= int64_t(width) * samples) {
    // Plain RGB rows are taken as they stand: the RGBA interface would premultiply a straight alpha.
    std::vector<uint8_t> row(size_t(TIFFScanlineSize64(tif)));
    read = true;
    // Rows are read in rising order, since a compressed strip cannot be entered in the middle. The
    // first failed row ends the loop, and the picture is dropped.
    for (uint32_t y = 0; y < height && read; ++y) {
      read = TIFFReadScanline(tif, row.data(), y, 0) == 1;
      uint8_t* out = picture.rgba.data() + size_t(y) * size_t(width) * 4;
      for (uint32_t x = 0; x < width && read; ++x, out += 4) {
        std::memcpy(out, &row[size_t(x) * samples], 3);
        out[3] = samples == 4 && picture.alpha ? row[size_t(x) * samples + 3] : 255;
      }
    }
  } else {
    // Everything else through the RGBA interface: ABGR words, red in the lowest byte.
    std::vector<uint32_t> raster(size_t(width) * size_t(height));
    read = TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
    for (size_t i = 0; i < raster.size() && read; ++i) {
      const uint32_t p = raster[i];
      uint8_t* out = &picture.rgba[i * 4];
      out[0] = uint8_t(TIFFGetR(p)), out[1] = uint8_t(TIFFGetG(p)), out[2] = uint8_t(TIFFGetB(p));
      out[3] = picture.alpha ? uint8_t(TIFFGetA(p)) : 255;
    }
  }
  TIFFClose(tif);
  if (!read) return MCL_ERR_DATA;
  picture.format = MCL_FMT_TIF;
  image = std::move(picture);
  return MCL_OK;
}

int mcl_encode_tiff(const MclImage& image, std::vector<uint8_t>& out) {
  if (image.empty()) return MCL_ERR_EMPTY;
  silence_tiff();
  MemoryStream memory;
  std::vector<uint8_t> bytes;
  memory.out = &bytes;
  TIFF* tif = TIFFClientOpen("memory", "w", &memory, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                             tiff_map, tiff_unmap);
  if (!tif) return MCL_ERR_WRITE;
  const int channels = image.alpha ? 4 : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(image.xDpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(image.yDpi));
  if (image.alpha) {
    // Marks the fourth sample as straight alpha, not premultiplied; mcl_decode_tiff sees no alpha
    // without this tag.
    uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
  }
  // libtiff derives the strip height from the row length, so the width, samples and bits must be
  // set before this.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<uint8_t> row(size_t(image.width) * size_t(channels));
  bool ok = true;
  for (int y = 0; y < image.height && ok; ++y) {
    const uint8_t* in = image.rgba.data() + size_t(y) * size_t(image.width) * 4;
    for (int x = 0; x < image.width; ++x) std::memcpy(&row[size_t(x) * size_t(channels)], in + size_t(x) * 4, size_t(channels));
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
  }
  ok = TIFFWriteDirectory(tif) && ok;
  // Closing may still write through the stream, so bytes is moved out only afterwards.
  TIFFClose(tif);
  if (!ok) return MCL_ERR_WRITE;
  out = std::move(bytes);
  return MCL_OK;
}

// The status starts as MCL_ERR_DATA, and a step that fails falls through to the clean-up at the
// end instead of returning, so the OpenJPEG objects are destroyed in one place. The image is
// replaced only with MCL_OK.
int mcl_decode_jp2(const uint8_t* data, size_t size, MclImage& image) {
  if (!data || size < 12) return MCL_ERR_DATA;
  // A raw codestream starts with the SOC and SIZ markers; anything else is taken as the JP2 box file.
  const bool raw = data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
  MemoryStream memory;
  memory.data = data;
  memory.size = size;
  opj_stream_t* stream = opj_memory_stream(memory, true);
  opj_codec_t* codec = opj_create_decompress(raw ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_image_t* jp = nullptr;
  int status = MCL_ERR_DATA;
  MclImage picture;
  if (stream && codec) {
    opj_set_error_handler(codec, opj_quiet, nullptr);
    opj_set_warning_handler(codec, opj_quiet, nullptr);
    opj_set_info_handler(codec, opj_quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &jp) && jp) {
      // Taken in 64 bits because the corners are unsigned 32-bit values: an x1 below x0 gives a
      // negative width, not a huge one.
      const int64_t w = int64_t(jp->x1) - int64_t(jp->x0), h = int64_t(jp->y1) - int64_t(jp->y0);
      const OPJ_UINT32 n = jp->numcomps;
      // The header's size is checked before the decoder allocates tiles for it.
      if (!mcl_size_believable(w, h, size) || !mcl_size_picture(picture, w, h)) status = MCL_ERR_SIZE;
      else if (n >= 1 && n <= 4 && opj_decode(codec, stream, jp) && opj_end_decompress(codec, stream)) {
        bool usable = true;
        for (OPJ_UINT32 c = 0; c < n && usable; ++c) {
          const opj_image_comp_t& comp = jp->comps[c];
          // One index serves all components in the loop below, so each must have data, the full
          // picture size and no subsampling.
          usable = comp.data && comp.dx == 1 && comp.dy == 1 && int64_t(comp.w) == w && int64_t(comp.h) == h &&
                   comp.prec >= 1 && comp.prec <= 16;
        }
        if (usable) {
          // One component is grey, two are grey and alpha, three are RGB and four RGBA.
          const bool grey = n <= 2;
          picture.alpha = n == 2 || n == 4;
          for (int64_t i = 0, count = w * h; i < count; ++i) {
            uint8_t* out = &picture.rgba[size_t(i) * 4];
            for (OPJ_UINT32 c = 0; c < n; ++c) {
              const opj_image_comp_t& comp = jp->comps[c];
              int64_t v = comp.data[i];
              // Signed samples are moved up by half their range: at 8 bits, -128 to 127 becomes 0
              // to 255.
              if (comp.sgnd) v += int64_t(1) << (comp.prec - 1);
              const int64_t top = (int64_t(1) << comp.prec) - 1;
              v = std::clamp<int64_t>(v, 0, top);
              // Scales to 8 bits with rounding: at 16 bits top is 65535, and 32768 gives (8355840
              // + 32767) / 65535 = 128; at 1 bit, 1 gives 255.
              const uint8_t byte = uint8_t((v * 255 + top / 2) / top);
              if (grey && c == 0) out[0] = out[1] = out[2] = byte;
              else if (grey) out[3] = byte;
              else out[c] = byte;
            }
          }
          picture.format = MCL_FMT_JP2;
          status = MCL_OK;
        }
      }
    }
  }
  if (jp) opj_image_destroy(jp);
  if (codec) opj_destroy_codec(codec);
  if (stream) opj_stream_destroy(stream);
  if (status == MCL_OK) image = std::move(picture);
  return status;
}

int mcl_encode_jp2(const MclImage& image, std::vector<uint8_t>& out) {
  if (image.empty()) return MCL_ERR_EMPTY;
  const int channels = image.alpha ? 4 : 3;
  opj_image_cmptparm_t parms[4] = {};
  for (int c = 0; c < channels; ++c) {
    parms[c].dx = parms[c].dy = 1;
    parms[c].w = OPJ_UINT32(image.width);
    parms[c].h = OPJ_UINT32(image.height);
    parms[c].prec = 8;
  }
  opj_image_t* jp = opj_image_create(OPJ_UINT32(channels), parms, OPJ_CLRSPC_SRGB);
  if (!jp) return MCL_ERR_WRITE;
  // The picture's area is given apart from the component sizes and must agree with them; the
  // origin stays at 0.
  jp->x1 = OPJ_UINT32(image.width);
  jp->y1 = OPJ_UINT32(image.height);
  // Marks the fourth component as opacity, so that the JP2 file can declare it as such and not as
  // a further colour.
  if (channels == 4) jp->comps[3].alpha = 1;
  for (size_t i = 0, n = size_t(image.width) * size_t(image.height); i < n; ++i)
    for (int c = 0; c < channels; ++c) jp->comps[c].data[i] = image.rgba[i * 4 + size_t(c)];
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;  // lossless
  parameters.cp_disto_alloc = 1;
  // The colour transform works on the first three components, which are there with or without
  // alpha.
  parameters.tcp_mct = 1;
  // A small picture has fewer resolution levels: the smallest side must hold 2^(levels - 1).
  parameters.numresolution = 1;
  // For 7 by 5 the smaller side is 5: 5 >> 1 is 2, 5 >> 2 is 1 and 5 >> 3 is 0, so the count stops
  // at 3. A side of 1 stays at 1 level, and the cap of 6 is reached from 32 pixels on.
  while (parameters.numresolution < 6 && (std::min(image.width, image.height) >> parameters.numresolution) > 0)
    ++parameters.numresolution;
  std::vector<uint8_t> bytes;
  MemoryStream memory;
  memory.out = &bytes;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  opj_stream_t* stream = opj_memory_stream(memory, false);
  bool ok = false;
  if (codec && stream) {
    opj_set_error_handler(codec, opj_quiet, nullptr);
    opj_set_warning_handler(codec, opj_quiet, nullptr);
    opj_set_info_handler(codec, opj_quiet, nullptr);
    ok = opj_setup_encoder(codec, &parameters, jp) && opj_start_compress(codec, jp, stream) &&
         opj_encode(codec, stream) && opj_end_compress(codec, stream);
  }
  // The stream goes while the memory it points to still exists; bytes is handed over only after
  // that.
  if (stream) opj_stream_destroy(stream);
  if (codec) opj_destroy_codec(codec);
  opj_image_destroy(jp);
  if (!ok) return MCL_ERR_WRITE;
  out = std::move(bytes);
  return MCL_OK;
}
