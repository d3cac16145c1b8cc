// An announcement as the network queue client takes it off its slot: the input is one message on
// a slot of this process, read as the queue folder it names.
#include <browser2/Mailslots.h>
#include <browser2/NRQueueClient.h>

#include "fuzz_input.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The slots in the run's own sandbox.
  ovfuzz::init();
  setenv("XDG_RUNTIME_DIR", ovfuzz::sandbox().c_str(), 1);
  setenv("OV_COMPUTERNAME", "FUZZHOST", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMailslotServer slot;
  if (!slot.Open(kNRServerInfoSlot, 0, 0, nullptr)) return 0;
  CMailslotClient writer;
  DWORD written = 0;
  if (!writer.Open(".", kNRServerInfoSlot, nullptr) || !writer.Write(data, DWORD(size), &written)) return 0;
  std::string folder;
  if (NRReadQueuePath(slot, folder) && folder.find('\0') != std::string::npos) std::abort();
  return 0;
}
