// The help, information and miscellaneous commands: Explorer on the libraries, the options on the
// product's tab, logging, web pages and the update check, the floating panels, the active commands,
// the image cache, help, about box, user guide, toolbars and the network queue manager's report.
#include <browser2/OV4.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4OptionsDLG.h>
#include <browser2/OV4QueueAnnouncement.h>
#include <browser2/OV4SplashDlg.h>
#include <browser2/OV4UpdateCheck.h>
#include <browser2/Mailslots.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acadi.h>
#include <acdocman.h>
#include <aced.h>
#include <nkt/file_collection.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <shellsupport/OV4ShellUtilities.h>
#include <win32/mailslots.h>
#include <win32/shellapi.h>
#include <win32/account.h>
#include <win32/winsock2.h>

#include <cstring>
#include <string>
#include <vector>

// The addresses the web commands hand to the shell; the build may set its own.
#ifndef OV4_WEB_SITE
#define OV4_WEB_SITE u"http://www.halvek.com/orvista"
#endif
#ifndef OV4_NEWSGROUP
#define OV4_NEWSGROUP u"news://news.halvek.com/halvek.orvista"
#endif
#ifndef OV4_OTHER_PRODUCT_SITE
#define OV4_OTHER_PRODUCT_SITE u"http://www.halvek.com/lumidesk"
#endif

namespace {

// Gives an empty string when there is no application object, so the reports below can add to it
// without a test.
CNKTString text(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false) : CNKTString(); }

// The queue manager's own slot, held while it runs on this computer, and the slot it announces
// itself on.
constexpr const WCHAR* kQueueManagerSlot = u"\\\\.\\mailslot\\2E5F46D0-3478-4127-B310-D743D86F1638";
// The name alone, without the slot path that the queue manager's own name carries above.
constexpr const char* kAnnouncementSlot = "139FD3F5-5A46-48b7-BF8A-EE723AC7A0C2";
// Milliseconds, given to the slot when it is opened: the longest the report waits for an
// announcement.
constexpr DWORD kAnnouncementWait = 5000;

// The three library commands differ only in the content type they pass here.
void open_libraries(int contentType) {
  OV4_TRACE();
  COV4ShellUtilities::OpenExplorerWindow(contentType);
}

}  // namespace

void ov4_ov4_MaterialLibraries() { open_libraries(0); }
void ov4_ov4_PlantLibraries() { open_libraries(5); }
void ov4_ov4_LightingLibraries() { open_libraries(1); }

void ov4_ov4_Options() {
  OV4_TRACE();
  const CString key = GetCurrentProfileKey() + u"\\Dialogs\\OptionsDialog";
  CNKTRegistry registry;
  DWORD activeTab = 0;
  // The result is kept because activeTab stays 0 when the value does not exist; writing it back
  // then would create a choice the user never made.
  const bool read = registry.ReadDWORD(HKEY_CURRENT_USER, LPCWSTR(key), u"ActiveTab", activeTab);
  // The hook must be in place before the command opens the dialog. It is bound to this thread
  // only, so windows of other threads do not reach it.
  COV4OptionsDLG::m_hSwitchHook = SetWindowsHookExW(WH_CBT, COV4OptionsDLG::SwitchHookProc, nullptr, GetCurrentThreadId());
  resbuf* command = acutBuildList(RTSTR, u"_.options", 0);
  // Runs the command to its end before it returns, which is why the hook can be removed and the
  // tab written back right after it.
  acedCmd(command);
  acutRelRb(command);
  if (COV4OptionsDLG::m_hSwitchHook) UnhookWindowsHookEx(COV4OptionsDLG::m_hSwitchHook);
  COV4OptionsDLG::m_hSwitchHook = nullptr;
  // Whichever tab the dialog showed, AutoCAD's own choice stays as it was.
  if (read) registry.WriteDWORD(HKEY_CURRENT_USER, LPCWSTR(key), u"ActiveTab", activeTab);
}

void ov4_togglelogging() {
  OV4_TRACE();
  if (g_pOV4) g_pOV4->EnableLogging(!g_pOV4->IsLoggingEnabledW());
}

void ov4_orvistawebsite() {
  OV4_TRACE();
  ShellOpenFile(OV4_WEB_SITE);
}

void ov4_checkforupdates() {
  OV4_TRACE();
  acutPrintf(u"%s\n", text(60).Wide());
  COV4UpdateCheck check;
  CString address;
  // The tests run from left to right: the address is asked for only after a successful check, and
  // a page opens only when the address is not empty. The closing message is printed in every case.
  if (check.Check() && check.GetManualQueryUrl(address) && !address.IsEmpty()) ShellOpenFile(address);
  acutPrintf(u"%s\n", text(62).Wide());
}

void ov4_newsgroup() {
  OV4_TRACE();
  ShellOpenFile(OV4_NEWSGROUP);
}

void ov4_lumidesk() {
  OV4_TRACE();
  ShellOpenFile(OV4_OTHER_PRODUCT_SITE);
}

void ov4_dismissfloatingmanagers() {
  OV4_TRACE();
  if (COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr) dockers->DismissFloatingDockingPanels(FALSE);
}

void ov4_togglefloatingmanagers() {
  OV4_TRACE();
  if (COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr) dockers->ToggleDismissedDockingPanels();
}

void ov4_printactivecommands() {
  OV4_TRACE();
  // The first node lives on the stack; only its string and the nodes chained after it are
  // allocated by the host.
  resbuf names{};
  if (acedGetVar(u"CMDNAMES", &names) != RTNORM) return;
  for (const resbuf* node = &names; node && node->restype == RTSTR; node = node->rbnext)
    acutPrintf(u"Active Command %s\n", node->resval.rstring ? node->resval.rstring : u"");
  // Released in two parts for that reason: the string of the first node by itself, then the rest
  // of the chain. Passing the first node to acutRelRb would free stack memory.
  if (names.restype == RTSTR) acutDelString(names.resval.rstring);
  acutRelRb(names.rbnext);
}

void ov4_emptyimagecache() {
  OV4_TRACE();
  WCHAR common[MAX_PATH] = {};
  if (!NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false)) return;
  const CNKTString folder = CNKTString(common) + u"\\Orvista\\Image Cache";
  if (!NKTDirectoryExists(folder.Wide())) return;
  // The folder's own files only: a subfolder is left, a link is removed and never followed (the
  // delete takes the link itself).
  CNKTFileCollection files(folder.Wide(), u"*.*", FALSE, FALSE);
  files.ResetIterator();
  // The names are gathered before the first delete, so the listing does not run over a folder that
  // is changing. A file that cannot be deleted, such as one in use, is passed over and the others
  // still go.
  std::vector<CNKTString> paths;
  CNKTString path;
  while (files.GetNext(path)) paths.push_back(path);
  for (const CNKTString& file : paths) DeleteFileW(file.Wide());
}

void ov4_helpcommand() {
  OV4_TRACE();
  ShowHelpTopic(u"idh_welcome");
}

void ov4_about() {
  OV4_TRACE();
  // Declared before the dialog, so it is still in force while the dialog is built, shown and
  // destroyed.
  COV4ResourceOverride localized(true);
  COV4SplashDlg about(acedGetAcadFrame());
  about.DoModal();
}

void ov4_userguide() {
  OV4_TRACE();
  CNKTString root;
  if (!CNKTStringRegistry().ReadString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"ROOT", root))
    return;
  CNKTString guide;
  guide.Format(u"%S\\User Guide\\%d\\Orvista Users Guide.pdf", root.Wide(), g_pOV4 ? g_pOV4->LocaleId() : 1033);
  // Where the user's locale has no guide, the one under 1033 is tried; if that is missing too, the
  // command ends without a message.
  if (!NKTIsExistingFile(guide.Wide())) {
    guide.Format(u"%S\\User Guide\\1033\\Orvista Users Guide.pdf", root.Wide());
    if (!NKTIsExistingFile(guide.Wide())) return;
  }
  ShellExecuteW(adsw_acadMainWnd(), u"open", guide.Wide(), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {

// Wraps an index for the Item calls of the automation collections. A VT_I4 owns no memory, so no
// caller has to clear it.
VARIANT index_variant(LONG i) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = i;
  return v;
}

// Makes each toolbar of one menu group visible. The group stays the caller's to release; the
// collection and each toolbar fetched here are released here.
void show_toolbars(IAcadMenuGroup* group) {
  IAcadToolbars* toolbars = nullptr;
  if (FAILED(group->get_Toolbars(&toolbars)) || !toolbars) return;
  // Stays 0 if get_Count fails, so the loop then does nothing.
  LONG count = 0;
  toolbars->get_Count(&count);
  for (LONG i = 0; i < count; ++i) {
    IAcadToolbar* toolbar = nullptr;
    if (SUCCEEDED(toolbars->Item(index_variant(i), &toolbar)) && toolbar) {
      toolbar->put_Visible(VARIANT_TRUE);
      toolbar->Release();
    }
  }
  toolbars->Release();
}

}  // namespace

void ov4_showtoolbars() {
  OV4_TRACE();
  CWinApp* app = acedGetAcadWinApp();
  // GetIDispatch(FALSE) adds no reference, so dispatch is not released below; the interface that
  // QueryInterface returns is.
  IDispatch* dispatch = app ? app->GetIDispatch(FALSE) : nullptr;
  IAcadApplication* acad = nullptr;
  if (!dispatch || FAILED(dispatch->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&acad))) || !acad) return;
  IAcadMenuGroups* groups = nullptr;
  if (SUCCEEDED(acad->get_MenuGroups(&groups)) && groups) {
    LONG count = 0;
    groups->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
      IAcadMenuGroup* group = nullptr;
      if (FAILED(groups->Item(index_variant(i), &group)) || !group) continue;
      BSTR name = nullptr;
      // The comparison ignores case, and the search goes on after a match.
      if (SUCCEEDED(group->get_Name(&name)) && name && lstrcmpiW(name, u"ORVISTA") == 0) show_toolbars(group);
      // Also reached when get_Name failed: SysFreeString accepts a null string.
      SysFreeString(name);
      group->Release();
    }
    groups->Release();
  }
  acad->Release();
}

namespace {

// This computer as the report names it: its name, its first address and the user.
CNKTString this_computer_report() {
  // Each of the three lines is added only when its own query succeeds, so the report may be
  // shorter but is never abandoned.
  CNKTString report;
  // Room for the longest NetBIOS name, 15 characters, and its terminating null.
  WCHAR computer[16] = {};
  DWORD size = 16;
  if (GetComputerNameW(computer, &size)) report += text(50853) + computer + u"\n";
  WSADATA data{};
  if (WSAStartup(0x0202, &data) == 0) {
    if (hostent* host = gethostbyname("")) {
      if (host->h_addr_list && host->h_addr_list[0]) {
        // The address in dotted form.
        const auto* b = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
        CNKTString dotted;
        // The bytes are read as unsigned, so 200 prints as 200 and not as -56.
        dotted.Format(u"%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
        report += text(50855) + dotted + u"\n";
      }
    }
    WSACleanup();
  }
  WCHAR user[260] = {};
  // Set again because GetComputerNameW has written its own length into it.
  size = 260;
  if (GetUserNameW(user, &size)) report += text(50854) + user + u"\n";
  return report;
}

}  // namespace

// Reports on the network queue manager. If its own slot exists on this computer, the local details
// are enough; otherwise the command listens on the announcement slot and reports what the next
// message says. Each way this can fail prints its own text.
void ov4_networkrenderinfo() {
  OV4_TRACE();
  CNKTString report = text(50852) + u"\n";
  WIN32_FIND_DATAW found{};
  // Only the existence of the slot matters: what was found is not read, and the search handle is
  // closed at once.
  HANDLE search = FindFirstFileW(kQueueManagerSlot, &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    report += this_computer_report();
    acutPrintf(u"%s", report.Wide());
    return;
  }
  CMailslotServer slot;
  if (!slot.Open(kAnnouncementSlot, 0, kAnnouncementWait, nullptr)) {
    acutPrintf(u"%s\n", text(50848).Wide());
    return;
  }
  DWORD got = 0;
  slot.Read(nullptr, 0, &got);  // waits for the announcement without taking it
  // A size of 0 means that no announcement came within the wait.
  const DWORD size = slot.GetNextMessageSize();
  if (size == 0) {
    acutPrintf(u"%s\n", text(50849).Wide());
    return;
  }
  // Only the user's own processes speak for the queue manager here.
  const bool ownUser = ovw::mailslot_next_sender_is_own_user(slot.GetHandle());
  // The extra zero byte keeps the text terminated even when the message fills the whole size.
  std::vector<char> message(size_t(size) + 1, 0);
  // The sender was looked up before this read, while the message was still waiting in the slot.
  // The message is taken even when the sender is another user, and both cases end in the same
  // text.
  if (!slot.Read(message.data(), size, &got) || !ownUser) {
    acutPrintf(u"%s\n", text(50850).Wide());
    return;
  }
  std::vector<std::pair<int, CNKTString>> lines;
  if (OV4ReadQueueAnnouncement(message.data(), got, lines) != 0) {
    acutPrintf(u"%s\n", text(50851).Wide());
    return;
  }
  // Each label is the number of a localized string, so the lines come out in the user's language
  // and in the order they were read.
  for (const auto& [label, value] : lines) report += text(label) + value + u"\n";
  slot.Close();
  // The report goes through "%s" because its values come from outside, and a percent sign in them
  // must not be taken as a format.
  acutPrintf(u"%s", report.Wide());
}
