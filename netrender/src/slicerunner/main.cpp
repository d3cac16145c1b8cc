// SliceRunner's entry. The program ends when its progress window closes; SIGTERM and SIGINT close it
// as the user would.
#include "srx_app.h"

#include <win32/clock.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--test-clock") == 0) ovw::clock_set_test_mode(true);

  // Every thread started from here on leaves the two signals to the one that waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  static std::atomic<bool> ended{false};
  CSRXApp app;
  std::thread([stopSignals] {
    int signal = 0;
    if (sigwait(&stopSignals, &signal) != 0) return;
    // Until the window exists (start-up may still run) and until the program has ended.
    while (!ended.load()) {
      if (CSRXApp* a = SRXApp()) {
        if (const HWND window = a->MainDialogHwnd()) PostMessageW(window, WM_CLOSE, 0, 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }).detach();

  app.InitInstance();
  app.ExitInstance();
  ended = true;
  // A render thread still inside its plug-in uses the application: end without taking it down.
  if (app.Worker().RenderThreadAbandoned()) std::_Exit(0);
  return 0;
}
