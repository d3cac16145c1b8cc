// The plug-in services the dialog bases call.
#include <browser2/ov4_services.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

struct Services {
  std::mutex mu;
  bool logging = false;
  std::vector<std::u16string> trace;
  std::unique_ptr<CNKT_XMLStringTable> localized, english;
  HICON icon = nullptr;
  std::vector<std::u16string> topics;
  std::vector<IOV4EventSink*> sinks;
};
Services& services() {
  static auto* s = new Services;
  return *s;
}

}  // namespace

void COV4::DebugInfo(const WCHAR* function, const char*, const char* file, int line) {
  Services& s = services();
  std::lock_guard<std::mutex> g(s.mu);
  if (!s.logging) return;
  s.trace.push_back(u16format(u"%s %S(%d)", function ? function : u"", file ? file : "", line));
}

void COV4::SetLogging(bool on) {
  std::lock_guard<std::mutex> g(services().mu);
  services().logging = on;
}

std::vector<std::u16string> COV4::TraceLines() {
  std::lock_guard<std::mutex> g(services().mu);
  return services().trace;
}

CNKT_XMLStringTable* COV4::GetOV4StringTable() { return services().localized.get(); }

const CNKTString& COV4::GetOV4String(int id, bool global) {
  Services& s = services();
  static CNKTString none;
  if (!global && s.localized && s.localized->IsDefined(UINT(id))) return s.localized->Lookup(UINT(id));
  if (s.english) return s.english->Lookup(UINT(id));
  return s.localized ? s.localized->Lookup(UINT(id)) : none;
}

void COV4::SetStringTables(const WCHAR* localizedPath, const WCHAR* englishPath) {
  Services& s = services();
  s.localized = localizedPath ? std::make_unique<CNKT_XMLStringTable>(localizedPath, 100000, 0) : nullptr;
  s.english = englishPath ? std::make_unique<CNKT_XMLStringTable>(englishPath, 100000, 0) : nullptr;
}

HICON COV4::GetAppIcon() { return services().icon; }
void COV4::SetAppIcon(HICON icon) { services().icon = icon; }

DWORD GetUserDWORDValue(const WCHAR* name, DWORD defaultValue) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return defaultValue;
  DWORD value = 0, type = 0, size = sizeof value;
  LSTATUS st = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return st == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : defaultValue;
}

void SetUserDWORDValue(const WCHAR* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void ShowHelpTopic(const CString& topic) {
  std::lock_guard<std::mutex> g(services().mu);
  services().topics.push_back(topic.IsEmpty() ? std::u16string(u"idh_welcome") : topic.str());
}

std::vector<std::u16string> OV4ShownHelpTopics() {
  std::lock_guard<std::mutex> g(services().mu);
  return services().topics;
}

void OV4ClearRecords() {
  std::lock_guard<std::mutex> g(services().mu);
  services().topics.clear();
  services().trace.clear();
}

IOV4EventSink::~IOV4EventSink() { ::UnregisterEventSink(this); }

int IOV4EventSink::RegisterEventSink(AcApDocument*) {
  if (IsEventSinkRegistered(this)) return 0;
  ::RegisterEventSink(this);
  return 1;
}
int IOV4EventSink::UnregisterEventSink() {
  ::UnregisterEventSink(this);
  return 1;
}

void RegisterEventSink(IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(services().mu);
  auto& v = services().sinks;
  if (sink && std::find(v.begin(), v.end(), sink) == v.end()) v.push_back(sink);
}

void UnregisterEventSink(IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(services().mu);
  auto& v = services().sinks;
  v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

bool IsEventSinkRegistered(const IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(services().mu);
  auto& v = services().sinks;
  return std::find(v.begin(), v.end(), sink) != v.end();
}
