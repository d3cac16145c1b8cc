// The status bar's progress meter (recorded), the graphics flush of a document's transaction
// manager, and the command line of the empty session.
#include "ed_internal.h"

#include <win32/text.h>

using namespace ovacad;

int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos) {
  if (minPos > maxPos) return -1;
  editor().statusBar.push_back(u"meter " + std::u16string(label ? label : u"") + u" " + u16(std::to_string(minPos)) +
                               u" " + u16(std::to_string(maxPos)));
  return 0;
}
int acedSetStatusBarProgressMeterPos(int pos) {
  editor().statusBar.push_back(u"pos " + u16(std::to_string(pos)));
  return 0;
}
void acedRestoreStatusBar() { editor().statusBar.push_back(u"restore"); }
const std::vector<std::u16string>& ovacad_status_bar_record() { return editor().statusBar; }

void AcTransactionManager::flushGraphics() {
  DocState* d = doc_state(m_doc);
  if (!d) return;
  DbImpl* db = d->db->impl();
  db->graphicsRedrawn += int(db->graphicsPending.size());
  db->graphicsPending.clear();
}
int ovacad_graphics_pending(const AcApDocument* doc) {
  DocState* d = doc_state(doc);
  return d ? int(d->db->impl()->graphicsPending.size()) : 0;
}
int ovacad_graphics_redrawn(const AcApDocument* doc) {
  DocState* d = doc_state(doc);
  return d ? d->db->impl()->graphicsRedrawn : 0;
}
const std::u16string& ovacad_session_transcript() { return editor().sessionTranscript; }
