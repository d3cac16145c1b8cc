#pragma once
// What the command-line fuzzers share: an input's first byte splits the rest into the script's text
// and the user's typed answers, a line each. Bytes are taken as characters 0-255, so Escape and line
// ends come through as they are; "(" is a blank, so AutoLISP (whose loops run as long as they are
// told to) is left out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <win32/user_script.h>

namespace ovfuzz {

struct CommandLineInput {
  std::u16string script, answers;
};

inline CommandLineInput split_command_line_input(const uint8_t* data, size_t size) {
  CommandLineInput in;
  if (size == 0) return in;
  const size_t split = std::min<size_t>(size - 1, data[0] * (size - 1) / 255);
  for (size_t i = 1; i < size; ++i) {
    const char16_t c = data[i] == '(' ? u' ' : char16_t(data[i]);
    (i <= split ? in.script : in.answers) += c;
  }
  return in;
}

// Each line of the answers is the text the user types at the next prompt.
inline void script_answer_lines(const std::u16string& answers) {
  size_t start = 0;
  while (start <= answers.size()) {
    size_t end = answers.find(u'\n', start);
    if (end == std::u16string::npos) end = answers.size();
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Text;
    a.text = answers.substr(start, end - start);
    ovw::script_cad_answer(a);
    start = end + 1;
  }
}

}  // namespace ovfuzz
