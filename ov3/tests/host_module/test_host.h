#pragma once
// The test side of the ov3testhost module: loads it and reaches its testhost_* controls.
#include <windows.h>

#include <gtest/gtest.h>

struct TestHost {
  HMODULE module = nullptr;
  void (*reset)() = nullptr;
  int (*calls)(const char* name) = nullptr;
  void (*set_answer)(const char* name, int answer) = nullptr;
  void (*set_pointer_answer)(const char* name, void* answer) = nullptr;
  void (*script)(const char* name, const int* answers, int count) = nullptr;
  double (*number_arg)(const char* name, int index) = nullptr;
  const void* (*pointer_arg)(const char* name, int index) = nullptr;
  const char* (*text_arg)(const char* name) = nullptr;

  // A bare name finds the module beside the test program; a full path loads that copy.
  explicit TestHost(const WCHAR* name = u"ov3testhost") {
    module = LoadLibraryW(name);
    if (!module) {
      ADD_FAILURE() << "test host module not loaded";
      return;
    }
    bind(reset, "testhost_reset");
    bind(calls, "testhost_calls");
    bind(set_answer, "testhost_set_answer");
    bind(set_pointer_answer, "testhost_set_pointer_answer");
    bind(script, "testhost_script");
    bind(number_arg, "testhost_number_arg");
    bind(pointer_arg, "testhost_pointer_arg");
    bind(text_arg, "testhost_text_arg");
    // The module stays loaded for the whole test program: a new host starts with no calls or
    // answers recorded, whatever an earlier test left there.
    if (reset) reset();
  }

  void* proc(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module, name)); }

 private:
  template <class Fn>
  void bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    if (!fn) ADD_FAILURE() << name << " missing from the test host";
  }
};
