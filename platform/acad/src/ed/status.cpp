// The status bar's progress meter (recorded, and shown on the host's stream with the time it was
// up), the graphics flush of a document's transaction manager, and the command line of the empty
// session.
#include "ed_internal.h"

#include "acstatusdisplay.h"

#include <win32/clock.h>
#include <win32/text.h>

using namespace ovacad;

namespace {

// The meter as the host shows it.
struct MeterDisplay {
  FILE* stream = nullptr;
  bool terminal = false;
  bool active = false;
  std::string label;
  int minPos = 0, maxPos = 100;
  int shown = -1;    // the percent on the terminal line, or the tenth last written elsewhere
  int percent = 0;   // the last position, in percent
  uint64_t started = 0;  // the clock when the meter was made
};
MeterDisplay g_meter;

int percent_of(int pos) {
  if (g_meter.maxPos <= g_meter.minPos) return pos >= g_meter.maxPos ? 100 : 0;
  const long long p = (static_cast<long long>(pos) - g_meter.minPos) * 100 / (static_cast<long long>(g_meter.maxPos) - g_meter.minPos);
  return p < 0 ? 0 : p > 100 ? 100 : int(p);
}

void show_meter(int percent) {
  MeterDisplay& m = g_meter;
  if (!m.stream || !m.active) return;
  m.percent = percent;
  if (m.terminal) {
    if (percent == m.shown) return;
    fprintf(m.stream, "\r%s %3d%%", m.label.c_str(), percent);
    m.shown = percent;
  } else {
    const int tenth = percent / 10;
    if (tenth == m.shown) return;
    fprintf(m.stream, "%s %d%%\n", m.label.c_str(), tenth * 10);
    m.shown = tenth;
  }
  fflush(m.stream);
}

// The meter goes with the time it was up, real time on the host's clock: the line ends with it on a
// terminal, a last line says it elsewhere (with the exact percent reached, where a stopped task
// left it).
void end_meter() {
  MeterDisplay& m = g_meter;
  if (m.stream && m.active) {
    const double seconds = double(ovw::clock_now_ms() - m.started) / 1000.0;
    if (m.terminal) fprintf(m.stream, " in %.3f s\n", seconds);
    else fprintf(m.stream, "%s %d%% in %.3f s\n", m.label.c_str(), m.percent, seconds);
    fflush(m.stream);
  }
  m.active = false;
}

}  // namespace

void ovacad_show_status_meter_on(FILE* stream, bool terminal) {
  end_meter();
  g_meter = MeterDisplay{};
  g_meter.stream = stream;
  g_meter.terminal = terminal;
}

int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos) {
  if (minPos > maxPos) return -1;
  editor().statusBar.push_back(u"meter " + std::u16string(label ? label : u"") + u" " + u16(std::to_string(minPos)) +
                               u" " + u16(std::to_string(maxPos)));
  end_meter();
  g_meter.active = true;
  g_meter.label = utf16_to_utf8(label ? label : u"");
  g_meter.minPos = minPos;
  g_meter.maxPos = maxPos;
  g_meter.shown = -1;
  g_meter.started = ovw::clock_now_ms();
  show_meter(0);
  return 0;
}
int acedSetStatusBarProgressMeterPos(int pos) {
  editor().statusBar.push_back(u"pos " + u16(std::to_string(pos)));
  show_meter(percent_of(pos));
  return 0;
}
void acedRestoreStatusBar() {
  editor().statusBar.push_back(u"restore");
  end_meter();
}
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
