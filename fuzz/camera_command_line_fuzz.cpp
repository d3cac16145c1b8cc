// Cameras under the command line on arbitrary text: a drawing holding a camera, a walkabout camera
// and a dormant one runs a script of built-in commands (MOVE, ROTATE, COPY, STRETCH, EXPLODE, LIST,
// ERASE, UNDO, REGEN, GRIP_STRETCH ...) whose prompts also take the user's typed answers. The
// handles of the three cameras are 1A to 1C... as the drawing numbers them; "(" is a blank.
#include "aced.h"
#include "acgirecord.h"
#include "command_line_input.h"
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

// The script's text and the user's typed answers (command_line_input.h).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ovfuzz::CommandLineInput in = ovfuzz::split_command_line_input(data, size);
  if (acDocManagerPtr()->appContextNewDocument(nullptr) != Acad::eOk) return 0;
  add_cameras();
  ovfuzz::script_answer_lines(in.answers);
  ovacad_run_script(in.script);
  ovw::script_clear();
  while (acDocManagerPtr()->documentCount() > 0) acDocManagerPtr()->closeDocument(curDoc());
  return 0;
}
