// A plant definition: the core's plant record from a template, a library or a document block, the
// core's plant editor, and the material and image names its components use.
#include "ov3objects/plant.h"

#include "core_entry.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3objects/document.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "scratch_file.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <win32/text.h>

namespace {

void copy_in(WCHAR* field, int chars, const WCHAR* text) { lstrcpynW(field, text ? text : u"", chars); }

// Visits the component tree depth first: a component's next, branch and part links first, in that
// order, then the component itself. Kept on an explicit stack, so a long chain read from a file
// cannot exhaust the caller's stack.
template <class Visit>
void visit_components(_OV3_PLANT_COMPONENT* root, Visit visit) {
  std::vector<std::pair<_OV3_PLANT_COMPONENT*, int>> stack;
  if (root) stack.push_back({root, 0});
  while (!stack.empty()) {
    auto& [component, step] = stack.back();
    if (step == 3) {
      _OV3_PLANT_COMPONENT* done = component;
      stack.pop_back();
      visit(done);
      continue;
    }
    _OV3_PLANT_COMPONENT* links[3] = {component->next, component->branch, component->part};
    _OV3_PLANT_COMPONENT* child = links[step++];
    if (child) stack.push_back({child, 0});
  }
}

// Puts a new node holding text at the front of the list; false when the core heap is exhausted.
template <class Node>
bool push_name(Node*& list, const WCHAR* text) {
  auto* node = static_cast<Node*>(ov_calloc(1, sizeof(Node)));
  if (!node) return false;
  copy_in(node->name, 512, text);
  node->next = list;
  list = node;
  return true;
}

template <class Node>
int release_list(Node* list) {
  while (list) {
    Node* next = list->next;
    ov_free(list);
    list = next;
  }
  return 1;
}

bool set(const WCHAR* text) { return text && text[0]; }

}  // namespace

COv3PlantDef::COv3PlantDef(int kind) {
  plant_ = kind == 1 ? pl_standard_creeper_template()
                     : (kind == 2 ? pl_standard_groundcover_template() : pl_standard_tree_template());
}

COv3PlantDef::~COv3PlantDef() {
  if (plant_) free_plant(plant_);
}

int COv3PlantDef::Name(WCHAR* out) {
  std::memcpy(out, name_, sizeof(name_));
  return 1;
}
int COv3PlantDef::SetName(const WCHAR* name) {
  copy_in(name_, 512, name);
  return 1;
}
int COv3PlantDef::Library(WCHAR* out) {
  std::memcpy(out, library_, sizeof(library_));
  return 1;
}
int COv3PlantDef::SetLibrary(const WCHAR* library) {
  copy_in(library_, 512, library);
  return 1;
}
void* COv3PlantDef::Data() { return plant_; }

// ---- Library ----------------------------------------------------------------------------------------
int COv3PlantDef::Load() {
  _OV3_PLANT* loaded = ov_load_plant_from_library(name_, library_);
  if (!loaded) return 0;
  if (plant_) free_plant(plant_);
  plant_ = loaded;
  return 1;
}
int COv3PlantDef::Load(const WCHAR* name, const WCHAR* library) {
  SetName(name);
  SetLibrary(library);
  return Load();
}

int COv3PlantDef::Save(const FILETIME* stamp) {
  if (!plant_) return 0;
  if (stamp) ov_file_set_filetime(stamp);
  const DWORD result = ov_save_plant(name_, library_, plant_);
  if (stamp) ov_file_set_filetime(nullptr);
  return static_cast<int>(result);
}
int COv3PlantDef::Save(const WCHAR* name, const WCHAR* library, const FILETIME* stamp) {
  SetName(name);
  SetLibrary(library);
  return Save(stamp);
}

// ---- Editor -----------------------------------------------------------------------------------------
int COv3PlantDef::Edit(HWND parent, int allowSave) {
  using EditFn = int (*)(HWND, _OV3_PLANT**, WCHAR*, WCHAR*, WCHAR*);
  using PreviewerFn = int (*)(_OV3_DOCUMENT*);
  using StopFn = int (*)();
  using SaveFlagFn = int (*)(int);
  const auto edit = ov3_core_entry_as<EditFn>("ov_edit_plant");
  if (!edit) return 0;
  const auto start = ov3_core_entry_as<PreviewerFn>("init_plant_previewer");
  const auto stop = ov3_core_entry_as<StopFn>("term_plant_previewer");
  const auto saving = ov3_core_entry_as<SaveFlagFn>("ov_set_plantlib_interactive_save");
  COv3Toolkit* toolkit = ov3_toolkit();
  COv3Doc* doc = toolkit ? toolkit->CurrentDocument() : nullptr;
  if (start) start(doc ? doc->Data() : nullptr);
  if (saving) saving(allowSave);
  const int result = edit(parent, &plant_, text_, library_, name_);
  if (saving) saving(1);
  if (stop) stop();
  return result;
}

// ---- Name lists -------------------------------------------------------------------------------------
_OV3_PLANT_MATERIAL* COv3PlantDef::PlantMaterialList() {
  if (!plant_) return nullptr;
  _OV3_PLANT_MATERIAL* list = nullptr;
  bool ok = true;
  visit_components(plant_->root, [&](_OV3_PLANT_COMPONENT* c) {
    if (ok && set(c->material)) ok = push_name(list, c->material);
    if (ok && set(c->second_material)) ok = push_name(list, c->second_material);
  });
  if (!ok) {
    release_list(list);
    return nullptr;
  }
  return list;
}
int COv3PlantDef::ReleasePlantMaterialList(_OV3_PLANT_MATERIAL* list) { return release_list(list); }

_OV3_PLANT_MAP* COv3PlantDef::PlantMapList() {
  if (!plant_) return nullptr;
  _OV3_PLANT_MAP* list = nullptr;
  bool ok = true;
  visit_components(plant_->root, [&](_OV3_PLANT_COMPONENT* c) {
    if (ok && set(c->part_bitmap)) ok = push_name(list, c->part_bitmap);
  });
  if (!ok) {
    release_list(list);
    return nullptr;
  }
  return list;
}
int COv3PlantDef::ReleasePlantMapList(_OV3_PLANT_MAP* list) { return release_list(list); }

// ---- Document block ---------------------------------------------------------------------------------
// The record goes through a plant file of its own: the block holds the record's position, then the
// file after its first four bytes, so that positions in the block are positions in the file, then
// four bytes of no meaning.
int COv3PlantDef::Write(COv3WriteBuffer* buffer) {
  if (!buffer || ov3_grow_failed(buffer->Grow(4096))) return -1;
  if (!plant_) return 0;
  COv3ScratchFile scratch(u"PLA");
  if (!scratch.Fill(nullptr, 0)) return 0;
  const DWORD position = ov_plantfile_write_plant(scratch.Handle(), plant_, 0);
  const int64_t n = position ? scratch.Size() : -1;
  if (n < 4) return 0;
  const int64_t bytes = n + 4;
  if (bytes > 0x7fffffff - static_cast<int64_t>(buffer->Offset()) ||
      ov3_grow_failed(buffer->Grow(static_cast<int>(bytes))))
    return -1;
  BYTE* out = static_cast<BYTE*>(buffer->Buffer()) + buffer->Offset();
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(position >> (8 * i));
  if (!scratch.ReadAt(4, out + 4, n - 4)) return 0;
  std::memset(out + n, 0, 4);
  buffer->SetOffset(buffer->Offset() + static_cast<int>(bytes));
  return static_cast<int>(bytes);
}

// A block too short for its position word, or whose position lies outside it, is refused before any
// file is made.
int COv3PlantDef::Read(const void* data, int length) {
  if (!data || length < 4) return 0;
  const auto* block = static_cast<const BYTE*>(data);
  const uint32_t position = block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24;
  if (position < 4 || position >= static_cast<uint32_t>(length)) return 0;
  COv3ScratchFile scratch(u"PLA");
  if (!scratch.Fill(block + 4, length - 4)) return 0;
  _OV3_PLANT* read = ov_plantfile_read_plant(scratch.Handle(), position);
  if (!read) return 0;
  if (plant_) free_plant(plant_);
  plant_ = read;
  return 1;
}
