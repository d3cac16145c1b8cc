// The worker plug-in that renders the product's jobs by driving the CAD program in a process of its
// own through automation: it unpacks the job's package, opens the root drawing read-only, has the
// program load the product, and renders, saves and crops each slice there.
#include "ov4nr_slice.h"

#include <infozip/InfoZip.h>
#include <localserver/local_server.h>
#include <netrender/NRPlugIn.h>
#include <netrender/messages.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/shell.h>
#include <win32/modules.h>
#include <win32/objbase.h>
#include <win32/processthreads.h>
#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// OpenScene unpacks a job, gets the program running and opens the drawing, leaving m_folder, m_app
// and m_doc for the calls that follow. RenderSlice sends a command for some rows and notes them;
// SaveSlice, called after it, has the image written, crops it to those rows and copies it out. A
// detached poller thread meanwhile passes progress from the registry to the host, with its start
// and stop agreed through two flags under m_lock. CloseDown undoes it all and also runs from the
// destructor.
const WCHAR kWorkerKey[] = u"Software\\Halvek\\Slice Runner\\Version 1.0";
const WCHAR kProductKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
const char kPlugInId[] = "7BFF6552-D40F-4690-BA16-E385857573CA";

// Pauses, waits and retries run on the platform's one clock.
void sleep_ms(int ms) { Sleep(DWORD(ms)); }

std::string temp_folder() {
  WCHAR buffer[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buffer);
  std::string folder = utf16_to_ansi(buffer);
  // GetTempPathW ends its answer with a backslash; callers add their own.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

bool exists(const std::string& path) { return GetFileAttributesW(ansi_to_utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string file_title(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
  // Only the last extension goes: "C:\jobs\a.b.zip" gives "a.b".
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string file_name(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class COV4NRPlugIn : public CNRPlugIn {
 public:
  COV4NRPlugIn() { CoInitialize(nullptr); }
  ~COV4NRPlugIn() override { CloseDown(); }

  int GetPlugInName(char* buffer, int size) override {
    if (!buffer || size <= 0) return 0;
    std::strncpy(buffer, "OV4 Slice Runner", size_t(size - 1));
    // strncpy leaves a filled buffer without a terminator, so a name cut to fit needs this one.
    buffer[size - 1] = 0;
    return 1;
  }

  int GetPlugInID(UUID* id) override { return id && NRParseGuid(kPlugInId, *id) ? 1 : 0; }
  int CanShowRendering() override { return 1; }

  int OpenScene(const char* packagePath) override {
    CLSID clsid{};
    // Asked before anything is torn down, so on a machine without the program the former job stays
    // as it was.
    if (CLSIDFromProgID(u"AutoCAD.Application.17", &clsid) != S_OK) return 0;
    StopPoller();
    m_first = m_last = 0;
    // A folder still noted means an earlier job was unpacked. Its files and its program instance
    // go, and a new instance is started below.
    if (!m_folder.empty()) {
      DeleteExtractionFolder();
      CloseAutoCAD();
    }
    bool ok = Unpack(packagePath ? packagePath : "");
    if (ok && !m_app) ok = StartAutoCAD();
    if (ok && OpenDrawing()) {
      LoadRadiosity(packagePath);
    } else {
      Trace("Couldn't open drawing file");
    }
    if (!m_app) {
      Trace("Render - No AutoCAD pointer");
      return 0;
    }
    if (!m_doc) {
      Trace("Render - No Document pointer");
      return 0;
    }
    return 1;
  }

  int RenderSlice(int firstRow, int lastRow) override {
    if (!m_app) return Trace("Render - No AutoCAD pointer"), 0;
    if (!m_doc) return Trace("Render - No Document pointer"), 0;
    m_first = m_last = 0;
    HRESULT hr = m_doc->Activate();
    if (FAILED(hr)) Trace("Render - Couldn't activate - hr = " + std::to_string(long(hr)));
    // The poller runs just around Send, the time in which the render command can make progress.
    StartPoller();
    hr = Send(OV4NRRenderSliceCommand(firstRow, lastRow));
    if (FAILED(hr)) Trace("Render - Couldn't send command - hr = " + std::to_string(long(hr)));
    m_first = firstRow;
    m_last = lastRow;
    StopPoller();
    return SUCCEEDED(hr) ? 1 : 0;
  }

  int SaveSlice(const char* slicePath) override {
    StopPoller();
    if (!m_app) return Trace("SaveStrip - No AutoCAD pointer"), 0;
    if (!m_doc) return Trace("SaveStrip - No Document pointer"), 0;
    const std::string image = temp_folder() + "\\ov4nr_temp.bmp";
    std::string command;
    if (!Command(OV4NRSaveImageCommand(image, command), image)) return 0;
    HRESULT hr = Send(command);
    // An automation server may reject calls while busy. A hundred more tries, 200 ms apart, give
    // it about 20 seconds.
    for (int retry = 0; FAILED(hr) && retry < 100; ++retry) {
      sleep_ms(200);
      hr = Send(command);
    }
    if (FAILED(hr)) return Trace("Couldn't save image"), 0;
    // An accepted command does not prove that an image was written, so the file itself is looked
    // for.
    if (!exists(image)) return Trace("Image " + image + " did not exist"), 0;
    char height[260] = {};
    // The buffer starts zeroed and its last byte is held back, so the value stays terminated at
    // full length.
    if (!GetSceneInfoTagValue("nr_job_heightinpixels", height, sizeof height - 1))
      return Trace("Couldn't get nr_job_heightinpixels value"), 0;
    const int whole = std::atoi(height);
    // atoi also gives 0 for a text without a number, which ends here too.
    if (whole == 0) return Trace("ImageHeight was zero"), 0;
    // The crop changes the file in place, since the same path is copied next. It uses the rows
    // noted by the last RenderSlice.
    if (!OV4NRCropImage(image.c_str(), m_first, m_last, whole)) return Trace("Couldn't crop image"), 0;
    const std::string target = slicePath ? slicePath : "";
    const bool copied = NKTCopyFileShell(ansi_to_utf16(image).c_str(), ansi_to_utf16(target).c_str(), nullptr);
    if (!copied) {
      Trace("Error " + std::to_string(GetLastError()));
      Trace("Source: " + image);
      Trace("Destination: " + target);
    }
    // Removed whether or not the copy succeeded. Each slice uses the same temporary name, and a
    // leftover would pass the existence test for the next one.
    DeleteFileW(ansi_to_utf16(image).c_str());
    return copied ? 1 : 0;
  }

  void ShowRendering(int show) override {
    if (!m_app) return;
    DWORD forced = 0;
    // A registry value, when present, overrides the caller both ways: 0 hides the program even
    // when showing was requested.
    if (CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kWorkerKey, u"ForceShowAutoCAD", forced)) show = forced != 0;
    m_app->put_Visible(show ? VARIANT_TRUE : VARIANT_FALSE);
  }

  int IsRenderingShown() override {
    VARIANT_BOOL visible = VARIANT_FALSE;
    if (m_app) m_app->get_Visible(&visible);
    return m_app ? int(visible) : 0;
  }

  // From the main thread: only the message to the program's window; the automation pointers belong
  // to the render thread.
  void CancelRendering() override {
    // Loaded once, so the handle tested is the handle used even if the render thread clears it in
    // between.
    const HWND window = m_window.load();
    if (!window) return;
    // Registering the same text gives the same message number in both processes. Posting does not
    // wait for the busy program to answer.
    PostMessageW(window, RegisterWindowMessageW(u"Orvista4.Emergency.Cancel.Rendering"), 0, 0);
    StopPoller();
  }

  void CloseDown() override {
    // Each step checks its own state, so a second CloseDown finds nothing left to do.
    if (!m_folder.empty()) DeleteExtractionFolder();
    StopPoller();
    CloseAutoCAD();
  }

 private:
  void Trace(const std::string& line) { OutputToTraceWindow(line.c_str()); }

  // A command text from a job's names: refused with a trace line when it holds a quote.
  bool Command(bool made, const std::string& name) {
    if (!made) Trace("Refused a name with a double quote: " + name);
    return made;
  }

  HRESULT Send(const std::string& command) {
    BSTR text = SysAllocString(ansi_to_utf16(command).c_str());
    // Without a document the result is a failure code, so callers handle it like a rejected
    // command. The string stays the caller's and is freed afterwards.
    const HRESULT hr = m_doc ? m_doc->SendCommand(text) : E_POINTER;
    SysFreeString(text);
    return hr;
  }

  bool Unpack(const std::string& package) {
    const std::string root = temp_folder() + "\\OV4_NR";
    CreateDirectoryW(ansi_to_utf16(root).c_str(), nullptr);
    // The folder takes the package's title: job7.zip is unpacked into OV4_NR\job7.
    const std::string folder = root + "\\" + file_title(package);
    CreateDirectoryW(ansi_to_utf16(folder).c_str(), nullptr);
    CInfoZip zip;
    if (!zip.InitializeUnzip()) return Trace("Couldn't initialize Unzip"), false;
    // The zip modules refuse entries that would land outside the folder.
    if (!zip.ExtractAll(package.c_str(), folder.c_str())) {
      Trace("Couldn't extract files");
      zip.FinalizeUnzip();
      return false;
    }
    if (!zip.FinalizeUnzip()) return Trace("Unzip finalization failed"), false;
    // Set at the very end, so a non-empty m_folder stands for a job that was unpacked completely.
    m_folder = folder;
    return true;
  }

  bool StartAutoCAD() {
    CLSID clsid{};
    bool ok = CLSIDFromProgID(u"AutoCAD.Application.17", &clsid) == S_OK;
    if (!ok) Trace("Couldn't find AutoCAD CLSID");
    IUnknown* unknown = nullptr;
    if (ok && FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
      Trace("Couldn't Start AutoCAD");
      ok = false;
    }
    if (ok) {
      if (FAILED(unknown->QueryInterface(IID_IAcad17Application, reinterpret_cast<void**>(&m_app)))) {
        Trace("Couldn't get AutoCAD application interface");
        m_app = nullptr;
        ok = false;
      } else {
        // Kept for CloseAutoCAD, which ends the process by this id if the program will not quit.
        m_pid = ovls_process_id(m_app);
      }
      // QueryInterface took a reference of its own on success, so this one is given back on both
      // paths.
      unknown->Release();
    }
    if (!ok) return Trace("Couldn't open AutoCAD"), false;
    DWORD forced = 0;
    if (CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kWorkerKey, u"ForceShowAutoCAD", forced)) ShowRendering(int(forced));
    return true;
  }

  bool OpenDrawing() {
    if (!m_app) return Trace("OpenDWGFile::No AutoCAD pointer"), false;
    char root[260] = {};
    if (!GetSceneInfoTagValue("rootdwg", root, sizeof root - 1)) return Trace("The ROOTDWG tag could not be read"), false;
    if (m_folder.empty()) return Trace("Document Path Was Empty"), false;
    // Any folder in the tag is dropped, because the drawing is opened from the unpacked package.
    const std::string path = m_folder + "\\" + file_name(root);
    IAcad17Documents* docs = nullptr;
    if (FAILED(m_app->get_Documents(&docs)) || !docs) return Trace("OpenDWGFile failed"), false;
    BSTR name = SysAllocString(ansi_to_utf16(path).c_str());
    IAcad17Document* doc = nullptr;
    const HRESULT hr = docs->Open(name, VARIANT_TRUE, &doc);
    SysFreeString(name);
    docs->Release();
    if (FAILED(hr) || !doc) return Trace("Failed to open document: " + path), false;
    // The program's main window is two parents up from the document's; its owner is the program's
    // process (from the connection when the server shows no window tree).
    LONG_PTR window = 0;
    doc->get_HWND(&window);
    const HWND main = GetParent(GetParent(reinterpret_cast<HWND>(window)));
    m_window = main;
    DWORD owner = 0;
    if (main) GetWindowThreadProcessId(main, &owner);
    if (owner) m_pid = owner;
    CNKTRegistry registry;
    // Reset before the load command, or a flag left by an earlier start would pass for this one.
    registry.WriteDWORD(HKEY_CURRENT_USER, kProductKey, u"StartupComplete", 0);
    // Send works through m_doc, so it is set before the first command. CloseAutoCAD releases the
    // reference.
    m_doc = doc;
    // The trailing blank acts as Enter on the program's command line; without it the command would
    // wait there unfinished.
    HRESULT sent = Send("_OV4_NRLOAD ");
    for (int i = 1; FAILED(sent) && i < 100; ++i) sent = Send("_OV4_NRLOAD ");
    DWORD started = 0;
    // GetModuleHandleW looks in this process alone. If the module is not loaded here, the flag is
    // read every 100 ms for about 40 seconds.
    if (!GetModuleHandleW(u"ov4_ui17.arx")) {
      for (int waited = 0; waited <= 40000; waited += 100) {
        if (registry.ReadDWORD(HKEY_CURRENT_USER, kProductKey, u"StartupComplete", started) && started) break;
        sleep_ms(100);
      }
    } else {
      started = 1;
    }
    if (started != 1) {
      Trace("OV4 not started");
      Trace("OpenDWGFile failed");
      return false;
    }
    return true;
  }

  void LoadRadiosity(const char* packagePath) {
    const std::string solution = m_folder + "\\" + file_title(packagePath ? packagePath : "") + ".rad";
    std::string command;
    // A package without a .rad file of its own title is no error; the job goes on without it.
    if (!exists(solution) || !m_doc || !Command(OV4NRLoadRadiosityCommand(solution, command), solution)) return;
    Send(command);
  }

  // The path is rebuilt from the last part of m_folder. With an empty m_folder it would name the
  // common OV4_NR folder, so callers test for that first.
  void DeleteExtractionFolder() {
    // The folder with its contents, silently, without confirmation or error windows.
    std::u16string from = ansi_to_utf16(temp_folder() + "\\OV4_NR\\" + file_name(m_folder));
    from.push_back(u'\0');  // the list of names ends with an empty one
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&op);
    m_folder.clear();
  }

  void CloseAutoCAD() {
    // Cleared first, so that CancelRendering stops posting to a window about to disappear.
    m_window = nullptr;
    StopPoller();
    if (m_doc) {
      // VARIANT_FALSE discards changes to the drawing. The document is closed and released before
      // the program is told to quit.
      HRESULT hr = m_doc->Close(VARIANT_FALSE);
      for (int retry = 0; FAILED(hr) && retry < 100; ++retry) {
        Trace("Close Document failed - hr = " + std::to_string(long(hr)));
        sleep_ms(200);
        hr = m_doc->Close(VARIANT_FALSE);
      }
      m_doc->Release();
      m_doc = nullptr;
    }
    if (m_app) {
      HRESULT hr = m_app->Quit();
      for (int retry = 0; FAILED(hr) && retry < 100; ++retry) {
        Trace("Quit failed - hr = " + std::to_string(long(hr)));
        sleep_ms(200);
        hr = m_app->Quit();
      }
      // The last resort, after the first Quit and a hundred retries over about 20 seconds have
      // failed.
      if (FAILED(hr) && m_pid) {
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, m_pid)) {
          TerminateProcess(process, 0);
          CloseHandle(process);
        }
      }
      m_app->Release();
      m_app = nullptr;
      m_pid = 0;
    }
  }

  void StartPoller() {
    StopPoller();
    {
      std::lock_guard<std::mutex> hold(m_lock);
      // Marked as running before the thread exists, so a StopPoller that follows at once waits for
      // it.
      m_stopped = false;
      m_stop = false;
    }
    // Nothing joins this thread, though it uses the object; StopPoller's wait for m_stopped takes
    // the place of a join.
    std::thread([this] { Poll(); }).detach();
  }

  void Poll() {
    DWORD last = DWORD(-1);
    CNKTRegistry registry;
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stop) {
          // This is the answer StopPoller waits for. The request is cleared under the same lock.
          m_stopped = true;
          m_stop = false;
          return;
        }
      }
      DWORD value = 0;
      // Unchanged values are not reported again. A stored 45 is passed on as 0.45.
      if (registry.ReadDWORD(HKEY_CURRENT_USER, kProductKey, u"LastRaytraceProgress", value) && value != last) {
        last = value;
        UpdateProgress("Rendering...", value * 0.01);
      }
      sleep_ms(100);
    }
  }

  // Returns once the poller has confirmed its end, or at once when none runs. The poller thread
  // must not call it, as it would wait for itself.
  void StopPoller() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_stopped) return;
      m_stop = true;
    }
    sleep_ms(1);
    for (;;) {
      {
        // The lock is taken anew for each look; holding it through the wait would keep Poll from
        // ever answering.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopped) return;
      }
      sleep_ms(100);
    }
  }

  std::string m_folder;
  IAcad17Application* m_app = nullptr;
  IAcad17Document* m_doc = nullptr;
  std::atomic<HWND> m_window{nullptr};  // read by CancelRendering on the main thread
  DWORD m_pid = 0;
  // The rows of the last slice sent, needed by SaveSlice for its crop.
  int m_first = 0, m_last = 0;
  std::mutex m_lock;
  // m_stopped starts true because no poller exists yet; otherwise the first StopPoller would wait
  // forever.
  bool m_stop = false, m_stopped = true;
};

COV4NRPlugIn g_plugIn;

}  // namespace
