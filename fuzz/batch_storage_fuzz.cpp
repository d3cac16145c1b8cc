// The plug-in's reading of a batch job's record as another program may have left it: the task
// layout's items, cut or out of place, among other items; what is read must build a chain that
// reads back as the same tasks.
#include "fuzz_input.h"
#include "keyed_items.h"

#include <browser2/OV4BatchChain.h>

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovfuzz::Bytes in{data, size};
  resbuf* chain = acutBuildList(102, u"{", RTNONE);
  resbuf* tail = chain;
  for (int i = 0; i < 4096 && in.n; ++i) {
    uint8_t op = 0;
    in.take(&op, 1);
    resbuf* item = nullptr;
    switch (op % 6) {
      case 0: item = acutBuildList(102, u"{", RTNONE); break;
      case 1: item = acutBuildList(102, u"}", RTNONE); break;
      case 2: {
        int16_t v = 0;
        in.take(&v, 2);
        item = acutBuildList(60 + op / 6 % 10, v, RTNONE);
        break;
      }
      case 3: {
        uint8_t n = 0;
        in.take(&n, 1);
        const std::u16string text(size_t(n) * 3, u'x');
        item = acutBuildList(2, text.c_str(), RTNONE);
        break;
      }
      default: item = ovfuzz::next_item(in); break;
    }
    if (!item) break;
    tail = tail->rbnext = item;
  }
  std::list<OV3_TASK> tasks, legacy, again;
  OV4ReadBatchChain(chain, 0, tasks);
  OV4ReadBatchChain(chain, 1, legacy);
  acutRelRb(chain);
  if (legacy.size() != tasks.size()) __builtin_trap();
  for (const OV3_TASK& t : legacy)
    if (t.kind == 4 && t.fileType < 0) __builtin_trap();
  resbuf* built = OV4BuildBatchChain(tasks);
  OV4ReadBatchChain(built, 0, again);
  acutRelRb(built);
  if (again.size() != tasks.size()) __builtin_trap();
  for (auto a = tasks.begin(), b = again.begin(); a != tasks.end(); ++a, ++b)
    if (std::memcmp(&*a, &*b, sizeof(OV3_TASK))) __builtin_trap();
  return 0;
}
