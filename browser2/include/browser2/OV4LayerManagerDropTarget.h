#pragma once
// The materials-by-layer panel's drop target: it takes material items dragged out of the content
// browser and gives them to the row under the pointer; anything else is refused.
#include <browser2/OV4BaseDropTarget.h>

class COV4LayerManager;

class COV4LayerManagerDropTarget : public COV4BaseDropTarget {
 public:
  DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  void OnDragLeave(CWnd* window) override;

 private:
  // The single layer-material panel, when it has its window.
  static COV4LayerManager* Panel();
};
