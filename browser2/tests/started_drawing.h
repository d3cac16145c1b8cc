#pragma once
// A drawing open in the CAD stand-in with the application started over it as the plug-in starts:
// without its panels, the toolkit making the plug-in's documents, the drawing's document and view
// ready.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4View.h>

#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ov4test {

class PlugInDocuments : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

class StartedDrawing : public scenetest::SceneObjects {
 protected:
  // Opens the drawing and starts the application with the string table given.
  void open_started(const std::string& dxf, const std::vector<std::pair<int, std::u16string>>& strings) {
    scenetest::SceneObjects::SetUp();
    drawing = open(dxf);
    app = std::make_unique<AppObject>(strings);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInDocuments);
    // Made current once, as the plug-in activates a drawing, the drawing's document works on the
    // render host's document of the drawing (its materials among it) from then on; otherwise it
    // keeps a document of its own, enough for settings and dialogs.
    if (bindAsCurrent) toolkit->CurrentAcadDoc(nullptr);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    rdoc = g_pOV4->GetToolkitObject()->SpecificAcadDoc(drawing);
    ASSERT_NE(rdoc, nullptr);
    view = g_pOV4->GetDocumentManager()->GetViewForDocument(drawing);
    ASSERT_NE(view, nullptr);
  }

  bool bindAsCurrent = false;
  std::unique_ptr<AppObject> app;
  AcApDocument* drawing = nullptr;
  COV4Doc* rdoc = nullptr;
  COV4View* view = nullptr;
};

}  // namespace ov4test
