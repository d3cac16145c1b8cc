// The headless host's answers file on arbitrary text: prompt answers, file answers and the person's
// actions in windows, each line queued or the first bad one refused.
#include "aced.h"

#include <win32/user_script.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (!ovacad_queue_answers(std::string(reinterpret_cast<const char*>(data), size), error) &&
      error.compare(0, 13, "answers line ") != 0)
    __builtin_trap();  // a refusal always names its line
  ovw::script_clear();
  return 0;
}
