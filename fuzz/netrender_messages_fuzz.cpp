// What a worker and the queue manager read from others: slice offers, the two announcements, job
// descriptions and lock files (as line files), and the XML line itself.
#include <netrender/messages.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string text(bytes, size);  // as a reader takes it: up to the first NUL
  CNRXMLLine reader;
  reader.SetDuplicateTrace([](const std::string&) {});
  NRSliceOffer offer;
  if (NRReadSliceOffer(reader, text.c_str(), offer)) NRSliceOfferPathsSafe(offer);
  NRServerInfo server;
  NRParseServerInfo(bytes, size, server);
  NRNodeInfo node;
  NRParseNodeInfo(bytes, size, node);
  std::string line;
  if (NRFirstLineOfBytes(bytes, size, line)) {
    NRJobInfo job;
    NRReadJobInfo(reader, line.c_str(), job);
    NRSliceLock lock;
    NRReadSliceLock(reader, line.c_str(), lock);
  }
  std::string out;
  if (reader.Read(text.c_str())) reader.Write(out);
  return 0;
}
