// A save the editor reactors refuse in beginSave writes nothing.
#include "ed_internal.h"

namespace {
bool g_saveVetoed = false;
}  // namespace

Acad::ErrorStatus AcEditorReactor::veto() {
  g_saveVetoed = true;
  return Acad::eOk;
}

namespace ovacad {

bool ovacad_begin_save_vetoed(AcDbDatabase* db, const std::u16string& fileName) {
  const bool outer = g_saveVetoed;
  g_saveVetoed = false;
  notify_editor([&](AcEditorReactor* r) { r->beginSave(db, fileName.c_str()); });
  const bool vetoed = g_saveVetoed;
  g_saveVetoed = outer;
  if (vetoed) transcript(u"\nThe drawing was not saved.\n");
  return vetoed;
}

}  // namespace ovacad
