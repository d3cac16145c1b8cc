// ov3testhost: a host module for the core's tests (LoadLibraryW(u"ov3testhost") finds it beside the
// test program). It exports some of the host callbacks the core binds by name at start-up, records
// every call (count and arguments) and answers as a test sets through the testhost_* exports below,
// so any core test can play the host: the allocator's low-memory protocol scripts host_low_memory's
// answers with testhost_script("host_low_memory", ...).
//
// Exported callbacks: host_status_message, host_get_current_doc, host_hwnd, control_pickpoint,
// host_get_color_material_table, host_progress, host_findfile, host_low_memory; and of the OpenGL
// module's entries only gl_dither, so a copy of it can also stand in for that module. Every other
// name is deliberately absent.
#include <windows.h>

#include "ov3/host_callbacks.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#define TESTHOST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Record {
  int calls = 0;
  int answer = 0;                    // default answer of a callback returning int
  void* pointer_answer = nullptr;    // answer of a callback returning a pointer
  std::deque<int> script;            // answers used first, one a call
  std::vector<double> numbers;       // numeric arguments of the last call
  std::vector<const void*> pointers; // pointer arguments of the last call
  std::string text;                  // text argument of the last call, UTF-8
};

std::mutex g_mutex;
std::map<std::string, Record> g_records;

// Records a call and returns its int answer.
int record(const char* name, std::vector<double> numbers, std::vector<const void*> pointers = {},
           const WCHAR* text = nullptr) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Record& r = g_records[name];
  ++r.calls;
  r.numbers = std::move(numbers);
  r.pointers = std::move(pointers);
  r.text = text ? utf16_to_utf8(text) : std::string();
  if (!r.script.empty()) {
    int answer = r.script.front();
    r.script.pop_front();
    return answer;
  }
  return r.answer;
}

void* pointer_answer(const char* name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_records[name].pointer_answer;
}

}  // namespace

// ---- Control of the test host -----------------------------------------------------------------------
TESTHOST_EXPORT void testhost_reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_records.clear();
}
TESTHOST_EXPORT int testhost_calls(const char* name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_records.find(name);
  return it == g_records.end() ? 0 : it->second.calls;
}
TESTHOST_EXPORT void testhost_set_answer(const char* name, int answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_records[name].answer = answer;
}
TESTHOST_EXPORT void testhost_set_pointer_answer(const char* name, void* answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_records[name].pointer_answer = answer;
}
// Answers the next `count` calls in order; afterwards the default answer applies again.
TESTHOST_EXPORT void testhost_script(const char* name, const int* answers, int count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_records[name].script.assign(answers, answers + count);
}
// Numeric argument `index` of the last call (0 when absent).
TESTHOST_EXPORT double testhost_number_arg(const char* name, int index) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const Record& r = g_records[name];
  return index >= 0 && index < static_cast<int>(r.numbers.size()) ? r.numbers[index] : 0.0;
}
// Pointer argument `index` of the last call (null when absent).
TESTHOST_EXPORT const void* testhost_pointer_arg(const char* name, int index) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const Record& r = g_records[name];
  return index >= 0 && index < static_cast<int>(r.pointers.size()) ? r.pointers[index] : nullptr;
}
// Text argument of the last call, UTF-8; valid until the next call of that callback.
TESTHOST_EXPORT const char* testhost_text_arg(const char* name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_records[name].text.c_str();
}

// ---- Host callbacks -----------------------------------------------------------------------------------
// Each has the exact type of the core's slot it is bound to: a call through a pointer of another
// function type is undefined, whatever the arguments' representation.
struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

TESTHOST_EXPORT int host_status_message(const WCHAR* text) { return record("host_status_message", {}, {}, text); }

TESTHOST_EXPORT _OV3_DOCUMENT* host_get_current_doc() {
  record("host_get_current_doc", {});
  return static_cast<_OV3_DOCUMENT*>(pointer_answer("host_get_current_doc"));
}

TESTHOST_EXPORT HWND host_hwnd() {
  record("host_hwnd", {});
  return static_cast<HWND>(pointer_answer("host_hwnd"));
}

TESTHOST_EXPORT int control_pickpoint(const WCHAR* prompt, double* point, int flag) {
  return record("control_pickpoint", {point[0], point[1], point[2], static_cast<double>(flag)}, {point}, prompt);
}

TESTHOST_EXPORT void* host_get_color_material_table() {
  record("host_get_color_material_table", {});
  return pointer_answer("host_get_color_material_table");
}

TESTHOST_EXPORT int host_progress(int kind, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, int stage, float fraction, int zero) {
  return record("host_progress",
                {static_cast<double>(kind), static_cast<double>(stage), fraction, static_cast<double>(zero)},
                {doc, view});
}

TESTHOST_EXPORT int host_findfile(const WCHAR* name, WCHAR* full_path) {
  int found = record("host_findfile", {}, {full_path}, name);
  if (found) {
    lstrcpyW(full_path, u"C:\\found\\");
    lstrcatW(full_path, name);
  }
  return found;
}

TESTHOST_EXPORT int host_low_memory() { return record("host_low_memory", {}); }

TESTHOST_EXPORT int gl_dither(int on) { return record("gl_dither", {static_cast<double>(on)}); }
