#pragma once
// What the dialog bases use of the rest of the UI plug-in: its application object (string tables,
// icon, trace call), its utilities (user settings, commands to the host, help topics) and the
// event-sink base. The settings are real; the application object, the command and help calls and
// the event-sink registry are small stand-ins until the plug-in's own core takes their place.
#include <afxwin.h>
#include <nkt/string_table.h>
#include <nkt/wide_string.h>

#include <string>
#include <vector>

class COV4 {
 public:
  // The trace call at the head of the plug-in's operations: one line per call while logging is on.
  static void DebugInfo(const WCHAR* function, const char* date, const char* file, int line);
  static void SetLogging(bool on);
  static std::vector<std::u16string> TraceLines();

  // The localized string table (null until one is set) and the English one.
  static CNKT_XMLStringTable* GetOV4StringTable();
  static const CNKTString& GetOV4String(int id, bool global);
  static void SetStringTables(const WCHAR* localizedPath, const WCHAR* englishPath);
  // The application's icon, every dialog's small icon.
  static HICON GetAppIcon();
  static void SetAppIcon(HICON icon);
};

#define OV4_TRACE() COV4::DebugInfo(u"" __FILE__, __DATE__, __FILE__, __LINE__)

// User settings: DWORD values under the current user's settings key.
#define OV4_SETTINGS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings"
DWORD GetUserDWORDValue(const WCHAR* name, DWORD defaultValue);
void SetUserDWORDValue(const WCHAR* name, DWORD value);

// Help topics, recorded in order. Command strings for the host: Utility.h.
BOOL SendCommandToAcad(const WCHAR* command);
void ShowHelpTopic(const CString& topic);  // an empty topic is "idh_welcome"
std::vector<std::u16string> OV4ShownHelpTopics();
void OV4ClearRecords();

// The application's notifications reach registered sinks; a sink leaves the registry when it is
// destroyed, so a destroyed object is never notified.
class AcApDocument;
class IOV4EventSink {
 public:
  IOV4EventSink() = default;
  virtual ~IOV4EventSink();
  IOV4EventSink(const IOV4EventSink&) = delete;
  IOV4EventSink& operator=(const IOV4EventSink&) = delete;
  // Registers the sink for the document's notifications (null: every document's); non-zero when
  // registered, 0 when it was registered already.
  int RegisterEventSink(AcApDocument* document);
  int UnregisterEventSink();
  // The notifications used so far, each empty by default. The lazy timer's tick comes while the
  // host is idle (no command active, timers enabled).
  virtual void OnLazyTimer() {}
  virtual void OnDocumentWillBeDestroyed(AcApDocument*) {}
};
void RegisterEventSink(IOV4EventSink* sink);
void UnregisterEventSink(IOV4EventSink* sink);
bool IsEventSinkRegistered(const IOV4EventSink* sink);
