// What the per-drawing document asks of services that join the plug-in later: the drawing's lights as its lighting manager lists them (walked in the
// drawing until the docking-panel manager holds the managers), and the drawing's content usage
// (none until the content-usage list holds it).
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4LightingManager.h>

#include <browser2/Utility.h>

#include <ov4acobjects/light.h>
#include <ov4acobjects/toolkit.h>
#include <win32/messagebox.h>
#include <win32/user.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// The drawing's lights: every entity the render host reads a light record from, walked afresh at
// each restart.
class DrawingLights : public COV4LightingManager {
 public:
  explicit DrawingLights(AcApDocument* drawing) : m_drawing(drawing) {}
  BOOL IsDaylightInDocument() override {
    collect();
    for (COV4LightRecord& r : m_records) {
      COv4AcLight light(document(), 0);
      AcDbObjectId id = r.id;
      if (light.Load(&id) >= 1 && light.Type() == 7 && light.On()) return TRUE;
    }
    return FALSE;
  }
  void ResetObjectCounter() override {
    collect();
    m_next = 0;
  }
  int GetNextObject(COV4LightRecord*& record) override {
    if (m_next >= m_records.size()) return 0;
    record = &m_records[m_next++];
    return 1;
  }

 private:
  COv4AcDoc* document() {
    COv4AcToolkit* toolkit = ov4ac_toolkit();
    return toolkit ? toolkit->GetOvDoc(m_drawing) : nullptr;
  }
  static BOOL take(AcDbObjectId id, DWORD_PTR data) {
    auto* self = reinterpret_cast<DrawingLights*>(data);
    COv4AcLight light(self->document(), 0);
    if (light.Load(&id) >= 1) self->m_records.push_back({id});
    return TRUE;
  }
  void collect() {
    m_records.clear();
    if (!document()) return;
    AcDbObjectId stopped;
    ScanAcadDocument(m_drawing, take, reinterpret_cast<DWORD_PTR>(this), stopped);
  }
  AcApDocument* m_drawing;
  std::vector<COV4LightRecord> m_records;
  size_t m_next = 0;
};

}  // namespace

COV4LightingManager* OV4LightingManagerFor(AcApDocument* drawing) {
  // The docking-panel manager's lighting-manager lists take this place when they are there.
  if (!drawing) return nullptr;
  static std::map<AcApDocument*, std::unique_ptr<DrawingLights>> managers;
  std::unique_ptr<DrawingLights>& m = managers[drawing];
  if (!m) m = std::make_unique<DrawingLights>(drawing);
  return m.get();
}

