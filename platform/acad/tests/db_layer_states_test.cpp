// Named layer states: recorded, restored over changed layers, and kept through the drawing's own
// file and DXF (where ezdxf finds them in the layer table's extension dictionary).
#include "acad_test_util.h"

#include "dblayerstate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace acadtest;

namespace {

class LayerStates : public ::testing::Test {
 protected:
  void SetUp() override {
    db = new AcDbDatabase(true);
    acdbHostApplicationServices()->setWorkingDatabase(db);
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(db->getLayerTable(t, AcDb::kForWrite), Acad::eOk);
    for (const ACHAR* name : {u"Walls", u"Glass"}) {
      auto* layer = new AcDbLayerTableRecord;
      layer->setName(name);
      layer->setColorIndex(3);
      AcDbObjectId id;
      ASSERT_EQ(t->add(id, layer), Acad::eOk);
      layer->close();
    }
    t->close();
  }
  void TearDown() override {
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
  }
  // "name:flags color" of a layer: flags o(ff) f(rozen) l(ocked).
  static std::string layer(AcDbDatabase* in, const ACHAR* name) {
    AcDbLayerTable* t = nullptr;
    in->getLayerTable(t, AcDb::kForRead);
    AcDbSymbolTableRecord* rec = nullptr;
    std::string out = "missing";
    if (t->getAt(name, rec, AcDb::kForRead) == Acad::eOk) {
      auto* l = AcDbLayerTableRecord::cast(rec);
      out = std::string(l->isOff() ? "o" : "") + (l->isFrozen() ? "f" : "") + (l->isLocked() ? "l" : "") + " " +
            std::to_string(std::abs(l->colorIndex()));
      rec->close();
    }
    t->close();
    return out;
  }
  static void change(AcDbDatabase* in, const ACHAR* name, bool off, bool frozen, bool locked, int color) {
    AcDbLayerTable* t = nullptr;
    in->getLayerTable(t, AcDb::kForRead);
    AcDbSymbolTableRecord* rec = nullptr;
    ASSERT_EQ(t->getAt(name, rec, AcDb::kForWrite), Acad::eOk);
    auto* l = AcDbLayerTableRecord::cast(rec);
    l->setColorIndex(int16_t(color));
    l->setIsOff(off);
    l->setIsFrozen(frozen);
    l->setIsLocked(locked);
    rec->close();
    t->close();
  }
  AcDbDatabase* db = nullptr;
};

}  // namespace

// A drawing without states has no dictionary until one is asked for; a state restores what it
// recorded, names matched without regard to case, and an unknown name changes nothing.
TEST_F(LayerStates, RecordedAndRestored) {
  AcDbLayerStateManager states(db);
  EXPECT_TRUE(states.getLayerStatesDictionaryId(false).isNull());
  EXPECT_FALSE(states.hasLayerState(u"Night"));
  EXPECT_EQ(states.restoreLayerState(u"Night"), Acad::eKeyNotFound);
  change(db, u"Glass", true, false, true, 5);
  ASSERT_EQ(states.saveLayerState(u"Night"), Acad::eOk);
  EXPECT_FALSE(states.getLayerStatesDictionaryId(false).isNull());
  EXPECT_TRUE(states.hasLayerState(u"NIGHT"));
  change(db, u"Glass", false, true, false, 1);
  change(db, u"Walls", true, false, false, 2);
  ASSERT_EQ(states.restoreLayerState(u"night"), Acad::eOk);
  EXPECT_EQ(layer(db, u"Glass"), "ol 5");
  EXPECT_EQ(layer(db, u"Walls"), " 3");
  EXPECT_EQ(states.deleteLayerState(u"Night"), Acad::eOk);
  EXPECT_FALSE(states.hasLayerState(u"Night"));
}

// Saved as the drawing's own file and as DXF, the states open again and restore; ezdxf finds them.
TEST_F(LayerStates, KeptThroughTheDrawingFileAndDxf) {
  change(db, u"Walls", false, true, false, 6);
  ASSERT_EQ(AcDbLayerStateManager(db).saveLayerState(u"Plan"), Acad::eOk);
  change(db, u"Walls", false, false, false, 1);
  const std::string dwg = temp_path("states.dwg"), dxf = temp_path("states.dxf");
  ASSERT_EQ(db->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  for (const std::string& file : {dwg, dxf}) {
    AcDbDatabase back(false);
    ASSERT_EQ(back.readDwgFile(wpath(file).c_str()), Acad::eOk) << file << s8(back.lastErrorMessage());
    AcDbLayerStateManager states(&back);
    EXPECT_TRUE(states.hasLayerState(u"Plan")) << file;
    EXPECT_EQ(layer(&back, u"Walls"), " 1") << file;
    ASSERT_EQ(states.restoreLayerState(u"Plan"), Acad::eOk) << file;
    EXPECT_EQ(layer(&back, u"Walls"), "f 6") << file;
  }
  int status = -1;
  const std::string seen = run(python() +
                                   " -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
                                   "s=d.layers.head.get_extension_dict()['ACAD_LAYERSTATES']\n"
                                   "print(list(s.keys()), [t.value for t in s['Plan'].tags if t.code == 8])\" " +
                                   dxf,
                               &status);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_EQ(seen, "['Plan'] ['0', 'Walls', 'Glass']\n");
}
