// NodeScope's query: the queue manager, found by its local mailslot or heard through its
// announcement, then the local worker and the workers that announce themselves within five seconds.
#include "nodescope_dlg.h"

#include "nodescope_resource.h"

#include <netrender/host.h>
#include <netrender/messages.h>
#include <win32/text.h>
#include <win32/clock.h>
#include <win32/mailslots.h>

#include <strings.h>

#include <cstdio>
#include <vector>

namespace {

// Fills the log pane by running one query synchronously on the window's thread, started by a
// one-second timer after the dialog opens or by the Refresh button. The query first looks for the
// manager, then for workers, and in both steps tests for a local mailslot before it listens for
// announcements. Names already shown are kept in a list that lives for one query, so a worker that
// announces repeatedly, or is also the local one, appears once. Local values are read once at
// start-up and reused by later queries.
constexpr DWORD kListenMs = 5000;

// Searches for the mailslot by name instead of opening it, so nothing is written to its owner; the
// search handle is closed at once because only existence matters.
bool local_slot_exists(const char* slot) {
  WIN32_FIND_DATAW found;
  const std::u16string path = ansi_to_utf16(NRSlotPath(".", slot));
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// The read timeout set here bounds the wait in QueryMill. A mailslot name can be created only once
// on a machine, so this fails while another program holds the same slot.
HANDLE open_listener(const char* slot) {
  const std::u16string path = ansi_to_utf16(NRSlotPath(".", slot));
  return CreateMailslotW(path.c_str(), 0, kListenMs, nullptr);
}

// The next message whole, in a zeroed buffer one byte longer than the message; false when it cannot be read.
bool read_message(HANDLE slot, DWORD size, std::vector<char>& bytes, DWORD& read) {
  // The extra zero byte keeps the buffer terminated even when the sender left out its NUL, and
  // gives an empty message a valid buffer.
  bytes.assign(size_t(size) + 1, 0);
  read = 0;
  return ReadFile(slot, bytes.data(), size, &read, nullptr) != 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CNodeScopeDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_NODESCOPE_REFRESH, OnRefresh)
END_MESSAGE_MAP()

CNodeScopeDlg::CNodeScopeDlg(CWnd* parent) : CDialog(IDD_NODESCOPE, parent) {}

BOOL CNodeScopeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
    WCHAR about[128] = {};
    // Without the text neither the separator nor the item is added, so the menu never ends in a
    // bare separator.
    if (LoadStringW(nullptr, IDS_NODESCOPE_ABOUT, about, 128) > 0) {
      ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuW(system, MF_STRING, IDM_NODESCOPE_ABOUTBOX, about);
    }
  }
  const HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(IDR_NODESCOPE_MAINFRAME));
  SetIcon(icon, TRUE);
  SetIcon(icon, FALSE);
  m_log.SubclassDlgItem(IDC_NODESCOPE_LOG, this);
  LocalInfo();
  // The delay lets the window appear before the query blocks its thread.
  m_timer = SetTimer(kStartTimer, 1000, nullptr);
  return TRUE;
}

void CNodeScopeDlg::LocalInfo() {
  m_computerName = NRLocalComputerName();
  if (!NRLocalUserName(m_userName)) m_userName.clear();
  m_ip = NRLocalIpText();
}

void CNodeScopeDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // The low four bits of a system command are used by the system itself, so they are masked off
  // before comparing.
  if ((id & 0xFFF0) == IDM_NODESCOPE_ABOUTBOX) {
    CDialog about(IDD_NODESCOPE_ABOUT, this);
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

void CNodeScopeDlg::OnTimer(UINT_PTR id) {
  if (id != kStartTimer) return;
  // Stopped before the query, so that the timer starts it only once per window.
  KillTimer(m_timer);
  m_timer = 0;
  Query();
}

void CNodeScopeDlg::OnRefresh() { Query(); }

void CNodeScopeDlg::Query() {
  m_listed.clear();
  Line("Start to get nodescope");
  QueryMill();
  QueryWorkers();
  Line("End");
}

void CNodeScopeDlg::QueryMill() {
  Line("Looking for The Mill...");
  if (local_slot_exists(kNRMillSlot)) {
    Line("Info about the Mill:");
    Line("Computer name: " + m_computerName);
    Line("IP address: " + m_ip);
    Line("User name: " + m_userName);
    return;
  }
  HANDLE slot = open_listener(kNRServerInfoSlot);
  if (slot == INVALID_HANDLE_VALUE) {
    Line("Failed to open mailslot.");
    return;
  }
  DWORD read = 0;
  ReadFile(slot, nullptr, 0, &read, nullptr);  // waits until a message comes or the time is up
  DWORD next = MAILSLOT_NO_MESSAGE;
  std::vector<char> bytes;
  // The zero-length read above takes no message out of the slot, so the size asked for here
  // decides the outcome, not that read's result. An empty message counts as no manager.
  if (!GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr) || next == MAILSLOT_NO_MESSAGE || next == 0) {
    Line("The Mill is not running on the network.");
  } else if (!read_message(slot, next, bytes, read)) {
    Line("Failed to read mailslot data.");
  } else {
    // The information text is read at its whole length after the queue folder's NUL.
    NRServerInfo info;
    // Parsing gets the count actually read, not the buffer's size, which is one larger. A message
    // with only the queue folder parses but has no information.
    if (!NRParseServerInfo(bytes.data(), read, info) || !info.hasInfo) {
      Line("This version of the Mill doesn't support info generation.");
    } else {
      Line("Info about the Mill:");
      if (info.hasComputerName) Line("Computer name: " + info.computerName);
      if (info.hasIp) Line("IP address: " + info.ip);
      if (info.hasUserName) Line("User name:" + info.userName);
    }
  }
  CloseHandle(slot);
}

bool CNodeScopeDlg::Listed(const std::string& name) const {
  for (const std::string& shown : m_listed)
    if (strcasecmp(shown.c_str(), name.c_str()) == 0) return true;
  return false;
}

void CNodeScopeDlg::QueryWorkers() {
  Line("Looking for slice runner on local computer...");
  int counter = 1;
  if (local_slot_exists(kNRPresenceSlot)) {
    Line("Info about slave number 1:");
    Line("Computer name: " + m_computerName);
    Line("IP address: " + m_ip);
    Line("User name: " + m_userName);
    // Listed first, so that the local worker's own broadcast is skipped below.
    m_listed.push_back(m_computerName);
    counter = 2;
  }
  Line("Looking for slice runners on network...");
  HANDLE slot = open_listener(kNRNodeInfoSlot);
  if (slot == INVALID_HANDLE_VALUE) {
    Line("Failed to open mailslot.");
    return;
  }
  // Sleeps the whole time instead of stopping at the first message, so that several workers can be
  // heard; the loop then only drains what has queued up.
  Sleep(kListenMs);
  for (;;) {
    DWORD next = MAILSLOT_NO_MESSAGE;
    if (!GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr) || next == MAILSLOT_NO_MESSAGE) break;
    std::vector<char> bytes;
    DWORD read = 0;
    if (!read_message(slot, next, bytes, read)) break;
    NRNodeInfo info;
    // A malformed message is skipped and the rest are still read, whereas a failed read ends the
    // loop.
    if (!NRParseNodeInfo(bytes.data(), read, info)) continue;
    // Names are compared without regard to case: after "NODE-A", a message from "node-a" adds
    // nothing and uses up no number.
    if (info.computerName.empty() || Listed(info.computerName)) continue;
    m_listed.push_back(info.computerName);
    char caption[64];
    std::snprintf(caption, sizeof caption, "Info about slave number %d:", counter);
    Line(caption);
    Line("Computer name: " + info.computerName);
    if (info.hasIp) Line("IP address: " + info.ip);
    if (info.hasUserName) Line("User name:" + info.userName);
    ++counter;
  }
  // The counter is still 1 only when neither a local worker nor an announcement was shown; a local
  // worker alone leaves it at 2.
  if (counter == 1) Line("No slice runner info available on network.");
  CloseHandle(slot);
}
