// OV4IFConvert: the image-format converter the render view starts to save a rendering.
//   OV4IFConvert <Targa file> <target file>
// Reads the Targa (24 or 32 bits) and writes the target in the format its extension names: jpg and
// jpeg, bmp, tif and tiff, tga through the rendering core's writers, png through libpng, jp2 through
// libopenjp2 (lossless). Alpha goes where the format keeps it (tga, tif, tiff, png, jp2). The
// picture is written beside the target under a name of its own and renamed over the target only
// when it is complete, so a target is never left half written. Exit status: 0 written, 1 wrong
// arguments, 2 unknown extension, 3 the Targa could not be read, 4 the target could not be written.
#include <ov3/bitmap.h>
#include <ov3/image_file.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <openjpeg.h>
#include <png.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

enum Exit { kWritten = 0, kUsage = 1, kUnknownExtension = 2, kUnreadable = 3, kUnwritable = 4 };
enum class Writer { Core, Png, Jp2 };

struct Target {
  Writer writer;
  int key;  // the core's format key
  bool alpha;
};

bool target_of(std::string ext, Target& t) {
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "jpg" || ext == "jpeg") t = {Writer::Core, OV3_FORMAT_JPEG, false};
  else if (ext == "bmp") t = {Writer::Core, OV3_FORMAT_BMP, false};
  else if (ext == "tif") t = {Writer::Core, OV3_FORMAT_TIF, true};
  else if (ext == "tiff") t = {Writer::Core, OV3_FORMAT_TIFF, true};
  else if (ext == "tga") t = {Writer::Core, OV3_FORMAT_TARGA, true};
  else if (ext == "png") t = {Writer::Png, 0, true};
  else if (ext == "jp2") t = {Writer::Jp2, 0, true};
  else return false;
  return true;
}

// The picture's rows for the core's writers: the request comes first, so the writer's record leads
// back to the picture.
struct CoreJob {
  _OV3_IMAGE_FILE file;
  const _OV3_BITMAP* picture;
};

int picture_rows(_OV3_IMAGE_FILE* file, _OV3_ROW_REQUEST* request) {
  const _OV3_BITMAP* p = reinterpret_cast<CoreJob*>(file)->picture;
  if (request->row < 0 || request->row >= p->height) return 0;
  const int in = p->bytes_per_pixel, out = request->layout == OV3_ROW_RGBA ? 4 : 3;
  const BYTE* src = p->pixels + size_t(request->row) * size_t(p->width) * size_t(in);
  for (int x = 0; x < p->width; ++x, src += in) {
    BYTE* dst = request->buffer + size_t(x) * size_t(out);
    dst[0] = src[0];
    dst[1] = in >= 3 ? src[1] : src[0];
    dst[2] = in >= 3 ? src[2] : src[0];
    if (out == 4) dst[3] = in == 4 ? src[3] : 255;
  }
  return 1;
}

bool write_core(const _OV3_BITMAP* p, const Target& t, const std::u16string& path) {
  if (path.size() >= OV3_IMAGE_PATH_CHARS) return false;
  CoreJob job{};
  job.picture = p;
  if (!ov_init_bitmap_format(t.key, &job.file)) return false;
  std::memcpy(job.file.path, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  job.file.width = p->width;
  job.file.height = p->height;
  job.file.channels = t.alpha && p->bytes_per_pixel == 4 ? 2 : 1;
  job.file.row_source = picture_rows;
  return job.file.writer && job.file.writer(&job.file) != 0;
}

// One row, top row first, as red, green, blue (and alpha).
void top_row(const _OV3_BITMAP* p, int y, int channels, BYTE* out) {
  _OV3_ROW_REQUEST r{};
  r.layout = channels == 4 ? OV3_ROW_RGBA : OV3_ROW_RGB;
  r.row = p->height - 1 - y;
  r.buffer = out;
  CoreJob job{};
  job.picture = p;
  picture_rows(&job.file, &r);
}

bool write_png(const _OV3_BITMAP* p, const std::string& hostPath) {
  FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const int channels = p->bytes_per_pixel == 4 ? 4 : 3;
  std::string row(size_t(p->width) * size_t(channels), '\0');
  bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  else if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(p->width), png_uint_32(p->height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < p->height; ++y) {
      top_row(p, y, channels, reinterpret_cast<BYTE*>(row.data()));
      png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return std::fclose(f) == 0 && ok;
}

bool write_jp2(const _OV3_BITMAP* p, const std::string& hostPath) {
  const int channels = p->bytes_per_pixel == 4 ? 4 : 3;
  opj_image_cmptparm_t parms[4] = {};
  for (int c = 0; c < channels; ++c) {
    parms[c].dx = parms[c].dy = 1;
    parms[c].w = OPJ_UINT32(p->width);
    parms[c].h = OPJ_UINT32(p->height);
    parms[c].prec = 8;
    parms[c].sgnd = 0;
  }
  opj_image_t* image = opj_image_create(OPJ_UINT32(channels), parms, OPJ_CLRSPC_SRGB);
  if (!image) return false;
  image->x1 = OPJ_UINT32(p->width);
  image->y1 = OPJ_UINT32(p->height);
  if (channels == 4) image->comps[3].alpha = 1;
  std::string row(size_t(p->width) * size_t(channels), '\0');
  for (int y = 0; y < p->height; ++y) {
    top_row(p, y, channels, reinterpret_cast<BYTE*>(row.data()));
    for (int x = 0; x < p->width; ++x)
      for (int c = 0; c < channels; ++c)
        image->comps[c].data[size_t(y) * size_t(p->width) + size_t(x)] = static_cast<unsigned char>(row[size_t(x * channels + c)]);
  }
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.tcp_rates[0] = 0;  // lossless
  params.cp_disto_alloc = 1;
  params.tcp_mct = channels >= 3 ? 1 : 0;
  // A small picture has fewer resolution levels: the smallest side must hold 2^(levels - 1).
  params.numresolution = 1;
  while (params.numresolution < 6 && (std::min(p->width, p->height) >> params.numresolution) > 0) ++params.numresolution;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  if (codec) opj_set_error_handler(codec, [](const char* text, void*) { std::fprintf(stderr, "OV4IFConvert: %s", text); }, nullptr);
  opj_stream_t* stream = nullptr;
  bool ok = codec && opj_setup_encoder(codec, &params, image);
  if (ok) stream = opj_stream_create_default_file_stream(hostPath.c_str(), OPJ_FALSE);
  ok = ok && stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
       opj_end_compress(codec, stream);
  if (stream) opj_stream_destroy(stream);
  if (codec) opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok;
}

// The host folder and the name of a path given in the platform's form.
void split(const std::string& arg, std::string& folder, std::string& name) {
  const std::filesystem::path host(ovw_host_path(utf8_to_utf16(arg)));
  folder = host.parent_path().string();
  name = host.filename().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: OV4IFConvert <Targa file> <target file>\n");
    return kUsage;
  }
  std::string inFolder, inName, outFolder, outName;
  split(argv[1], inFolder, inName);
  split(argv[2], outFolder, outName);
  const size_t dot = outName.rfind('.');
  Target target{};
  if (dot == std::string::npos || !target_of(outName.substr(dot + 1), target)) {
    std::fprintf(stderr, "OV4IFConvert: %s names no format this program writes\n", argv[2]);
    return kUnknownExtension;
  }
  // Each file is reached from its own folder by its name alone, so no length of a folder's path
  // limits the core's reader and writers.
  if (inName.empty() || (!inFolder.empty() && chdir(inFolder.c_str()) != 0)) return kUnreadable;
  _OV3_IMAGE_FILE request{};
  ov_init_bitmap_format(OV3_FORMAT_TARGA, &request);
  const std::u16string inWide = utf8_to_utf16(inName);
  if (inWide.size() >= OV3_IMAGE_PATH_CHARS) return kUnreadable;
  std::memcpy(request.path, inWide.c_str(), (inWide.size() + 1) * sizeof(WCHAR));
  _OV3_BITMAP* picture = request.reader ? request.reader(&request) : nullptr;
  if (!picture || picture->bytes_per_pixel < 3) {
    if (picture) ov_free_bitmap(picture);
    std::fprintf(stderr, "OV4IFConvert: %s is not a 24 or 32-bit Targa file\n", argv[1]);
    return kUnreadable;
  }
  if (outName.empty() || (!outFolder.empty() && chdir(outFolder.c_str()) != 0)) {
    ov_free_bitmap(picture);
    return kUnwritable;
  }
  const std::string partial = "." + outName + ".partial";
  bool ok = false;
  switch (target.writer) {
    case Writer::Core: ok = write_core(picture, target, utf8_to_utf16(partial)); break;
    case Writer::Png: ok = write_png(picture, partial); break;
    case Writer::Jp2: ok = write_jp2(picture, partial); break;
  }
  ov_free_bitmap(picture);
  std::error_code ec;
  if (ok) std::filesystem::rename(partial, outName, ec);
  if (!ok || ec) {
    std::filesystem::remove(partial, ec);
    std::fprintf(stderr, "OV4IFConvert: %s could not be written\n", argv[2]);
    return kUnwritable;
  }
  return kWritten;
}
