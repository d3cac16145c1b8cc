// Cameras under the command line on arbitrary text: a drawing holding a camera, a walkabout camera
// and a dormant one runs a script of built-in commands (MOVE, ROTATE, COPY, STRETCH, EXPLODE, LIST,
// ERASE, UNDO, REGEN, GRIP_STRETCH ...) whose prompts also take the user's typed answers. The
// handles of the three cameras are 1A to 1C... as the drawing numbers them; "(" is a blank.
#include "aced.h"
#include "acgirecord.h"
#include "fuzz_input.h"
#include "ov4_OvCamera.h"

#include <win32/user_script.h>

namespace {

void add_cameras() {
  AcDbDatabase* db = curDoc()->database();
  AcDbBlockTable* bt = nullptr;
  AcDbObjectId ms;
  if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return;
  bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
  bt->close();
  AcDbBlockTableRecord* btr = nullptr;
  if (acdbOpenObject(btr, ms, AcDb::kForWrite) != Acad::eOk) return;
  for (int i = 0; i < 3; ++i) {
    auto* c = new ov4_OvCamera(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 100, 0), 50, AcGeVector3d(0, 0, 1),
                               i == 0 ? u"Hall" : nullptr, i == 2);
    c->setIsCurrentWalkaboutCamera(i == 1);
    c->SetSelected(i == 0);
    btr->appendAcDbEntity(c);
    c->close();
  }
  btr->close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  ov4_OvCamera::rxInit();
  CHvxOvCamera::rxInit();
  acrxBuildClassHierarchy();
  return 0;
}

// The first byte splits the rest: the script's text, then the user's answers, a line each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = std::min<size_t>(size - 1, data[0] * (size - 1) / 255);
  std::u16string script, answers;
  for (size_t i = 1; i < size; ++i) {
    const char16_t c = data[i] == '(' ? u' ' : char16_t(data[i]);
    (i <= split ? script : answers) += c;
  }
  if (acDocManagerPtr()->appContextNewDocument(nullptr) != Acad::eOk) return 0;
  add_cameras();
  size_t start = 0;
  while (start <= answers.size()) {
    size_t end = answers.find(u'\n', start);
    if (end == std::u16string::npos) end = answers.size();
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Text;
    a.text = answers.substr(start, end - start);
    ovw::script_cad_answer(a);
    start = end + 1;
  }
  ovacad_run_script(script);
  ovw::script_clear();
  while (acDocManagerPtr()->documentCount() > 0) acDocManagerPtr()->closeDocument(curDoc());
  return 0;
}
