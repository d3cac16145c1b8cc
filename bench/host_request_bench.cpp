// The round trip of a host request: posted from another thread to the CAD thread, which runs the
// control loop, carried out there and its result read back. Polled: the requester tests the done
// flag every 20 ms (request 900, the later parts' work, answering at once). Woken: the requester
// pumps its messages until the done flag is set; the executor's wake ends the wait (request 1, the
// model load, here without a drawing to load).
#include "acdocman.h"
#include "host_parts.h"
#include "render_windows.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

std::thread g_cad;

// The CAD thread: it makes the CAD main window, so that it owns it, and runs the control loop until
// the benchmarks are done.
void start_cad_thread() {
  if (g_cad.joinable()) return;
  ov4::host_parts().later_request = [](int code, void*) { return code; };
  std::atomic<int> ready{0};
  g_cad = std::thread([&] {
    adsw_acadMainWnd();
    ready.store(1);
    ac_run_control_loop(0);
  });
  while (!ready.load() || ov4::render_window_flags().loops.load() == 0) std::this_thread::yield();
}

void stop_cad_thread() {
  ov4::render_window_flags().end.store(1);
  ac_wake_cad_thread();
  g_cad.join();
  ac_stop_ui_thread();
}

void BM_PolledRequest(benchmark::State& state) {
  for (auto _ : state) {
    ac_host_request_done().store(0);
    ac_post_host_request(900, nullptr);
    ac_poll_host_request(900);
    benchmark::DoNotOptimize(ac_host_request_result());
  }
}
BENCHMARK(BM_PolledRequest)->Unit(benchmark::kMillisecond);

void BM_WokenRequest(benchmark::State& state) {
  for (auto _ : state) {
    ac_host_request_done().store(0);
    ac_post_host_request(1, nullptr);
    ac_pump_host_request();
    benchmark::DoNotOptimize(ac_host_request_result());
  }
}
BENCHMARK(BM_WokenRequest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  start_cad_thread();
  benchmark::RunSpecifiedBenchmarks();
  stop_cad_thread();
  benchmark::Shutdown();
  return 0;
}
