// A queue manager of the tests' own, as another process of the user: it holds the manager's slot
// on its machine (--mill), holds the announcement slot so that no client can listen (--hold), and
// announces a queue folder to every machine (--announce FOLDER) every --every milliseconds (1000),
// with the manager's information after the folder; --raw FILE announces the file's bytes as they
// are in place of that message. It prints "ready" once its slots are held and
// runs until it is ended or the process that started it ends.
#include <netrender/messages.h>
#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/mailslots.h>
#include <win32/text.h>

#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

HANDLE hold(const char* slot) {
  const std::u16string name = u"\\\\.\\mailslot\\" + ansi_to_utf16(slot);
  return CreateMailslotW(name.c_str(), 0, 0, nullptr);
}

void announce(const std::string& message) {
  const std::u16string name = u"\\\\*\\mailslot\\" + ansi_to_utf16(kNRServerInfoSlot);
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, message.data(), DWORD(message.size()), &written, nullptr);
  CloseHandle(h);
}

}  // namespace

int main(int argc, char** argv) {
  // It ends with the test that started it, however the test ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) return 0;
  bool mill = false, holdAnnouncements = false;
  std::string folder, raw;
  bool announcing = false, useRaw = false;
  int every = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mill") {
      mill = true;
    } else if (a == "--hold") {
      holdAnnouncements = true;
    } else if (a == "--announce" && i + 1 < argc) {
      folder = argv[++i];
      announcing = true;
    } else if (a == "--raw" && i + 1 < argc) {
      std::ifstream in(argv[++i], std::ios::binary);
      raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      announcing = true;
      useRaw = true;
    } else if (a == "--every" && i + 1 < argc) {
      every = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "queue_announcer: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (mill && hold(kNRMillSlot) == INVALID_HANDLE_VALUE) return 1;
  if (holdAnnouncements && hold(kNRServerInfoSlot) == INVALID_HANDLE_VALUE) return 1;
  NRServerInfo info;
  info.queuePath = folder;
  info.hasInfo = true;
  info.computerName = "MILLHOST";
  info.userName = "tester";
  info.ip = "127.0.0.2";
  const std::string message = useRaw ? raw : NRBuildServerInfo(info);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    if (announcing) announce(message);
    Sleep(DWORD(every > 0 ? every : 1000));
  }
}
