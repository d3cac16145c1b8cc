// The drawing's stored animations as the ray-trace page lists them, and the page's new, edit and
// delete on them. The names come from the CAD thread (request 900) and are kept in the order the
// list shows them, so that a list index names its animation.
#include "ov4acad/animation_dialogs.h"
#include "ov4acad/animation_window.h"

#include "host_parts.h"
#include "radiosity_run.h"
#include "render_windows.h"

#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"

#include <win32/text.h>
#include <win32/user.h>

#include <cstring>

namespace {

constexpr int kList = 1240, kEdit = 1147, kDelete = 1149, kInsert = 1150, kRender = 1396;
constexpr int kPrefixLength = 10;  // "OV3_APATH_"

struct NameNode {
  NameNode* next;
  WCHAR name[256];
};
NameNode* g_names = nullptr;

void free_names() {
  while (g_names) {
    NameNode* next = g_names->next;
    ov_free(g_names);
    g_names = next;
  }
}

// Request 900's routine: each stored animation's name goes in front of the list.
int collect(const WCHAR* key) {
  auto* n = static_cast<NameNode*>(ov_calloc(1, sizeof(NameNode)));
  if (!n) return 0;
  lstrcpynW(n->name, lstrlenW(key) >= kPrefixLength ? key + kPrefixLength : key, 256);
  n->next = g_names;
  g_names = n;
  return 1;
}

// The names into the list box; how many.
int fill_names(HWND list) {
  if (list) SendMessageW(list, LB_RESETCONTENT, 0, 0);
  free_names();
  ac_host_request(900, reinterpret_cast<void*>(&collect));
  int count = 0;
  for (const NameNode* n = g_names; n; n = n->next, ++count)
    if (list) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->name));
  return count;
}

// The stored animation of the list's row, read from the drawing (null when gone); the caller frees it.
_OV3_ANIMATION* read_row(int index) {
  const NameNode* n = g_names;
  for (; n && index > 0; --index) n = n->next;
  if (!n || index < 0) return nullptr;
  _OV3_ANIMATION* a = ac_new_animation();
  lstrcpynW(a->name, n->name, 256);
  CharUpperW(a->name);
  if (!ac_host_request(903, a)) {
    ac_free_animation(a);
    return nullptr;
  }
  return a;
}

int new_entry(HWND page, const WCHAR* name) {
  _OV3_ANIMATION* a = ac_new_animation();
  lstrcpynW(a->name, name, 256);
  a->quality = 2;
  a->lens = 30;
  a->reflections = a->refractions = 3;
  a->jitter = 0.1;
  a->focal_distance = 3;
  a->f_stop = 3.5;
  a->width = 320, a->height = 240;
  a->number_width = 5;
  a->fps = 15;
  a->compressor = 0x32337669;  // "iv32"
  a->compressor_quality = 10000;
  lstrcpynW(a->image_format, u"tga", 16);
  lstrcpynW(a->movie_type, u"avi", 16);
  a->stored_value = 1;
  if (const _OV3_DOCUMENT* d = host_get_current_doc()) {
    const _OV3_RENDER_VIEW& v = d->views[0];
    a->brightness = v.brightness;
    a->contrast = v.contrast;
    a->tone_operator = v.tone_operator;
    a->indirect = v.indirect;
    a->ambient = d->raytrace_ambient;
  }
  ac_edit_animation_settings(page, a);
  ac_free_animation(a);
  return 1;
}

int edit_entry(HWND page, int index) {
  _OV3_ANIMATION* a = read_row(index);
  if (!a) return 0;
  ac_edit_animation_settings(page, a);
  ac_free_animation(a);
  return 1;
}

int delete_entry(HWND, int index) {
  _OV3_ANIMATION* a = read_row(index);
  if (!a) return 0;
  const int r = ac_host_request(905, a->name);
  ac_free_animation(a);
  return r;
}

// The list's animation opened in the animation window, from which the user plays and renders it.
void render_entry(HWND page, int index) {
  const NameNode* n = g_names;
  for (; n && index > 0; --index) n = n->next;
  if (!n || index < 0) return;
  WCHAR name[256];
  lstrcpynW(name, n->name, 256);
  CharUpperW(name);
  ac_open_animation(page, name);
}

}  // namespace

void ac_fill_animation_list(HWND page) {
  const int count = fill_names(GetDlgItem(page, kList));
  if (count > 0) {
    SendDlgItemMessageW(page, kList, LB_SETCURSEL, 0, 0);
    for (int id : {kEdit, kDelete, kInsert}) EnableWindow(GetDlgItem(page, id), TRUE);
    InvalidateRect(GetDlgItem(page, kInsert), nullptr, TRUE);
    EnableWindow(GetDlgItem(page, kRender), ac_raytrace_allowed() ? TRUE : FALSE);
  } else {
    for (int id : {kEdit, kInsert, kDelete, kRender}) EnableWindow(GetDlgItem(page, id), FALSE);
  }
}

void ov4::install_animation_list(HostParts& parts) {
  parts.fill_animation_list = [](HWND list) { fill_names(list); };
  parts.new_animation = new_entry;
  parts.edit_animation = edit_entry;
  parts.delete_animation = delete_entry;
  parts.render_animation = render_entry;
}
