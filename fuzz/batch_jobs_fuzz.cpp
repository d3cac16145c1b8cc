// The render host's reader of batch jobs, as a drawing written elsewhere may hold them: the input is
// decoded into job records of "OV3_JOBS" (items of the task layout's groups and others), which are
// listed and read, then the drawing goes through a DXF file and is read again from it.
#include "acdbads.h"
#include "dbmain.h"
#include "fuzz_input.h"
#include "ov4acad/batch_jobs.h"

#include <string>

namespace {

struct Cursor {
  const uint8_t* p;
  size_t n;
  bool more() const { return n > 0; }
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
};

// Items up to a 0xFF byte or the end: mostly what a task holds, in any order.
resbuf* decode(Cursor& c) {
  resbuf head{};
  resbuf* tail = &head;
  while (c.more()) {
    const uint8_t kind = c.byte();
    if (kind == 0xFF) break;
    resbuf* r = nullptr;
    switch (kind % 6) {
      case 0: r = acutBuildList(102, u"{", RTNONE); break;
      case 1: r = acutBuildList(102, u"}", RTNONE); break;
      case 2: r = acutBuildList(60 + c.byte() % 10, short(c.byte() | c.byte() << 8), RTNONE); break;
      case 3: r = acutBuildList(70, short(c.byte()), RTNONE); break;
      default: {
        char16_t text[600] = {};
        const int len = c.byte() * 3;
        for (int i = 0; i < len && i < 599; ++i) text[i] = char16_t(c.byte() | 0x20);
        r = acutBuildList(kind % 6 == 4 ? 2 : 1, text, RTNONE);
      }
    }
    if (r) tail = tail->rbnext = r;
  }
  return head.rbnext;
}

void read_all_jobs() {
  ac_job* head = nullptr;
  ac_list_jobs(&head);
  for (ac_job* j = head; j; j = j->next) ac_read_job(j);
  ac_free_jobs(head);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string dxf = u"C:\\jobs.dxf";
  {
    AcDbDatabase db(true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    Cursor c{data, size};
    ac_create_job(u"first");
    AcDbDictionary* nod = nullptr;
    db.getNamedObjectsDictionary(nod, AcDb::kForRead);
    AcDbObject* o = nullptr;
    if (nod->getAt(u"OV3_JOBS", o, AcDb::kForWrite) == Acad::eOk) {
      AcDbDictionary* jobs = AcDbDictionary::cast(o);
      for (int k = 0; jobs && k < 8 && c.more(); ++k) {
        auto* x = new AcDbXrecord;
        if (resbuf* chain = decode(c)) {
          x->setFromRbChain(*chain);
          acutRelRb(chain);
        }
        const char16_t key[3] = {u'j', char16_t(u'0' + k), 0};
        AcDbObjectId id;
        jobs->setAt(key, x, id);
        x->close();
      }
      o->close();
    }
    nod->close();
    read_all_jobs();
    db.dxfOut(dxf.c_str());
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  AcDbDatabase back(false);
  if (back.dxfIn(dxf.c_str()) == Acad::eOk) {
    acdbHostApplicationServices()->setWorkingDatabase(&back);
    read_all_jobs();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  return 0;
}
