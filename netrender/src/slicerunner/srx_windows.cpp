// The progress window as far as the worker needs it, and the trace log.
#include "srx_app.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <cstring>
#include <memory>

// ---- Progress window --------------------------------------------------------------------------------------

namespace {

// Takes the lines and progress posted to the window before it goes: each owns what it carries.
void take_posted(HWND hwnd) {
  MSG msg;
  while (PeekMessageW(&msg, hwnd, WM_APP + 1, WM_APP + 2, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

CSRX_ProgressDLG::~CSRX_ProgressDLG() {
  if (m_hwnd && IsWindow(m_hwnd)) {
    take_posted(m_hwnd);
    DestroyWindow(m_hwnd);
  }
}

HWND SRXCreateTopLevelWindow(const WCHAR* className, WNDPROC proc, const WCHAR* title, DWORD style, int width,
                             int height, void* param) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassExW(&wc);  // a second registration of the name is refused and the first stands
  return CreateWindowExW(0, className, title, style, 0, 0, width, height, nullptr, nullptr, nullptr, param);
}

bool CSRX_ProgressDLG::Create() {
  m_hwnd = SRXCreateTopLevelWindow(u"SRXProgressWindow", WndProc, CNKTString(m_title.c_str()), WS_OVERLAPPEDWINDOW,
                                   420, 300, this);
  return m_hwnd != nullptr;
}

void CSRX_ProgressDLG::RunModal() {
  MSG msg;
  while (m_hwnd && IsWindow(m_hwnd) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::vector<std::string> CSRX_ProgressDLG::TraceLines() const {
  std::lock_guard<std::mutex> lk(m_mutex);
  return m_lines;
}

std::string CSRX_ProgressDLG::Title() const {
  std::lock_guard<std::mutex> lk(m_mutex);
  return m_title;
}

LRESULT CALLBACK CSRX_ProgressDLG::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<CSRX_ProgressDLG*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_APP + 1: {  // a trace line, posted: the window owns it now
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
      std::lock_guard<std::mutex> lk(self->m_mutex);
      self->m_lines.push_back(std::move(*line));
      return 1;
    }
    case WM_APP + 2: {  // progress, posted: the bar from the fraction, the title from the text
      std::unique_ptr<std::pair<std::string, double>> owned(reinterpret_cast<std::pair<std::string, double>*>(lParam));
      const auto& progress = *owned;
      double f = progress.second;
      f = f < 0 ? 0 : f > 1 ? 1 : f;
      self->m_percent = int(f * 100 + 0.5);
      {
        std::lock_guard<std::mutex> lk(self->m_mutex);
        self->m_title = progress.first;
      }
      SetWindowTextW(hwnd, CNKTString(progress.first.c_str()));
      return 1;
    }
    case SRX_WM_SHOWRENDERINGSTATE:
      self->m_boxVisible = wParam != 0;
      if (wParam) self->m_boxChecked = lParam != 0;  // without the box the state says nothing
      return 0;
    case WM_CLOSE:
      if (CSRXApp* app = SRXApp()) app->SetClosing();
      take_posted(hwnd);
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Trace log ------------------------------------------------------------------------------------------

namespace {
const WCHAR kKey[] = u"Software\\Halvek\\Slice Runner\\Version 1.0";
}

CSRXLog& SRXLog() {
  static CSRXLog* log = new CSRXLog;  // lives to the end: threads may trace while the program ends
  return *log;
}

CSRXLog::CSRXLog() {
  CNKTRegistry registry;
  DWORD value = 0;
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, kKey, u"EnableLogging", value, 0);
  m_enabled = value != 0;
}

CSRXLog::~CSRXLog() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

std::string CSRXLog::Path() const {
  WCHAR desktop[MAX_PATH] = {};
  if (!NKTGetSpecialFolderPath(nullptr, desktop, NKT_FOLDER_DESKTOPDIRECTORY, false)) return {};
  return std::string(CNKTString(desktop).AnsiArray()) + "\\SRX.log";
}

void CSRXLog::Trace(const char* file, const char* function, int line) {
  if (!m_enabled) return;
  std::lock_guard<std::mutex> lk(m_mutex);
  if (m_file == INVALID_HANDLE_VALUE) {
    const std::string path = Path();
    if (path.empty()) return;
    DeleteFileW(CNKTString(path.c_str()));
    m_file = CreateFileW(CNKTString(path.c_str()), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return;  // the next line tries again
  }
  if (SetFilePointer(m_file, 0, nullptr, FILE_CURRENT) > 65535) {
    SetFilePointer(m_file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(m_file);
  }
  const char* module = std::strrchr(file, '/');
  if (const char* back = std::strrchr(file, '\\'); back && (!module || back > module)) module = back;
  module = module ? module + 1 : file;
  char text[1024];
  const int n = std::snprintf(text, sizeof text, "Compile Date: %s \tModule: %s \tFunction: %s \tLine #: %d\r\n",
                              __DATE__, module, function, line);
  DWORD written = 0;
  WriteFile(m_file, text, DWORD(n < 0 ? 0 : n >= int(sizeof text) ? sizeof text - 1 : n), &written, nullptr);
}
