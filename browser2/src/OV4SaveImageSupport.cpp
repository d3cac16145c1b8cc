// What saving a rendered image works with beside the view: the raytrace window's source, the alpha
// of the cropped bitmap, the crop rectangle, the format of an extension and the converter run.
#include <browser2/OV4SaveImage.h>

#include <ov3objects/view.h>
#include <win32/processthreads.h>

#include <cmath>
#include <vector>

namespace {
OV4RaytraceWindowSource g_raytraceWindows = nullptr;
}  // namespace

void OV4SetRaytraceWindowSource(OV4RaytraceWindowSource source) { g_raytraceWindows = source; }

IOV4RaytraceImageWindow* OV4GetRaytraceWindow(AcApDocument* drawing) {
  return g_raytraceWindows && drawing ? g_raytraceWindows(drawing) : nullptr;
}

MyAlphaSource::MyAlphaSource(COv3View* view, const RECT& crop) : m_view(view), m_left(int(crop.left)), m_firstRow(0) {
  int width = 0, height = 0;
  if (m_view) m_view->Resolution(width, height);
  m_firstRow = height - int(crop.bottom);
}

float MyAlphaSource::GetAlpha(int x, int y) {
  float rgb[3], alpha = 0.0f;
  if (!m_view || !m_view->GetImagePixel(x + m_left, y + m_firstRow, rgb, &alpha, nullptr, nullptr, nullptr, nullptr))
    return 0.0f;
  return alpha;
}

RECT OV4RenderWindowCropRectangle(int width, int height, double left, double top, double right, double bottom) {
  // The small offset keeps a fraction stored as 0.37 from landing one pixel short.
  const int l = int(std::trunc((left + 0.0001) * width));
  const int r = int(std::trunc((right + 0.0001) * width));
  const int t = int(std::trunc((top + 0.0001) * height));
  const int b = int(std::trunc((bottom + 0.0001) * height));
  RECT rect;
  rect.left = l - l % 16;
  rect.right = r - r % 4;
  rect.top = height - ((height - t) - (height - t) % 4);
  rect.bottom = height - ((height - b) - (height - b) % 16);
  return rect;
}

OV4ImageFormat OV4ImageFormatOf(const WCHAR* path) {
  // The whole path's last dot: a folder's dot names the extension of a file name without one.
  const std::u16string p = path ? path : u"";
  const size_t dot = p.rfind(u'.');
  const std::u16string extension = dot == std::u16string::npos ? std::u16string() : p.substr(dot + 1);
  if (lstrcmpiW(extension.c_str(), u"epx") == 0) return OV4ImageFormat::EPix;
  if (lstrcmpiW(extension.c_str(), u"ovi") == 0) return OV4ImageFormat::Luminance;
  if (lstrcmpiW(extension.c_str(), u"hdr") == 0) return OV4ImageFormat::Radiance;
  if (lstrcmpiW(extension.c_str(), u"rad") == 0) return OV4ImageFormat::Radiosity;
  return OV4ImageFormat::Bitmap;
}

int OV4RunImageConverter(const WCHAR* root, const WCHAR* targa, const WCHAR* target) {
  if (!root || !targa || !target) return -1;
  std::u16string program = root;
  while (!program.empty() && (program.back() == u'\\' || program.back() == u'/')) program.pop_back();
  program += u"\\OV4IFConvert.exe";  // the program file the name without extension stands for
  // The program is named apart from the line, and each path is one argument whatever it holds:
  // no character of a path is read as quoting and no length cuts it.
  std::u16string line = ovw::command_line_from_arguments({u"OV4IFConvert", targa, target});
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 0;
  const BOOL known = GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return known ? int(status) : -1;
}
