// The timer that tells how long an effect's run took, on the debugger output.
#include "core_plugins.h"

namespace {

// Measures time with the performance counter and writes it to a sink. Start and Stop add the ticks
// of each stretch to a total, which Report divides by the counter's frequency to get seconds.
// Destroying the timer writes a report still due.
int64_t counter_now() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

void CNKTDebugOutputSink::Write(const CNKTString& text) {
  OutputDebugStringA(text.Ansi());
  OutputDebugStringA("\n");
}

CNKTElapsedTimer::CNKTElapsedTimer(const char* name, CNKTOutputSink* sink, bool start)
    : m_name(name ? name : ""), m_sink(sink) {
  if (start) Start();
}

CNKTElapsedTimer::~CNKTElapsedTimer() {
  if (!m_reported) Report();
  // The timer owns its sink, which must last until the report above is written.
  delete m_sink;
}

void CNKTElapsedTimer::Start() {
  if (m_running) return;
  m_started = counter_now();
  m_running = true;
  m_reported = false;
}

void CNKTElapsedTimer::Stop() {
  if (!m_running) return;
  m_accumulated += counter_now() - m_started;
  m_running = false;
}

void CNKTElapsedTimer::Reset() {
  Stop();
  m_accumulated = 0;
}

void CNKTElapsedTimer::Report() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  // A running timer is stopped so that its current stretch counts.
  Stop();
  CNKTString text;
  text.Format(u"%S: %g seconds\n", m_name.Wide(),
              frequency.QuadPart ? double(m_accumulated) / double(frequency.QuadPart) : 0.0);
  if (m_sink) {
    m_sink->Write(text);
    m_reported = true;
  }
}
