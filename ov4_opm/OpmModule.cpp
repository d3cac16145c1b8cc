// The module's binding to the UI plug-in, the conversions, the dialog callbacks and the trace log.
#include "OpmModule.h"
#include "OpmProperty.h"

#include <acdbads.h>
#include <acdocman.h>
#include <aced.h>

#include <nkt/file_utils.h>

#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/modules.h>
#include <win32/registry.h>
#include <win32/text.h>

#include <climits>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Gives the property rows their link to a separately loaded UI plug-in, turns result buffers into
// variants and back, hands out dialog procedures by number and writes an optional trace file.
// Every call into the plug-in looks up a loaded module, then an export by name, and yields a
// fallback value when either is absent, so nothing here links against the plug-in. Property calls
// also fetch an interface object first. The trace state in g_log is shared: OpmReadLogSwitch has
// to run before tracing does anything, the first traced line opens the file, and OpmCloseLog ends
// it.
constexpr char kOpmSource[] = "ov4_opm\\OpmModule.cpp";
constexpr char kCompileDate[] = "Mar  3 2010";
constexpr WCHAR kSettingsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
constexpr WCHAR kLogSwitch[] = u"EnableOPMLogging";
constexpr DWORD kLogRestartPast = 65535;
// The cast through int32_t keeps the value negative where long is 64 bits wide. Without it
// 0x80004005 would be 2147500037, and the hr >= 0 tests in getDataSource and SetData would take a
// failure for success.
constexpr long kFail = long(int32_t(0x80004005));

// The UI plug-in's module names, searched in this order; the last is this build's plug-in.
const WCHAR* const kUiPlugInNames[] = {u"ov4_browser2.arx", u"ov4_ui16.arx", u"ov4_ui17.arx", u"ov4_ui18.arx"};

void* ui_export(const char* name) {
  HMODULE ui = OpmUiPlugIn();
  return ui ? reinterpret_cast<void*>(GetProcAddress(ui, name)) : nullptr;
}

// The plug-in's property interface, bound by the members' decorated names.
void* api() {
  using Get = void* (*)();
  auto get = reinterpret_cast<Get>(ui_export("GetOV4API"));
  return get ? get() : nullptr;
}
// Calls a member of the plug-in's object as a plain function with the object as first argument,
// which is where the Itanium C++ ABI passes this. Fn must match the decorated name exactly, since
// the compiler cannot check one against the other.
template <class Fn, class... Args>
long call_api(const char* decorated, Args... args) {
  void* object = api();
  auto fn = object ? reinterpret_cast<Fn>(ui_export(decorated)) : nullptr;
  return fn ? fn(object, args...) : kFail;
}

}  // namespace

// ---- The UI plug-in ---------------------------------------------------------------------------

HMODULE OpmUiPlugIn() {
  // GetModuleHandleW finds only modules already loaded and adds no reference, so callers must not
  // free the handle. The lookup is repeated on each call, so the plug-in may be loaded later than
  // this module.
  for (const WCHAR* name : kUiPlugInNames)
    if (HMODULE m = GetModuleHandleW(name)) return m;
  return nullptr;
}

std::u16string OpmUiText(int id) {
  using Text = const WCHAR* (*)(int);
  auto text = reinterpret_cast<Text>(ui_export("ExtGetOV4WideString"));
  // A null text for an id gives the same placeholder as a missing export.
  const WCHAR* s = text ? text(id) : nullptr;
  return text && s ? std::u16string(s) : std::u16string(u"???");
}

AcApDocument* OpmRenderingDocument() {
  using Doc = AcApDocument* (*)();
  auto doc = reinterpret_cast<Doc>(ui_export("ExtGetCurrentlyRenderingDocument"));
  return doc ? doc() : nullptr;
}

bool OpmCurrentDocumentRendering() {
  AcApDocument* rendering = OpmRenderingDocument();
  // The null test comes first because curDocument can be null when no drawing is open, and two
  // nulls would otherwise count as a match.
  return rendering && rendering == acDocManagerPtr()->curDocument();
}

long OpmGetDocumentProperty(int id, int& out) {
  // Args are deduced by value, so out is wrapped in std::ref; passed plainly, the plug-in would
  // write to call_api's own copy and the caller's variable would stay unchanged. The ending EiRi
  // spells the parameters int and int&.
  return call_api<long (*)(void*, int, int&)>("_ZN7COV4API19GetDocumentPropertyEiRi", id, std::ref(out));
}
long OpmGetDocumentProperty(int id, double& out) {
  return call_api<long (*)(void*, int, double&)>("_ZN7COV4API19GetDocumentPropertyEiRd", id, std::ref(out));
}
// The caller takes over the returned string: getDataSource either hands it to a result buffer or
// frees it.
long OpmGetDocumentProperty(int id, WCHAR*& out) {
  return call_api<long (*)(void*, int, WCHAR*&)>("_ZN7COV4API19GetDocumentPropertyEiRPDs", id, std::ref(out));
}
long OpmSetDocumentProperty(int id, int value) {
  return call_api<long (*)(void*, int, int)>("_ZN7COV4API19SetDocumentPropertyEii", id, value);
}
long OpmSetDocumentProperty(int id, double value) {
  return call_api<long (*)(void*, int, double)>("_ZN7COV4API19SetDocumentPropertyEid", id, value);
}
long OpmSetDocumentProperty(int id, const WCHAR* value) {
  return call_api<long (*)(void*, int, const WCHAR*)>("_ZN7COV4API19SetDocumentPropertyEiPKDs", id, value);
}
long OpmGetObjectProperty(AcDbObjectId object, int id, int& out) {
  return call_api<long (*)(void*, AcDbObjectId, int, int&)>("_ZN7COV4API17GetObjectPropertyE12AcDbObjectIdiRi", object,
                                                            id, std::ref(out));
}
long OpmGetObjectProperty(AcDbObjectId object, int id, double& out) {
  return call_api<long (*)(void*, AcDbObjectId, int, double&)>("_ZN7COV4API17GetObjectPropertyE12AcDbObjectIdiRd",
                                                               object, id, std::ref(out));
}
long OpmGetObjectProperty(AcDbObjectId object, int id, WCHAR*& out) {
  return call_api<long (*)(void*, AcDbObjectId, int, WCHAR*&)>("_ZN7COV4API17GetObjectPropertyE12AcDbObjectIdiRPDs",
                                                               object, id, std::ref(out));
}
long OpmSetObjectProperty(AcDbObjectId object, int id, int value) {
  return call_api<long (*)(void*, AcDbObjectId, int, int)>("_ZN7COV4API17SetObjectPropertyE12AcDbObjectIdii", object,
                                                           id, value);
}
long OpmSetObjectProperty(AcDbObjectId object, int id, double value) {
  return call_api<long (*)(void*, AcDbObjectId, int, double)>("_ZN7COV4API17SetObjectPropertyE12AcDbObjectIdid", object,
                                                              id, value);
}
long OpmSetObjectProperty(AcDbObjectId object, int id, const WCHAR* value) {
  return call_api<long (*)(void*, AcDbObjectId, int, const WCHAR*)>(
      "_ZN7COV4API17SetObjectPropertyE12AcDbObjectIdiPKDs", object, id, value);
}

// ---- Conversions ------------------------------------------------------------------------------

int DxfToResbuf(int valueType) {
  OPM_TRACE("DxfToResbuf");
  switch (valueType) {
    case 1000: return RTSTR;
    case 1010: case 1020: case 1030: case 1040: return RTREAL;
    case 1070: return RTSHORT;
    default: return 0;
  }
}

HRESULT getVariantFromResbuf(const resbuf* rb, VARIANT* out) {
  OPM_TRACE("getVariantFromResbuf");
  // VariantInit overwrites without freeing, so out must not own a value yet. A null buffer or an
  // unlisted type leaves it VT_EMPTY and still returns S_OK.
  VariantInit(out);
  if (!rb) return S_OK;
  switch (rb->restype) {
    case RTREAL: out->vt = VT_R8, out->dblVal = rb->resval.rreal; break;
    // Short and long buffers both become VT_I4, the type GetCurrentValueType reports for 1070.
    case RTSHORT: out->vt = VT_I4, out->lVal = rb->resval.rint; break;
    case RTLONG: out->vt = VT_I4, out->lVal = LONG(rb->resval.rlong); break;
    case RTSTR: out->vt = VT_BSTR, out->bstrVal = SysAllocString(rb->resval.rstring); break;
    default: break;
  }
  return S_OK;
}

HRESULT getResbufFromVariant(resbuf* rb, const VARIANT* value, int valueType) {
  OPM_TRACE("getResbufFromVariant");
  switch (valueType) {
    case 1000:
      // resval is a union, so its string is freed only when restype says it holds one.
      if (rb->restype == RTSTR) acutDelString(rb->resval.rstring);
      rb->resval.rstring = acutNewString(value->vt == VT_BSTR && value->bstrVal ? value->bstrVal : u"");
      break;
    // The bits are copied without conversion, so the variant has to be VT_R8 already.
    case 1040: std::memcpy(&rb->resval.rreal, &value->dblVal, sizeof(double)); break;
    case 1070: {
      // The palette's integers are 32-bit; one beyond 16 bits is kept whole.
      const LONG whole = value->vt == VT_I2 || value->vt == VT_BOOL ? LONG(value->iVal) : value->lVal;
      // 70000 leaves as RTLONG and returns at once, because the shared ending would set the type
      // to RTSHORT; 300 takes the short path. VT_I2 and VT_BOOL fill only 16 bits of the variant,
      // hence the separate read of iVal, by which VARIANT_TRUE arrives as -1.
      if (whole < SHRT_MIN || whole > SHRT_MAX) {
        rb->restype = RTLONG;
        rb->resval.rlong = whole;
        return S_OK;
      }
      rb->resval.rint = short(whole);
      break;
    }
    default: break;
  }
  rb->restype = short(DxfToResbuf(valueType));
  return S_OK;
}

// ---- Dialog callbacks ---------------------------------------------------------------------------

namespace {

BOOL call_ui(const char* name) {
  using Dialog = int (*)();
  auto fn = reinterpret_cast<Dialog>(ui_export(name));
  return fn ? fn() : FALSE;
}
BOOL DecalsAndWaves() {
  OPM_TRACE("DecalsAndWaves");
  // The dialog's result is dropped here, unlike in the callbacks that pass it on.
  call_ui("OV4DecalsAndWaves");
  return FALSE;
}
BOOL ColorTemperature() {
  OPM_TRACE("ColorTemperature");
  return call_ui("ColorTemperature");
}
BOOL AssignMaterial() {
  OPM_TRACE("AssignMaterial");
  return call_ui("OV4AssignMaterialByObject");
}
BOOL MappingOriginPick() {
  OPM_TRACE("MappingOriginPick");
  return call_ui("OV4MappingDialog");
}
BOOL PlantName() {
  OPM_TRACE("PlantName");
  return call_ui("PlantName");
}
BOOL ObjectPropsCallBack() {
  OPM_TRACE("ObjectPropsCallBack");
  return FALSE;
}
BOOL RpcEdit() {
  OPM_TRACE("RpcEdit");
  return call_ui("RpcEdit");
}
BOOL SelectSkyDomeBitmap() {
  OPM_TRACE("SelectSkyDomeBitmap");
  return call_ui("SelectSkyDomeBitmap");
}
BOOL PanoramaEdit() {
  OPM_TRACE("PanoramaEdit");
  return FALSE;
}

}  // namespace

// A callback's position in the table is its dialog reference, so the order must stay: 0 gives
// DecalsAndWaves, 3 gives MappingOriginPick. A number outside 0 to 8 gives null.
OPMDIALOGPROC OpmDialogCallback(int ref) {
  static const OPMDIALOGPROC kCallbacks[] = {DecalsAndWaves, ColorTemperature,    AssignMaterial,
                                             MappingOriginPick, PlantName,        ObjectPropsCallBack,
                                             RpcEdit,           SelectSkyDomeBitmap, PanoramaEdit};
  return ref >= 0 && ref < 9 ? kCallbacks[ref] : nullptr;
}

namespace {

// ---- Trace log ----------------------------------------------------------------------------------

struct Log {
  bool enabled = false;
  // True only while file holds an open handle; OpmTrace and OpmCloseLog change the two together.
  bool opened = false;
  HANDLE file = nullptr;
} g_log;

}  // namespace

void OpmReadLogSwitch() {
  HKEY key = nullptr;
  DWORD value = 0, type = 0, size = sizeof value;
  bool found = false;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    // A value wider than four bytes fails with ERROR_MORE_DATA and counts as not found; a shorter
    // one leaves the other bytes of value at zero.
    found = RegQueryValueExW(key, kLogSwitch, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            size <= sizeof value;
    RegCloseKey(key);
  }
  g_log.enabled = found && value != 0;
  if (found) return;
  // A switch that was not found is written as 0, so it is there to be turned on. A failure is
  // ignored, as logging is already off.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    const DWORD zero = 0;
    RegSetValueExW(key, kLogSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    RegCloseKey(key);
  }
}

bool OpmLogging() { return g_log.enabled; }

void OpmTrace(const char* function, const char* sourceFile, int line) {
  if (!g_log.enabled) return;
  // The file is created only when there is a line to write, and an earlier log is lost at that
  // point. If the folder or file cannot be had, the line is dropped.
  if (!g_log.opened) {
    WCHAR desktop[MAX_PATH] = {};
    if (!NKTGetSpecialFolderPath(nullptr, desktop, NKT_FOLDER_DESKTOPDIRECTORY, false)) return;
    const std::u16string path = std::u16string(desktop) + u"\\OV4OPM.log";
    DeleteFileW(path.c_str());
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;  // the next line tries again
    g_log.file = file;
    g_log.opened = true;
  }
  const char* slash = sourceFile ? std::strrchr(sourceFile, '\\') : nullptr;
  const char* module = slash ? slash + 1 : (sourceFile ? sourceFile : "");
  char text[1024];
  int n = std::snprintf(text, sizeof text,
                        "Compile Date: %s \t Tick Count: %d \tModule: %s \tFunction: %s \tLine #: %d\r\n", kCompileDate,
                        int(GetTickCount()), module, function, line);
  if (n < 0) return;
  // snprintf returns the length it wanted, so 1500 becomes 1023, the characters text really holds;
  // such a line loses its line break.
  if (size_t(n) >= sizeof text) n = int(sizeof text - 1);
  const std::u16string wide = utf8_to_utf16(std::string(text, size_t(n)));
  // A move by zero just reports the position in bytes. At 65536 or beyond the file is emptied
  // before this line is written, so it can pass the limit by one line at most.
  if (SetFilePointer(g_log.file, 0, nullptr, FILE_CURRENT) > kLogRestartPast) {
    SetFilePointer(g_log.file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(g_log.file);
  }
  DWORD written = 0;
  WriteFile(g_log.file, wide.data(), DWORD(wide.size() * sizeof(char16_t)), &written, nullptr);
}

// Does nothing to the file if none is open. A trace after this call starts a new, empty log.
void OpmCloseLog() {
  if (g_log.opened) CloseHandle(g_log.file);
  g_log.opened = false;
  g_log.file = nullptr;
}

