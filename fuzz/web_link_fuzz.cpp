// The web links' command line: the input is the handler's command, a zero byte and the address.
// An accepted address must come out whole (or cut to 197 characters) as the line's last, quoted
// argument, and the line read back by the program starter's rules ends with it; a refused one
// leaves the line alone.
#include "control_menus.h"
#include <win32/processthreads.h>

#include <cstdint>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string handler = input.substr(0, split);
  const std::string address = split == std::string::npos ? std::string() : input.substr(split + 1);
  std::string line = "untouched";
  if (!ov4::web_link_command(handler, address, &line)) {
    if (line != "untouched") std::abort();
    return 0;
  }
  std::string url = address.size() > 198 ? address.substr(0, 197) : address;
  if (url.find('"') != std::string::npos) std::abort();
  // Backslashes that end the address are doubled before the closing quote, so that they stay
  // backslashes when the line is read back.
  std::string quoted = url;
  for (size_t i = url.size(); i > 0 && url[i - 1] == '\\'; --i) quoted += '\\';
  quoted = " \"" + quoted + "\"";
  if (line.size() <= quoted.size() || line.compare(line.size() - quoted.size(), quoted.size(), quoted) != 0)
    std::abort();
  // Read back by the rules the program starter splits lines with, the address is the last argument.
  for (unsigned char c : line)
    if (c >= 0x80) return 0;
  const std::vector<std::u16string> arguments = ovw::command_line_arguments(std::u16string(line.begin(), line.end()));
  if (arguments.size() < 2 || arguments.back() != std::u16string(url.begin(), url.end())) std::abort();
  return 0;
}
