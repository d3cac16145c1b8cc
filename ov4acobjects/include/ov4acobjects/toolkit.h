#pragma once
// The toolkit inside the CAD program: one scene document for every drawing, kept in the drawing's
// render document; the drawing applications the scene objects keep their data under; and the
// callbacks through which the render host and the core reach the toolkit (model-loading progress,
// file finding, library search, material browsing, a drawing's end). One instance exists at a time;
// the callbacks reach it only through the library's toolkit pointer, so that a derived toolkit's
// replacements answer them.
#include "ov3objects/toolkit.h"
#include "ov4acobjects/api.h"

class AcApDocument;
class COv4AcDoc;

class OV4AC_API COv4AcToolkit : public COv3Toolkit {
 public:
  COv4AcToolkit();
  // Deletes the current document; the documents of other drawings stay with their drawings.
  ~COv4AcToolkit() override;

  // The active drawing's document, made (and the drawing prepared) the first time it is asked for
  // and bound to the drawing's render document on every call; bit 0 of flags is set only on the
  // call that made the document for a drawing without stored render settings. Null when the
  // drawing has no render document or no document could be made.
  virtual COv4AcDoc* CurrentAcadDoc(int* flags);
  // That drawing's document (made, not bound, when it has none yet); null when the render host
  // keeps no render document for the drawing.
  virtual COv4AcDoc* GetOvDoc(AcApDocument* drawing);
  // Told before a drawing ends, while its document still exists. -1.
  virtual int AcadDocToBeDestroyed(COv4AcDoc* doc, AcApDocument* drawing);
  virtual int IgnoreAllDocumentChanges(int on);
  virtual int DisableRenderingSaveRequest(int on);
  virtual int SetToolkitRequest(int on);
  // The core's material library browser: above 0 when a material was chosen into both buffers.
  virtual int BrowseMaterial(WCHAR* name, WCHAR* library, HWND parent);
  // The factory of every drawing's document: a derived toolkit makes its own document class here.
  virtual COv4AcDoc* AllocateNewDocument();
  // A non-null path replaces the core's or the render host's string table.
  virtual int LoadUnicodeFiles(WCHAR* coreTable, WCHAR* hostTable);
  // Registers the drawing applications and installs the callbacks: 1, then 2 on every later call.
  virtual int AcInit();

  // The document CurrentAcadDoc returned last; null after a drawing's end took it.
  COv4AcDoc* CurrentDocumentOfDrawing() { return current_; }
  // A document that goes is no longer the current one.
  void ForgetDocument(COv4AcDoc* doc);

 private:
  COv4AcDoc* current_ = nullptr;
  int acad_initialised_ = 0;
};

// The toolkit of the process: the one constructed last and not yet destroyed.
OV4AC_API COv4AcToolkit* ov4ac_toolkit();
