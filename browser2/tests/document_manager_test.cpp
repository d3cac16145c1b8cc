// The document manager over drawings open in the CAD stand-in with the render host's documents and
// the scene-object toolkit, as the plug-in runs it.
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>

#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <win32/paths.h>

#include <fstream>

namespace {

// Read at the moment the toolkit allocates a document, so it has to be set before the drawing gets
// one. It is global and outlives the fixture, so a test that sets it must clear it again.
bool g_failLoads = false;

class FailingDoc : public COV4Doc {
 public:
  // Answers 0, which the manager takes as a failed load, without calling the base class, so no
  // part of the model is read.
  int LoadModel(OV4AC_LOAD_PROGRESS, void*, int) override { return 0; }
};

// The toolkit host's documents are the plug-in's.
class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return g_failLoads ? new FailingDoc : new COV4Doc; }
};

// The drawing storage's flags, as a test sets them.
class Manager : public COV4DocumentManager {
 public:
  // The answer ReadReloadFlags gives, standing for whether the drawing has a storage to read. The
  // flags are copied out either way, so a case with false here also needs them at their defaults.
  bool storage = false;
  COV4ReloadFlags flags;

 protected:
  bool ReadReloadFlags(AcApDocument*, COV4ReloadFlags& out) override {
    out = flags;
    return storage;
  }
};

class DocumentManager : public scenetest::SceneObjects {};

TEST_F(DocumentManager, ADrawingMadeCurrentAgainAfterItsEndWasAnnouncedGetsANewView) {
  AcApDocument* drawing = open();
  start(new PlugInToolkit);
  Manager m;
  // Starts at 7, a value the call does not produce here, so the 0 below proves that it is written
  // even when no view is returned.
  int created = 7;
  EXPECT_EQ(m.GetViewForDocument(drawing, &created), nullptr);  // not made current yet
  EXPECT_EQ(created, 0);
  m.MarkDocumentInitialized(drawing);
  COV4View* first = m.GetViewForDocument(drawing, &created);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(m.GetViewForDocument(drawing, &created), first);
  EXPECT_EQ(created, 0);
  m.MarkDocumentDestroyed(drawing);
  m.DeleteView(drawing);
  EXPECT_FALSE(m.IsDocumentValid(drawing));
  EXPECT_EQ(m.GetViewForDocument(drawing, &created), nullptr);
  // The same document pointer comes back into use. The new view is recognised by created being 1
  // and not by comparing addresses, since an allocator may hand out the old address again.
  m.MarkDocumentInitialized(drawing);
  EXPECT_TRUE(m.IsDocumentValid(drawing));
  ASSERT_NE(m.GetViewForDocument(drawing, &created), nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_FALSE(m.IsDocumentValid(nullptr));
}

TEST_F(DocumentManager, NoViewWhileTheApplicationObjectHasNotFinishedItsStart) {
  AcApDocument* drawing = open();
  start(new PlugInToolkit);
  Manager m;
  m.MarkDocumentInitialized(drawing);
  {
    // Lives only inside this block. The drawing is already marked initialised, so the unfinished
    // start is the one thing holding the view back, and the same request succeeds once the block
    // has ended.
    ov4test::AppObject app({}, false);  // made by the initialisation, its start still due
    int created = 7;
    EXPECT_EQ(m.GetViewForDocument(drawing, &created), nullptr);
    EXPECT_EQ(created, 0);
    // The refusal has to be silent: nothing about a missing view may reach the command line.
    EXPECT_EQ(drawing->transcript().find(u"No View"), std::u16string::npos);
  }
  EXPECT_NE(m.GetViewForDocument(drawing), nullptr);
}

TEST_F(DocumentManager, WhenTheModelMustBeLoadedAgain) {
  AcApDocument* drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
  start(new PlugInToolkit);
  Manager m;
  m.MarkDocumentInitialized(drawing);
  COV4View* view = m.GetViewForDocument(drawing);
  ASSERT_NE(view, nullptr);
  auto* doc = dynamic_cast<COV4Doc*>(toolkit->GetOvDoc(drawing));
  ASSERT_NE(doc, nullptr);
  // A real load comes first, so every case below starts from a view whose model counts as loaded.
  ASSERT_EQ(m.LoadModel(drawing, 1), 1);
  EXPECT_EQ(view->m_modelLoaded, 1);
  EXPECT_EQ(m.IsLoadModelRequired(drawing), 0);

  // The AtLoad values are written into the view as its record of the last load, and the other two
  // become the current settings. For example, daylight going from 1 to 2 requires a load with
  // method 1 but not with method 0, and a method going from 0 to 1 requires one unless
  // ignore-changes is set.
  struct Case {
    const char* what;
    bool storage;
    COV4ReloadFlags flags;
    int methodAtLoad, method, daylightAtLoad, daylight;
    int required;
  } cases[] = {
      {"loaded, nothing changed", true, {}, 0, 0, 1, 1, 0},
      {"force-reload beats ignore-changes", true, {1, 1, 0}, 0, 0, 1, 1, 1},
      {"ignore-changes with a loaded model", true, {0, 1, 0}, 0, 1, 1, 1, 0},
      {"render method changed", false, {}, 0, 1, 1, 1, 1},
      {"daylight changed under radiosity", false, {}, 1, 1, 1, 2, 1},
      {"daylight changed under ray tracing", false, {}, 0, 0, 1, 2, 0},
  };
  // The cases share one view and document, so each pass sets all six inputs and nothing carries
  // over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.storage = c.storage;
    m.flags = c.flags;
    view->m_renderMethodAtLoad = c.methodAtLoad;
    view->m_daylightModeAtLoad = c.daylightAtLoad;
    doc->SetRenderMethod(c.method);
    view->SetDaylightMode(c.daylight);
    EXPECT_EQ(m.IsLoadModelRequired(drawing), c.required);
  }
}

TEST_F(DocumentManager, AFailedLoadLeavesTheModelUnloaded) {
  g_failLoads = true;
  AcApDocument* drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
  start(new PlugInToolkit);
  Manager m;
  m.MarkDocumentInitialized(drawing);
  COV4View* view = m.GetViewForDocument(drawing);
  ASSERT_NE(view, nullptr);
  // Set by hand so that the 0 after the call shows the failed load clearing it, and not a flag
  // that was never raised.
  view->m_modelLoaded = 1;
  EXPECT_EQ(m.LoadModel(drawing, 1), 0);
  EXPECT_EQ(view->m_modelLoaded, 0);
  g_failLoads = false;
}

TEST_F(DocumentManager, RenderSelectionAndTheLoadsMeter) {
  AcApDocument* drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
  start(new PlugInToolkit);
  Manager m;
  m.MarkDocumentInitialized(drawing);
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, ss), RTNORM);
  COV4ObjectCollection all(ss);
  // The selection set can go as soon as the collection is built, because everything below works
  // from the collection alone.
  acedSSFree(ss);
  // At least two objects are needed: one to select and one that must stay outside the selection.
  ASSERT_GT(all.Count(), 1);
  // Only the first object is put in the pickfirst set, which is where SelectObjectsToRender finds
  // the single object it reports.
  COV4ObjectCollection(all.GetAt(0)).SetPickfirst();
  EXPECT_EQ(m.SelectObjectsToRender(true), 1);
  const AcDbObjectId first = all.GetAt(0), second = all.GetAt(1);
  EXPECT_TRUE(m.IsInRenderSelection(&first));
  EXPECT_FALSE(m.IsInRenderSelection(&second));
  EXPECT_FALSE(m.IsInRenderSelection(nullptr));
  m.ClearRenderSelection();
  EXPECT_FALSE(m.IsInRenderSelection(&first));
  EXPECT_FALSE(m.IsRenderSelectedOnly(drawing));

  ov4test::AppObject app({{50507, u"Loading model"}, {50503, u"Reading faces"}, {50504, u"Making meshes"}}, false);
  ovacad_clear_records();  // what earlier loads of this program showed
  // Seven codes leave six records, three pairs of a meter running from 0 to 100 and a restore. The
  // fraction 0.5 leaves no record of its own, and every call, the one with 7 included, must answer
  // 1.
  for (int code : {1, 2, 100, 102, 200, 202, 7}) EXPECT_EQ(LoadModelProgressCallback(code, 0.5f, nullptr), 1);
  EXPECT_EQ(ovacad_status_bar_record(),
            (std::vector<std::u16string>{u"meter Loading model 0 100", u"restore", u"meter Reading faces 0 100", u"restore",
                                         u"meter Making meshes 0 100", u"restore"}));
}

// The manager reads the drawing storage's own flags; without the storage class there are none.
TEST_F(DocumentManager, TheReloadFlagsComeFromTheDrawingsStorage) {
  // Makes the protected member callable, so that the manager's own reading is tested and not the
  // override in Manager.
  struct Reader : COV4DocumentManager {
    using COV4DocumentManager::ReadReloadFlags;
  } m;
  AcApDocument* drawing = open();
  ov4test::AppObject app({}, false);
  COV4ReloadFlags flags;
  EXPECT_FALSE(m.ReadReloadFlags(drawing, flags));
  EXPECT_FALSE(m.IsRenderSelectedOnly(drawing));
  // Registration comes after the two checks above because they need the class to be absent. The
  // hierarchy has to be rebuilt after rxInit before the new class can be used.
  COV4DocumentStorage::rxInit();
  acrxBuildClassHierarchy();
  COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
  ASSERT_NE(s, nullptr);
  s->SetForceReload(TRUE);  // no access check: open for read will do
  s->SetIgnoreChanges(TRUE);
  s->close();
  ASSERT_TRUE(m.ReadReloadFlags(drawing, flags));
  EXPECT_EQ(flags.forceReload, 1);
  EXPECT_EQ(flags.ignoreChanges, 1);
  EXPECT_EQ(flags.renderSelectedOnly, 0);
  s = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  s->SetRenderSelectedOnly(TRUE);
  s->close();
  EXPECT_TRUE(m.IsRenderSelectedOnly(drawing));
}

// The drawing's HDR background through its storage: a ".HDR" file whose first 50 bytes lack the
// Radiance mark is refused with string 276 on the command line and no view is kept; a Radiance
// file loads into a view of its own with the stored projection, tone operator and brightness.
TEST_F(DocumentManager, TheStorageLoadsOnlyRadianceFilesAsHdrBackgrounds) {
  AcApDocument* drawing = open();
  start(new PlugInToolkit);
  ov4test::AppObject app({{276, u"%s is not a Radiance HDR file."}}, false);
  COV4DocumentStorage::rxInit();
  acrxBuildClassHierarchy();
  COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
  ASSERT_NE(s, nullptr);
  // The storage arrives open for read, while the background setters below need it open for write.
  ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
  EXPECT_FALSE(s->LoadHDRBackground());  // no file named
  const std::u16string plain = u"C:\\Skies\\PLAIN.HDR", sky = u"C:\\Skies\\sky.hdr";
  ov4test::write_text(plain, std::string(60, ' ') + "#?RADIANCE\n");  // the mark past byte 50
  std::string rgbe = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n";
  // Four pixels of four bytes fill the 2 by 2 picture. Radiance run-length scanlines start at a
  // width of 8, so pixels this narrow are stored flat.
  for (int i = 0; i < 4; ++i) rgbe += std::string("\x80\x40\x20\x81", 4);
  ov4test::write_text(sky, rgbe);
  s->SetHDRBackgroundProjection(3);
  s->SetHDRBackgroundToneOperator(2);
  s->SetHDRBackgroundBrightness(1.5);
  s->SetHDRBackgroundFilename(sky.c_str());
  ASSERT_TRUE(s->LoadHDRBackground());
  COV4View* view = s->GetHDRBackgroundView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Projection(), 3);
  EXPECT_EQ(view->ToneOperator(), 2);
  EXPECT_FLOAT_EQ(view->Brightness(), 1.5f);

  // The view of the sky file is still held here, so the null view below shows that a refused file
  // also drops the background loaded before it.
  s->SetHDRBackgroundFilename(plain.c_str());
  // Remembers where the transcript ends, so that only the text added by the refused load is
  // compared. That text is string 276 with the full path in place of %s, followed by a line end.
  const size_t before = drawing->transcript().size();
  EXPECT_FALSE(s->LoadHDRBackground());
  EXPECT_EQ(drawing->transcript().substr(before), u"C:\\Skies\\PLAIN.HDR is not a Radiance HDR file.\n");
  EXPECT_EQ(s->GetHDRBackgroundView(), nullptr);
  s->close();
}

}  // namespace
