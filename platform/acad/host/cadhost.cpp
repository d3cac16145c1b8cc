// cadhost: a headless CAD host. It opens drawings (DXF or our drawing file, each --open in turn,
// the last one current; a new drawing without --open), loads modules by their exact path, answers
// every prompt from the answers file (the scriptable user), runs a script and AutoLISP through the
// command line, writes the command line's transcript and saves the drawing. A failed open, load or
// save ends it with a non-zero status. It runs on the real clock; --test-clock puts it on the test
// clock, on which timed waits and pauses pass at once. A command's progress meter is shown on
// standard error (rewritten in place on a terminal, a line per tenth otherwise). Between script
// lines the messages posted to the host's thread are dispatched, as an idle loop would. The host
// quits at the end (or when the QUIT command runs, after which nothing more is read): its frame
// hears WM_CLOSE, every module hears kPreQuitMsg, then the modules unload, the last loaded first;
// --exit says so explicitly.
//
//   cadhost [--preload PATH]... [--open FILE]... [--load PATH]... [--answers FILE] [--script FILE]
//           [--eval EXPR]... [--transcript FILE] [--save FILE] [--test-clock] [--keyboard] [--exit]
//           [--automation -Embedding -OvlsSocket=N]
// --automation serves the CAD program's automation (localserver/local_server.h) to the process that
// started the host, after the scripts and expressions, until that process quits it or hangs up.
//
// --preload loads a module before any drawing opens, as the host loads its object enablers when it
// starts: the drawings' objects of the module's classes are then read as such, not as proxies.
//
// Answers, one a line: "point X,Y[,Z]", "keyword WORD", "real N", "text ANY TEXT",
// "pick HANDLE [X,Y,Z]" or "cancel" (the Escape key); "file PATH" answers the next file dialog with
// that host path (file dialogs take their answers in their own order). A text holding the Escape character (27)
// is typed keys: Escape cancels the prompt, and what follows it is typed on the command line.
// What the person does in windows, in order, taken by a dialog's modal loop or by the loop of the
// thread whose window is in front: "click ID" (a button), "type ID TEXT" (into an edit),
// "choose ID TEXT" (a list, combo box or tab item; a list view's row by its first text), "key VK"
// (a virtual key code), "menu ID" (a command of the front window's menu bar) and "pointer-click ID
// X,Y" or "double-click ID X,Y" (at a point of the control's client area, with "ctrl" or "shift"
// after it when held). IDs and key codes are decimal or 0x-prefixed hex.
// In the script, an Escape character typed after a command's line while that command works (its
// loop looking at the host's messages rather than asking at a prompt) is pressed as the Escape key
// then, as a person presses it while the program is busy. With --keyboard, what arrives on standard
// input while the host runs is what the person types at that moment: it goes to the head of the
// current drawing's command line as it comes, so an Escape typed while a command works is pressed
// as the Escape key then (end of input ends the typing, not the host).
#include <transmittal.h>
#include "cadhost_automation.h"
#include "acstatusdisplay.h"
#include "aced.h"

#include <win32/clock.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

bool read_text(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  if (out.size() >= 3 && out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.erase(0, 3);
  return true;
}

bool ends_with(const std::string& s, const char* suffix) {
  const size_t n = strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (tolower((unsigned char)s[s.size() - n + i]) != suffix[i]) return false;
  return true;
}

// The person's keyboard: standard input, typed as it arrives. A UTF-8 sequence split between two
// reads waits for its end.
void type_from_standard_input() {
  std::string pending;
  char buf[256];
  for (;;) {
    const ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) return;
    pending.append(buf, size_t(n));
    size_t whole = pending.size();
    // Back off over the continuation bytes of a last sequence that is not complete yet.
    size_t k = whole;
    while (k > 0 && (static_cast<unsigned char>(pending[k - 1]) & 0xC0) == 0x80) --k;
    if (k > 0) {
      const unsigned char lead = static_cast<unsigned char>(pending[k - 1]);
      const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (whole - (k - 1) < length) whole = k - 1;
    }
    ovacad_type_keys(utf8_to_utf16(pending.substr(0, whole)));
    pending.erase(0, whole);
  }
}

// A module's path as --load and --preload take it: a host path, or a Windows path from the root
// ("\\folder\\x.arx", "C:\\folder\\x.arx") as a registration's command line names it.
std::u16string module_path(const std::string& path) {
  const bool windows = (!path.empty() && path[0] == '\\') || (path.size() > 2 && path[1] == ':' && path[2] == '\\');
  return windows ? utf8_to_utf16(path) : ovw_windows_path(path);
}

int usage() {
  fprintf(stderr,
          "usage: cadhost [--open FILE]... [--load PATH]... [--answers FILE] [--script FILE] [--eval EXPR]...\n"
          "               [--transcript FILE] [--save FILE] [--test-clock] [--keyboard] [--exit]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The CAD program's module is "acad.exe": asked for by that name, the host answers.
  ovw::module_add_alias(u"acad.exe", u"cadhost.exe");
  // The program's own automation classes, as its installation registers them.
  ovacad_register_transmittal_server(u"AcTransmittal");
  std::string answers, script, transcriptPath, save;
  std::vector<std::string> opens, loads, evals, preloads;
  bool keyboard = false, automation = false;
  const bool embedded = cadhost_automation_requested(argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--automation" || (embedded && (a == "-Embedding" || a.rfind("-OvlsSocket=", 0) == 0))) {
      automation = automation || a == "--automation";
      continue;
    }
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--open" && value(v)) {
      opens.push_back(v);
      continue;
    }
    if (a == "--load" && value(v)) {
      loads.push_back(v);
      continue;
    }
    if (a == "--preload" && value(v)) {
      preloads.push_back(v);
      continue;
    }
    if (a == "--answers" && value(answers)) continue;
    if (a == "--script" && value(script)) continue;
    if (a == "--eval" && value(v)) {
      evals.push_back(v);
      continue;
    }
    if (a == "--transcript" && value(transcriptPath)) continue;
    if (a == "--save" && value(save)) continue;
    if (a == "--exit") continue;
    if (a == "--keyboard") {
      keyboard = true;
      continue;
    }
    if (a == "--test-clock") {
      ovw::clock_set_test_mode(true);
      continue;
    }
    return usage();
  }
  // The progress meter of a long command is drawn on standard error.
  ovacad_show_status_meter_on(stderr, isatty(fileno(stderr)) != 0);
  int status = 0;
  Acad::ErrorStatus es = Acad::eOk;
  for (const std::string& l : preloads) {
    if (!acrxLoadModule(module_path(l).c_str(), true)) {
      fprintf(stderr, "cadhost: cannot load %s\n", l.c_str());
      return 5;
    }
  }
  if (opens.empty()) es = acDocManagerPtr()->appContextNewDocument(nullptr);
  for (const std::string& open : opens) {
    es = acDocManagerPtr()->appContextOpenDocument(ovw_windows_path(open).c_str());
    if (es == Acad::eOk) continue;
    fprintf(stderr, "cadhost: cannot open %s: %s (status %d)\n", open.c_str(),
            utf16_to_utf8(acDocManagerPtr()->lastError()).c_str(), int(es));
    while (acDocManagerPtr()->documentCount() > 0) acDocManagerPtr()->closeDocument(curDoc());
    return 3;
  }
  AcApDocument* doc = curDoc();
  auto finish = [&](int code) {
    // The host quits (modules hear it, then unload, hearing of each drawing first); then the
    // transcripts are written whatever happened and the drawings close.
    ovacad_quit();
    while (acDocManagerPtr()->documentCount() > 0) {
      AcApDocument* d = acDocManagerPtr()->curDocument();
      std::string text = utf16_to_utf8(d->transcript());
      if (transcriptPath.empty()) fputs(text.c_str(), stdout);
      acDocManagerPtr()->closeDocument(d);
      if (!transcriptPath.empty()) {
        std::ofstream f(transcriptPath, std::ios::binary | std::ios::app);
        f << text;
      }
    }
    return code;
  };
  if (!transcriptPath.empty()) std::ofstream(transcriptPath, std::ios::binary | std::ios::trunc);
  if (!answers.empty()) {
    std::string text, error;
    if (!read_text(answers, text)) {
      fprintf(stderr, "cadhost: cannot read %s\n", answers.c_str());
      return finish(4);
    }
    if (!ovacad_queue_answers(text, error)) {
      fprintf(stderr, "cadhost: %s\n", error.c_str());
      return finish(4);
    }
  }
  for (const std::string& l : loads) {
    if (!acrxLoadModule(module_path(l).c_str(), true)) {
      fprintf(stderr, "cadhost: cannot load %s\n", l.c_str());
      return finish(5);
    }
  }
  // The keyboard is read on a thread of its own for as long as the host runs.
  if (keyboard) std::thread(type_from_standard_input).detach();
  // What the modules queued while they loaded runs at the first "Command:" prompt.
  ovacad_run_pending_input();
  if (!script.empty()) {
    std::string text;
    if (!read_text(script, text)) {
      fprintf(stderr, "cadhost: cannot read %s\n", script.c_str());
      return finish(4);
    }
    ovacad_run_script(utf8_to_utf16(text));
  }
  // Each expression is typed on the current drawing's command line.
  for (const std::string& e : evals) {
    if (AcadIsQuitting()) break;
    acDocManagerPtr()->sendStringToExecute(curDoc(), (utf8_to_utf16(e) + u"\n").c_str(), false);
    ovacad_run_pending_input();
  }
  // As a local server: the client drives the host until it quits or hangs up.
  if (automation && !AcadIsQuitting()) {
    if (!embedded) {
      fprintf(stderr, "cadhost: --automation needs the client's socket\n");
      return finish(2);
    }
    cadhost_serve_automation();
  }
  if (!save.empty() && !AcadIsQuitting()) {
    doc = curDoc();
    const std::u16string path = ovw_windows_path(save);
    es = ovacad_save_document(doc, path);
    if (es != Acad::eOk) {
      fprintf(stderr, "cadhost: cannot save %s (status %d)\n", save.c_str(), int(es));
      status = 6;
    }
  }
  return finish(status);
}

// Modules the host loads may draw with Mesa's off-screen renderer, which keeps a framebuffer record
// for every size it was made current at and frees them only when the library is unloaded;
// LeakSanitizer would report those at exit. The media libraries the image modules bring in load
// GLib, which keeps each thread's record in thread-local storage only; a check that leaves that
// storage out of its roots (as the render tests' runs of the host do) would report it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libglib-2.0.so\n"; }
