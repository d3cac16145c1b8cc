// An entity's decal group (key 3100) as another program may have left it in a drawing: the bytes
// become the group's items (any kinds, sub-groups opened and closed at will), stored on a line
// through the drawing; OV3_GETDECALS reads them as lists and OV3_SETDECALS writes those lists
// back. The rest of the bytes are handed to OV3_SETDECALS as an argument list of any shape.
#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "fuzz_input.h"
#include "keyed_items.h"
#include "lisp_items.h"
#include "lisp_functions.h"

#include <algorithm>

namespace {

ads_name g_line;
constexpr int kGet = 9701, kSet = 9702;

void setup() {
  acDocManagerPtr()->appContextNewDocument(nullptr);
  acdbRegApp(u"Orvista3");
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, RTNONE);
  acdbEntMake(l);
  acutRelRb(l);
  acdbEntLast(g_line);
  acedDefun(u"OV3_GETDECALS", kGet);
  acedRegFunc(ov4::ads_ov3_getdecals, kGet);
  acedDefun(u"OV3_SETDECALS", kSet);
  acedRegFunc(ov4::ads_ov3_setdecals, kSet);
  resbuf* on = acutBuildList(RTSHORT, 1, RTNONE);
  acedPutSym(u"ov_suppress_error", on);
  acutRelRb(on);
}

// The line's data with the group: braces balanced, as the drawing keeps only such data.
void store_group(ovfuzz::Bytes& in) {
  resbuf* items = ovfuzz::keyed_chain(in);
  resbuf* group = acutBuildList(1002, u"{", 1070, 3100, RTNONE);
  group->rbnext->rbnext = items->rbnext->rbnext;  // past -3 and the application
  items->rbnext->rbnext = group;
  int depth = 0;
  resbuf* last = items;
  for (resbuf* r = items; r; r = r->rbnext) {
    if (r->restype == 1002) depth += r->resval.rstring[0] == u'{' ? 1 : -1;
    if (depth < 0) r->resval.rstring[0] = u'{', depth += 2;
    if (r->restype == 1001 && r != items->rbnext) r->restype = 1000;  // one application only
    last = r;
  }
  for (; depth > 0; --depth) last = last->rbnext = acutBuildList(1002, u"}", RTNONE);
  resbuf* data = acdbEntGet(g_line);
  resbuf* tail = data;
  while (tail->rbnext) tail = tail->rbnext;
  tail->rbnext = items;
  acdbEntMod(data);
  acutRelRb(data);
}

int invoke(const ACHAR* name, resbuf* rest) {
  resbuf* args = acutBuildList(RTSTR, name, RTENAME, g_line, RTNONE);
  args->rbnext->rbnext = rest;
  resbuf* result = nullptr;
  const int r = acedInvoke(args, &result);
  acutRelRb(args);
  acutRelRb(result);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes say how much of the input is the stored group.
  const size_t split = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
  ovfuzz::Bytes stored{data + 2, split};
  store_group(stored);
  // Read as lists, and those lists written back and read again.
  resbuf* args = acutBuildList(RTSTR, u"OV3_GETDECALS", RTENAME, g_line, RTNONE);
  resbuf* lists = nullptr;
  acedInvoke(args, &lists);
  acutRelRb(args);
  if (lists && lists->restype == RTLB) {
    invoke(u"OV3_SETDECALS", lists);
    lists = nullptr;
    invoke(u"OV3_GETDECALS", nullptr);
  }
  acutRelRb(lists);
  ovfuzz::Bytes rest{data + 2 + split, size - 2 - split};
  invoke(u"OV3_SETDECALS", ovfuzz::lisp_items(rest));
  invoke(u"OV3_GETDECALS", nullptr);
  return 0;
}
