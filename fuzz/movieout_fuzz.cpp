// The video encoder's command line and sequence scan on arbitrary text: the input's lines are the
// arguments, and the first is also the frame the scan starts from, among a few frames that exist.
#include "fuzz_input.h"
#include "movieout_args.h"
#include "movieout_sequence.h"

#include <win32/text.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  CreateDirectoryW(u"C:\\f", nullptr);
  for (const WCHAR* name : {u"C:\\f\\f0001.bmp", u"C:\\f\\f0002.bmp", u"C:\\f\\f0003.bmp", u"C:\\f\\f9.bmp"}) {
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args;
  std::string line;
  for (size_t i = 0; i < size && args.size() < 8; ++i) {
    if (data[i] == '\n') {
      args.push_back(line);
      line.clear();
    } else {
      line += char(data[i]);
    }
  }
  if (args.size() < 8) args.push_back(line);
  const MovieOutArgs parsed = MovieOutParseArgs(args);
  if (parsed.input.empty()) return 0;
  // Names are taken in the frame folder, as a browse there gives them.
  const CString input((u"C:\\f\\" + ansi_to_utf16(parsed.input)).c_str());
  CNKTSequenceFileName sequence;
  int first = 0, last = 0;
  if (MovieOutFindSequence(sequence, input, first, last)) {
    if (first > last || !MovieOutFramesExist(sequence, input, first, last)) __builtin_trap();
  }
  // A few frames of the numbers given (the check stops at the first missing one anyway).
  const int64_t end = std::min<int64_t>(parsed.last, int64_t(parsed.first) + 8);
  MovieOutFramesExist(sequence, input, parsed.first, int(end));
  return 0;
}
