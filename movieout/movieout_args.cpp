// The video encoder's command line.
#include "movieout_args.h"

#include <strings.h>

#include <climits>
#include <cstdint>

namespace {

// The leading decimal number of the text as the C library's atoi reads it (blanks, a sign, digits),
// held within int instead of overflowing; 0 without digits.
int leading_int(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return int(value);
}

bool is_switch(const std::string& arg, const char* name) {
  const size_t begin = arg.find_first_not_of(" \t");
  if (begin == std::string::npos) return false;
  const size_t end = arg.find_last_not_of(" \t");
  return strcasecmp(arg.substr(begin, end - begin + 1).c_str(), name) == 0;
}

}  // namespace

MovieOutArgs MovieOutParseArgs(const std::vector<std::string>& args) {
  MovieOutArgs out;
  if (args.size() > 0) out.input = args[0];
  if (args.size() > 1) out.output = args[1];
  if (args.size() > 2) {
    const int rate = leading_int(args[2]);
    if (rate != 0) out.frameRate = rate;
  }
  if (args.size() > 3) out.first = leading_int(args[3]);
  if (args.size() > 4) {
    out.last = leading_int(args[4]);
    out.autoStart = true;
  }
  if (args.size() > 5) out.deleteFrames = is_switch(args[5], "/d");
  if (args.size() > 6) out.closeWhenDone = is_switch(args[6], "/c");
  return out;
}
