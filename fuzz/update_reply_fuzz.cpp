// The update server's reply, split into lines as the internet file hands them out and read line by
// line: any bytes may come back from the network.
#include <browser2/OV4UpdateCheck.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  COV4UpdateCheck check;
  const std::string reply(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < reply.size()) {
    size_t end = reply.find('\n', start);
    if (end == std::string::npos) end = reply.size();
    std::string line = reply.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    check.ParseReplyLine(CString(line.c_str()));
    start = end + 1;
  }
  // What was read stays readable.
  (void)check.GetButtonCaption().GetLength();
  (void)check.IsNewBuildAvailable();
  return 0;
}
