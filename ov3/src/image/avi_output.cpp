// AVI sequences through Video for Windows: one file open per process, frames appended one by one,
// compressed by the chosen compressor or kept as full frames; and AVI files joined into one.
#include "ov3/avi.h"

#include <vfw.h>

#include <cstring>

#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

namespace {

constexpr int kPathBytes = 256;  // the ANSI form of a path is cut to this
constexpr int kNameChars = 128;  // a compressor's description
constexpr int kTextCaption = 5500, kTextCannot = 5501, kTextChooseAnother = 5502, kTextFullFrames = 5504;

// The open file. One sequence is written at a time, from the host's thread.
struct AviState {
  // Set as the last step of init_avi and cleared by shut_down. While it is false,
  // ov_write_avi_frame and ov_close_avi return 0 without touching the other fields.
  bool open = false;
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  bool uncompressed = false;
  HIC compressor = nullptr;
  BITMAPINFOHEADER input{};   // the frames' format at opening
  BITMAPINFOHEADER output{};  // the stream's format
  // Room for one frame on its way to the stream: the compressor's output, or a copy of the
  // caller's pixels for full frames.
  BYTE* buffer = nullptr;
  DWORD buffer_size = 0;
  // Stays 0 for full frames; at 0 no frame is requested as a key frame.
  int key_interval = 0;
} g_avi;

BITMAPINFOHEADER input_format(SIZE size) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = size.cx;
  h.biHeight = size.cy;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3) &
  // ~3 gives 16.
  const int64_t row = (int64_t(size.cx) * 3 + 3) & ~int64_t(3);
  h.biSizeImage = DWORD(row * size.cy);
  return h;
}

// The path as the ANSI calls take it; empty when it does not fit, which no file opens as.
std::string ansi_path(const WCHAR* path) {
  char buffer[kPathBytes] = {};
  // The length of -1 converts the terminator too, so at most 255 bytes are left for the path
  // itself.
  if (!path || WideCharToMultiByte(CP_ACP, 0, path, -1, buffer, kPathBytes, nullptr, nullptr) <= 0) return {};
  return buffer;
}

// Shows the system's compressor dialog, preset with the given handler and quality. Returns the
// chosen handler, comptypeDIB for full frames, or 0 when the user cancels; quality may be null and
// is updated only when a real compressor was picked.
DWORD choose(HWND owner, SIZE size, int* quality, DWORD handler) {
  BITMAPINFOHEADER input = input_format(size);
  COMPVARS vars{};
  vars.cbSize = sizeof vars;
  // Tells the dialog that the fields set here are valid and should be used as its starting choice.
  vars.dwFlags = ICMF_COMPVARS_VALID;
  vars.fccType = ICTYPE_VIDEO;
  vars.fccHandler = handler;
  vars.lQ = quality ? *quality : ICQUALITY_DEFAULT;
  if (!ICCompressorChoose(owner, 0, &input, nullptr, &vars, nullptr)) return 0;
  const DWORD chosen = vars.fccHandler;
  if (chosen != comptypeDIB && quality) *quality = int(vars.lQ);
  ICCompressorFree(&vars);
  return chosen;
}

// The compressor refused the frames: may the user choose another?
bool ask_for_another(HWND owner) {
  const std::u16string text =
      u16format(u"%s\n%s", ov_get_message(nullptr, kTextCannot), ov_get_message(nullptr, kTextChooseAnother));
  return ov_MessageBox(owner, text.c_str(), ov_get_message(nullptr, kTextCaption), MB_YESNO) == IDYES;
}

// Also used by init_avi to undo a partly finished opening. Compression ends before the compressor
// is closed, the stream goes before its file, and AVIFileExit comes last to balance AVIFileInit.
// The reset at the end keeps a second call from releasing the same handles.
void shut_down(AviState& s) {
  if (s.compressor) {
    ICCompressEnd(s.compressor);
    ICClose(s.compressor);
  }
  ov_free(s.buffer);
  AVIStreamRelease(s.stream);
  AVIFileRelease(s.file);
  AVIFileExit();
  s = AviState{};
}

// Progress callback for AVISaveVA; FALSE lets the saving go on, TRUE would abort it.
BOOL continue_saving(int) { return FALSE; }

}  // namespace

OV3_API DWORD ov_avi_choose_compressor(HWND owner, SIZE size, int* quality, DWORD handler) {
  return choose(owner, size, quality, handler);
}

// Returns 1 when the sequence is open, 0 on failure or when the user gives up, and -1 when
// compression could not begin but the user chose another compressor. With -1 everything has been
// closed again and *handler holds the new choice, so the caller has to call once more.
OV3_API int init_avi(const WCHAR* path, SIZE size, int frame_count, BITMAPINFOHEADER* format, HWND owner,
                     DWORD* handler, int frames_per_second, int* quality) {
  // The side limit keeps the image size within 32 bits: 16384 x 16384 at three bytes makes
  // 805306368.
  if (!format || !handler || !quality || size.cx <= 0 || size.cy <= 0 || size.cx > 16384 || size.cy > 16384) return 0;
  // A second sequence replaces the first: the first is closed rather than left open without owner.
  if (g_avi.open) shut_down(g_avi);
  // The opening is built in a local state and reaches g_avi only on success, so a failed attempt
  // leaves no sequence open.
  AviState s;
  AVIFileInit();
  *format = input_format(size);
  s.input = *format;
  if (AVIFileOpenA(&s.file, ansi_path(path).c_str(), OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) {
    AVIFileExit();
    return 0;
  }

  if (*handler != comptypeDIB) {
    // Asks until some compressor opens. Cancelling ends the whole opening; choosing full frames
    // leaves the loop with a null compressor.
    while (!(s.compressor = ICOpen(ICTYPE_VIDEO, *handler, ICMODE_COMPRESS))) {
      const DWORD chosen = choose(owner, size, quality, *handler);
      if (!chosen) {
        shut_down(s);
        return 0;
      }
      *handler = chosen;
      if (chosen == comptypeDIB) break;
    }
  }
  // A compressor may open and still refuse this frame format. It is then closed before the next
  // choice is opened, and the new one is put to the same test; full frames skip it.
  while (*handler != comptypeDIB && ICCompressGetFormat(s.compressor, &s.input, &s.output) != ICERR_OK) {
    const DWORD chosen = ask_for_another(owner) ? choose(owner, size, quality, *handler) : 0;
    if (!chosen) {
      shut_down(s);
      return 0;
    }
    ICClose(s.compressor);
    s.compressor = nullptr;
    *handler = chosen;
    if (chosen != comptypeDIB) s.compressor = ICOpen(ICTYPE_VIDEO, chosen, ICMODE_COMPRESS);
  }

  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.fccHandler = *handler;
  // Rate divided by scale is the frame rate, so with a scale of 1 each frame lasts one unit and
  // the index n of ov_write_avi_frame is its position in the stream.
  info.dwScale = 1;
  info.dwRate = DWORD(frames_per_second);
  info.dwLength = DWORD(frame_count);
  info.dwQuality = DWORD(*quality);
  info.rcFrame = RECT{0, 0, size.cx, size.cy};
  if (AVIFileCreateStreamA(s.file, &s.stream, &info) != AVIERR_OK) {
    shut_down(s);
    return 0;
  }
  s.uncompressed = *handler == comptypeDIB;
  if (s.uncompressed) {
    s.output = s.input;
    s.output.biCompression = BI_RGB;
    s.buffer_size = s.input.biSizeImage;
  } else {
    // The largest size one compressed frame can take in this format, so the buffer serves for
    // every frame.
    s.buffer_size = ICCompressGetSize(s.compressor, &s.input, &s.output);
    s.key_interval = int(ICGetDefaultKeyFrameRate(s.compressor));
  }
  s.buffer = static_cast<BYTE*>(ov_calloc(s.buffer_size ? s.buffer_size : 1, 1));
  // The stream needs its format before the first frame is written.
  if (!s.buffer || AVIStreamSetFormat(s.stream, 0, &s.output, sizeof s.output) != AVIERR_OK) {
    shut_down(s);
    return 0;
  }
  if (s.uncompressed || ICCompressBegin(s.compressor, &s.input, &s.output) == ICERR_OK) {
    s.open = true;
    // A plain copy that hands the handles and the buffer over to g_avi; the local state has no
    // destructor that would release them.
    g_avi = s;
    return 1;
  }
  const DWORD chosen = ask_for_another(owner) ? choose(owner, size, quality, *handler) : 0;
  shut_down(s);
  if (!chosen) return 0;
  *handler = chosen;
  return -1;
}

// Repeats the opening with each newly chosen compressor until it succeeds or the user gives up.
// The choice and its quality travel between rounds through the handler and quality pointers.
OV3_API int ov_init_avi(const WCHAR* path, SIZE size, int frame_count, BITMAPINFOHEADER* format, HWND owner,
                        DWORD* handler, int frames_per_second, int* quality) {
  int result;
  while ((result = init_avi(path, size, frame_count, format, owner, handler, frames_per_second, quality)) == -1) {
  }
  return result;
}

OV3_API int ov_write_avi_frame(int n, BITMAPINFOHEADER* format, BYTE* bits, BYTE* previous, int quality) {
  AviState& s = g_avi;
  if (!s.open || !format || !bits) return 0;
  // With an interval of 8, frames 0, 8 and 16 are key frames. The test for a positive interval
  // also prevents a division by zero.
  const bool key = s.key_interval > 0 && n % s.key_interval == 0;
  DWORD flags = 0;
  if (s.uncompressed) {
    // The buffer was made for the frames of the opening; a larger frame would run past it.
    if (format->biSizeImage > s.buffer_size) return 0;
    std::memcpy(s.buffer, bits, format->biSizeImage);
  } else {
    DWORD chunk = 0;
    // A key frame stands alone, so it gets no previous frame; other frames are compressed against
    // previous, which must have the same format as the current one.
    if (ICCompress(s.compressor, key ? ICCOMPRESS_KEYFRAME : 0, &s.output, s.buffer, format, bits, &chunk, &flags, n,
                   s.buffer_size, DWORD(quality), key ? nullptr : format, key ? nullptr : previous) != DWORD(ICERR_OK))
      return 0;
  }
  // The compressor leaves the size of the compressed frame in s.output.biSizeImage; for full
  // frames it is still the size set at opening.
  return AVIStreamWrite(s.stream, n, 1, s.buffer, LONG(s.output.biSizeImage), flags, nullptr, nullptr) == AVIERR_OK
             ? 1
             : 0;
}

OV3_API int ov_close_avi(void) {
  if (!g_avi.open) return 0;
  shut_down(g_avi);
  return 1;
}

// Joins the first video stream of each input in the order given; other streams, such as sound, are
// not carried over. An input that cannot be read fails the whole call before the output is
// written.
OV3_API int avi_merge_files(const WCHAR* output, const WCHAR* const* inputs, int count) {
  if (!output || !inputs || count <= 0) return 0;
  AVIFileInit();
  PAVISTREAM joined = nullptr;
  auto fail = [&] {
    AVIStreamRelease(joined);
    AVIFileExit();
    return 0;
  };
  for (int i = 0; i < count; ++i) {
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    if (AVIFileOpenA(&file, ansi_path(inputs[i]).c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK)
      return fail();
    HRESULT hr = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
    if (hr == AVIERR_OK) {
      if (!joined) {
        // The first input becomes an editable stream, so later pastes change the joined sequence
        // and not the input file.
        hr = CreateEditableStream(&joined, stream);
      } else {
        // Pastes at the current end: 100 joined frames and 40 new ones give a position of 100 and
        // a new length of 140.
        LONG at = AVIStreamLength(joined), length = AVIStreamLength(stream);
        hr = EditStreamPaste(joined, &at, &length, stream, 0, length);
      }
    }
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    if (hr != AVIERR_OK) return fail();
  }

  AVICOMPRESSOPTIONS options{};
  options.fccType = streamtypeVIDEO;
  options.fccHandler = mmioFOURCC('i', 'v', '3', '2');
  options.dwKeyFrameEvery = 8;
  options.dwQuality = 10000;
  // Makes dwKeyFrameEvery count; without this flag the interval of 8 would be ignored.
  options.dwFlags = AVICOMPRESSF_KEYFRAMES;
  // Without that compressor the joined file keeps full frames.
  if (HIC probe = ICOpen(ICTYPE_VIDEO, options.fccHandler, ICMODE_COMPRESS)) {
    ICClose(probe);
  } else {
    options.fccHandler = comptypeDIB;
  }
  LPAVICOMPRESSOPTIONS all[1] = {&options};
  const HRESULT saved = AVISaveVA(ansi_path(output).c_str(), nullptr, continue_saving, 1, &joined, all);
  if (saved != AVIERR_OK) return fail();
  AVIStreamRelease(joined);
  AVIFileExit();
  return 1;
}

// The name buffer must hold 128 characters; longer texts are cut. When the compressor cannot be
// opened, 0 is returned and the buffer is left as it was.
OV3_API int ov_get_avi_handler_name(DWORD handler, WCHAR* name) {
  if (!name) return 0;
  if (handler == comptypeDIB) {
    lstrcpynW(name, ov_get_message(nullptr, kTextFullFrames), kNameChars);
    return 1;
  }
  HIC compressor = ICOpen(ICTYPE_VIDEO, handler, ICMODE_QUERY);
  if (!compressor) return 0;
  ICINFO info{};
  ICGetInfo(compressor, &info, sizeof info);
  ICClose(compressor);
  lstrcpynW(name, info.szDescription, kNameChars);
  return 1;
}
