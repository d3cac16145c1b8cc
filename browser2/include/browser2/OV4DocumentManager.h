#pragma once
// The document manager: one render view for every drawing the plug-in serves, which drawings are
// ready for rendering work and which are on their way out, whether a drawing's model must be
// loaded before the next rendering, the load itself, and the objects a render-selected-only
// rendering renders.
#include <browser2/OV4Doc.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include "ov4acobjects/document.h"
#include "ov4acobjects/view.h"

#include <unordered_map>
#include <vector>

// What the manager reads of a drawing's storage object.
struct COV4ReloadFlags {
  int forceReload = 0;
  int ignoreChanges = 0;
  int renderSelectedOnly = 0;
};

class COV4DocumentManager : public IOV4EventSink {
 public:
  COV4DocumentManager();
  ~COV4DocumentManager() override;

  COV4View* GetViewForDocument(AcApDocument* doc, int* created = nullptr);
  void DeleteView(AcApDocument* doc);
  void DeleteAllViews();
  int LoadModel(AcApDocument* doc, int flag);
  int IsLoadModelRequired(AcApDocument* doc);
  bool IsRenderSelectedOnly(AcApDocument* doc);
  bool IsDocumentInitialized(AcApDocument* doc) const;
  bool IsDocumentDestroyed(AcApDocument* doc) const;
  bool IsDocumentValid(AcApDocument* doc) const;
  void MarkDocumentInitialized(AcApDocument* doc);
  void MarkDocumentDestroyed(AcApDocument* doc);
  void ClearRenderSelection();
  int SelectObjectsToRender(bool usePickfirst);
  bool IsInRenderSelection(const AcDbObjectId* id) const;
  void OnDocumentWillBeDestroyed(AcApDocument*) override {}

 protected:
  // The drawing's render document (the toolkit host's), null when it has none.
  virtual COV4Doc* DocumentOf(AcApDocument* doc);
  // The drawing storage's reload flags; false when the storage cannot be opened.
  virtual bool ReadReloadFlags(AcApDocument* doc, COV4ReloadFlags& flags);
  // Allocates a view; null when it cannot be made.
  virtual COV4View* NewView(AcApDocument* doc, COV4Doc* rdoc);

 private:
  std::unordered_map<AcApDocument*, COV4View*> m_views;
  std::vector<AcApDocument*> m_initialized;
  std::vector<AcApDocument*> m_destroyed;
  COV4ObjectCollection* m_renderSelection;
};

// The progress of a model load on the status bar's meter; always 1 (go on).
int LoadModelProgressCallback(int code, float fraction, void* drawing);
