// Material and plant previews: thin bindings of a caller's window to the core's previewers.
#include "ov3objects/preview.h"

#include <cstring>

#include "core_entry.h"
#include "ov3/dialogs.h"
#include "ov3/preview_instance.h"
#include "ov3/previewer.h"
#include "ov3objects/document.h"
#include "ov3objects/material.h"
#include "ov3objects/plant.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

namespace {

// A copy of a preview picture: the copy takes the picture's own depth (8 bits with the core's
// palette, else 24), so the row lengths agree and the bytes fit.
COv3DibSection* copy_picture(const void* bits, int width, int height, int depth, int row_length) {
  if (!bits || width <= 0 || height <= 0) return nullptr;
  auto* copy = new COv3DibSection(width, height, depth <= 8 ? 8 : 24);
  if (!copy->Bits() || copy->Linelen() != row_length) {
    delete copy;
    return nullptr;
  }
  std::memcpy(copy->Bits(), bits, size_t(row_length) * size_t(height));
  return copy;
}

}  // namespace

// ---- Material preview -----------------------------------------------------------------------------

COv3MaterialPreview::COv3MaterialPreview() {
  instance_ = new _OV3_PREVIEW_INSTANCE{};
  instance_->count = 1;
  instance_->slots = new _OV3_PREVIEW_SLOT{};
  instance_->current = 0;
  instance_->bitmaps_not_cached = 1;
}

COv3MaterialPreview::~COv3MaterialPreview() {
  if (!instance_) return;
  ClosePreviewInstance(instance_);
  ov_term_previewer(&instance_->engine);
  if (instance_->slots->image) DeleteObject(instance_->slots->image);
  delete instance_->slots;
  delete instance_;
}

int COv3MaterialPreview::Init(HWND window, COv3Doc* doc) {
  if (!instance_) return 0;
  ov_set_mat_doc(doc ? doc->Data() : nullptr);
  instance_->slots->window = window;
  // The instance takes the caller's material into its slot; a start that reloads slots frees the
  // slot's material, which here is the caller's and not the instance's to free.
  _OV3_MATERIAL* shown = instance_->slots->root;
  instance_->slots->flags &= ~1u;
  instance_->slots->root = instance_->slots->edited = nullptr;
  return InitPreviewInstance(window, instance_, shown);
}

COv3Material* COv3MaterialPreview::Material() { return material_; }

int COv3MaterialPreview::SetMaterial(COv3Material* material) {
  Begin();
  material_ = material;
  _OV3_MATERIAL* record = nullptr;
  if (material) {
    material->SetDontCacheBitmaps(1);
    record = material->Data();
  }
  _OV3_PREVIEW_SLOT* slot = instance_->slots;
  slot->root = slot->edited = record;
  if (record)
    slot->flags |= 1u;
  else
    slot->flags &= ~1u;
  End();
  return 1;
}

int COv3MaterialPreview::SetPreviewScaleType(int type) {
  if (!instance_) return 0;
  instance_->scale_type = type;
  return 1;
}

int COv3MaterialPreview::PreviewScaleType() { return instance_ ? instance_->scale_type : 0; }

void* COv3MaterialPreview::PreviewDibSection() {
  if (!instance_ || !instance_->slots->image) return reinterpret_cast<void*>(-1);
  return instance_->slots->image;
}

COv3DibSection* COv3MaterialPreview::PreviewDibSectionCopy() {
  if (!instance_ || !instance_->redraw) return nullptr;
  Begin();
  COv3DibSection* copy = nullptr;
  DIBSECTION dib{};
  const _OV3_PREVIEW_SLOT* slot = instance_->slots;
  if (slot->image && slot->image_bits && GetObjectW(slot->image, sizeof dib, &dib) == int(sizeof dib))
    copy = copy_picture(slot->image_bits, instance_->width, instance_->height, dib.dsBm.bmBitsPixel,
                        dib.dsBm.bmWidthBytes);
  End();
  return copy;
}

int COv3MaterialPreview::Update(int event) {
  if (instance_ && instance_->redraw) ov_SetPreviewEvent(instance_, event);
  return 1;
}

// The lock as the core's dialogs take it: a pass in progress gives way at its next row.
void COv3MaterialPreview::Begin() {
  if (instance_ && instance_->redraw) ov_preview_lock(instance_);
}

void COv3MaterialPreview::End() {
  if (instance_ && instance_->redraw) ov_preview_unlock(instance_);
}

// ---- Plant preview --------------------------------------------------------------------------------
// The plant previewer belongs to the core's dialogs; it is bound by name, as the plant editor is.

namespace {

using StartFn = int (*)(_OV3_DOCUMENT*);
using VoidFn = int (*)();
using DrawFn = int (*)(_OV3_PLANT*, HWND, HBITMAP, void*, int, int, int);
using EventFn = int (*)(int, int);

}  // namespace

COv3PlantPreview::COv3PlantPreview() = default;

COv3PlantPreview::~COv3PlantPreview() {
  if (!initialised_) return;
  if (const auto stop = ov3_core_entry_as<VoidFn>("term_plant_previewer")) stop();
  // The previewer outlives this preview: it must not keep the definition or the picture, which go
  // now, as the targets of a later request.
  if (const auto draw = ov3_core_entry_as<DrawFn>("ov_pre_draw_plant"))
    draw(nullptr, nullptr, nullptr, nullptr, 0, depth_, season_);
  if (bitmap_) DeleteObject(bitmap_);
}

int COv3PlantPreview::Init(HWND window, COv3Doc* doc) {
  if (initialised_) return 1;
  window_ = window;
  if (!doc) {
    COv3Toolkit* toolkit = ov3_toolkit();
    doc = toolkit ? toolkit->CurrentDocument() : nullptr;
  }
  doc_ = doc;
  season_ = doc ? doc->Season() : 0;
  const auto start = ov3_core_entry_as<StartFn>("init_plant_previewer");
  if (!start) return 0;
  RECT client{};
  GetClientRect(window, &client);
  width_ = client.right - client.left;
  height_ = client.bottom - client.top;
  if (width_ <= 0 || height_ <= 0) return 0;
  bitmap_ = ov_make_dib_section(&bits_, &row_length_, &depth_, width_, height_);
  if (!bitmap_ || !bits_) {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    bits_ = nullptr;
    return 0;
  }
  start(doc ? doc->Data() : nullptr);
  initialised_ = 1;
  return 1;
}

COv3PlantDef* COv3PlantPreview::PlantDef() { return def_; }

int COv3PlantPreview::SetPlantDef(COv3PlantDef* def) {
  Begin();
  def_ = def;
  End();
  return 1;
}

int COv3PlantPreview::RenderMethod() { return method_; }

int COv3PlantPreview::SetRenderMethod(int method) {
  method_ = method;
  return 1;
}

void* COv3PlantPreview::PreviewDibSection() { return bitmap_; }

COv3DibSection* COv3PlantPreview::PreviewDibSectionCopy() {
  if (!initialised_) return nullptr;
  Begin();
  COv3DibSection* copy = copy_picture(bits_, width_, height_, depth_, row_length_);
  End();
  return copy;
}

int COv3PlantPreview::Update(int event) {
  if (!initialised_ || !def_ || !def_->Data()) return 0;
  const auto draw = ov3_core_entry_as<DrawFn>("ov_pre_draw_plant");
  const auto post = ov3_core_entry_as<EventFn>("ov_SetTreePreviewEvent");
  if (!draw || !post) return 0;
  // The previewer takes the gap after each row's pixels, not the row's length.
  const int pixel_bytes = depth_ <= 8 ? 1 : 3;
  draw(static_cast<_OV3_PLANT*>(def_->Data()), window_, bitmap_, bits_, row_length_ - width_ * pixel_bytes, depth_,
       season_);
  post(event, method_);
  return 1;
}

void COv3PlantPreview::Begin() {
  if (const auto enter = ov3_core_entry_as<VoidFn>("enter_plant_cs")) enter();
}

void COv3PlantPreview::End() {
  if (const auto leave = ov3_core_entry_as<VoidFn>("leave_plant_cs")) leave();
}
