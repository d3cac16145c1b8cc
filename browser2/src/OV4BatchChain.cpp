// A batch job's chain of result-buffer items, built from its tasks and read back.
#include <browser2/OV4BatchChain.h>

#include <algorithm>

namespace {

constexpr int kBraceCode = 102, kKindCode = 60, kTextCode = 2, kFirstNumberCode = 61, kNumberCount = 8;
// The residual is kept as the whole percentage: the item is 16 bits wide.
constexpr int kResidualScale = 100000;

resbuf* string_item(int code, const WCHAR* text) {
  resbuf* rb = acutNewRb(code);
  rb->resval.rstring = acutNewString(text);
  return rb;
}
resbuf* number_item(int code, int value) {
  resbuf* rb = acutNewRb(code);
  rb->resval.rint = short(value);
  return rb;
}

bool is_brace(const resbuf* rb, const WCHAR* brace) {
  return rb && rb->restype == kBraceCode && rb->resval.rstring && !lstrcmpW(rb->resval.rstring, brace);
}

// The numbers of a task in their stored order.
int* task_numbers(OV3_TASK& t, int i) {
  int* fields[kNumberCount] = {&t.fileType, &t.flags,           &t.radiositySteps, &t.daylightMode,
                               &t.reservedA, &t.targetResidual, &t.reservedB,      &t.season};
  return fields[i];
}

}  // namespace

resbuf* OV4BuildBatchChain(const std::list<OV3_TASK>& tasks) {
  resbuf* head = string_item(kBraceCode, u"{");
  resbuf* tail = head;
  auto append = [&tail](resbuf* rb) { tail = tail->rbnext = rb; };
  for (OV3_TASK t : tasks) {
    t.text[511] = 0;
    t.targetResidual /= kResidualScale;
    append(string_item(kBraceCode, u"{"));
    append(number_item(kKindCode, t.kind));
    append(string_item(kTextCode, t.text));
    for (int i = 0; i < kNumberCount; ++i) append(number_item(kFirstNumberCode + i, *task_numbers(t, i)));
    append(string_item(kBraceCode, u"}"));
  }
  append(string_item(kBraceCode, u"{"));
  return head;
}

// The groups of a chain, as far as they are whole: a group that lacks an item or holds another
// code ends the read.
void OV4ReadBatchChain(const resbuf* rb, int legacy, std::list<OV3_TASK>& tasks) {
  if (!rb) return;
  for (rb = rb->rbnext; is_brace(rb, u"{"); rb = rb->rbnext) {
    OV3_TASK t{};
    rb = rb->rbnext;
    if (!rb || rb->restype != kKindCode) return;
    t.kind = rb->resval.rint;
    rb = rb->rbnext;
    if (!rb || rb->restype != kTextCode) return;
    OV4SetTaskText(t, rb->resval.rstring);
    for (int i = 0; i < kNumberCount; ++i) {
      rb = rb->rbnext;
      if (!rb || rb->restype != kFirstNumberCode + i) return;
      *task_numbers(t, i) = rb->resval.rint;
    }
    rb = rb->rbnext;
    if (!is_brace(rb, u"}")) return;
    // A percentage outside 0..100 is another program's: it is taken as its nearest bound.
    t.targetResidual = std::clamp(t.targetResidual, 0, 100) * kResidualScale;
    // The previous generation counted image types from 1; its "none" becomes the first type.
    if (legacy && t.kind == 4) t.fileType = t.fileType > 0 ? t.fileType - 1 : 0;
    tasks.push_back(t);
  }
}


void OV4SetTaskText(OV3_TASK& task, const WCHAR* text) {
  lstrcpynW(task.text, text ? text : u"", 512);
}

