#pragma once
// Material and plant previews in a caller's window: each starts the core's previewer for its kind
// (a rendering thread of the core), hands it the object to show, asks for redraws and gives out the
// current picture, directly or as a copy. The previewer draws concurrently with the caller: change
// the previewed object and copy pictures between Begin and End.
#include "ov3objects/base.h"

class COv3Doc;
class COv3DibSection;
class COv3Material;
class COv3PlantDef;
struct _OV3_PREVIEW_INSTANCE;

class OV3OBJ_API COv3MaterialPreview : public COv3Base {
 public:
  COv3MaterialPreview();
  ~COv3MaterialPreview() override;
  COv3MaterialPreview(const COv3MaterialPreview&) = delete;
  COv3MaterialPreview& operator=(const COv3MaterialPreview&) = delete;

  // Binds the window and the document (null: none) and starts the previewer's thread; 0 without
  // an instance.
  virtual int Init(HWND window, COv3Doc* doc);
  virtual COv3Material* Material();
  // Shows the material (not owned; its bitmaps are no longer cached). 1.
  virtual int SetMaterial(COv3Material* material);
  virtual int SetPreviewScaleType(int type);
  virtual int PreviewScaleType();
  // The picture's bitmap handle; (void*)-1 before there is one to show.
  virtual void* PreviewDibSection();
  // A copy of the picture at its own depth, owned by the caller; null before Init or without one.
  virtual COv3DibSection* PreviewDibSectionCopy();
  // Asks the running previewer for a new picture (event nonzero: wait for it). 1.
  virtual int Update(int event);
  void Begin();
  void End();

 private:
  _OV3_PREVIEW_INSTANCE* instance_ = nullptr;
  COv3Material* material_ = nullptr;
};

class OV3OBJ_API COv3PlantPreview : public COv3Base {
 public:
  COv3PlantPreview();
  ~COv3PlantPreview() override;
  COv3PlantPreview(const COv3PlantPreview&) = delete;
  COv3PlantPreview& operator=(const COv3PlantPreview&) = delete;

  // Binds the window and the document (null: the toolkit's current one), starts the process's plant
  // previewer and makes the picture at the window's client size; 0 when the picture cannot be made.
  virtual int Init(HWND window, COv3Doc* doc);
  virtual COv3PlantDef* PlantDef();
  virtual int SetPlantDef(COv3PlantDef* def);
  // 1 the outline, 2 the ray-traced view, 3 both (the previewer's request modes); 2 at first.
  virtual int RenderMethod();
  virtual int SetRenderMethod(int method);
  virtual void* PreviewDibSection();
  // A copy of the picture at its own depth, owned by the caller; null before Init.
  virtual COv3DibSection* PreviewDibSectionCopy();
  // Hands the definition to the previewer and asks for a pass (event nonzero: wait for it); 0
  // without a definition or before Init, else 1.
  virtual int Update(int event);
  // The lock is the plant previewer's, shared by every plant preview of the process.
  void Begin();
  void End();

 private:
  COv3PlantDef* def_ = nullptr;
  COv3Doc* doc_ = nullptr;
  int season_ = 0;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  int row_length_ = 0;
  int depth_ = 0;
  HWND window_ = nullptr;
  int initialised_ = 0;
  int height_ = 0, width_ = 0;
  int method_ = 2;
};
