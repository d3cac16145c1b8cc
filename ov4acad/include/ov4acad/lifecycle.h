#pragma once
// The render host's life in the CAD program: one render document per open drawing, the current
// one chosen whenever the host is entered, and what happens for every drawing it loads.
#include <windows.h>

#include "ov4acad/xdata.h"
#include "ov3/library_file.h"
#include "ov3/search_paths.h"
#include "rxregsvc.h"

#include <cstdint>

struct _OV3_DOCUMENT;

// One open drawing and its render document (owned by the entry).
struct ac_doc_entry {
  ac_doc_entry* next;
  _OV3_DOCUMENT* doc;
  int flags;     // bit 0: the drawing has been read into the render document
  intptr_t key;  // the CAD document
};

OV4_API AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);
// For every drawing loaded (the first also starts the core): 1 ready, 0 failed.
OV4_API int ov_acad_initialize(void);
// Ends the core and closes the render documents; the result of removing the reactors.
OV4_API int ov_acad_terminate(void);

// Brackets every operation of the render host; both return 1.
OV4_API int enter_ov(void);
OV4_API int leave_ov(void);
OV4_API _OV3_DOCUMENT* get_document_from_list(intptr_t key);
OV4_API _OV3_DOCUMENT* get_current_document(void);
// 1 read now, 2 read before, 0 when the current drawing has no render document.
OV4_API int init_current_doc(void);
OV4_API int acad_set_ac_main_doc(_OV3_DOCUMENT* doc);
OV4_API _OV3_DOCUMENT* host_get_current_doc(void);
OV4_API const WCHAR* host_get_model_path(void);
OV4_API int ov_acad_close_doc(void);
// Reads new string tables (the core's with its font lines, the host's without) from the paths
// given; a table is replaced only when its file was read. Returns 1.
OV4_API int ac_reset_string_tables(const WCHAR* core_path, const WCHAR* host_path);
// The scene-object library's own file and library searches, handed to the core.
OV4_API int ac_install_new_findfile(OV3_FINDFILE_FUNC find);
OV4_API int ac_install_new_lib_search(OV3_LIBFILE_SEARCH_FN search);
// Keeps the supplier of the string file's path (the render host reads its own). Returns 1.
OV4_API int ac_set_get_uni_path(void* supplier);
// The mode the placing of lights works in (1 at start). Returns 1.
OV4_API int ac_lighting_ui(int mode);

// Erases the drawing's proxy entities of the application "Orvista" whose classes are still unknown
// (objects no loaded class can read); a proxy of a class known now was read before its class was
// registered (the drawing opened before the module loaded) and stays, as do proxies of other
// applications. Returns 1.
OV4_API int delete_ov_proxy_objects(void);

namespace ov4 {
// A new render document for the current drawing, at the head of the list and current. first:
// the module's first start (the remembered drawing stays). Null when the core cannot open one.
_OV3_DOCUMENT* add_render_document(bool first);
// The end of a drawing: its entry and render document go.
void remove_document(intptr_t key);
// Closes every render document and empties the list.
void clear_documents();
// Set whenever entering chooses another render document; the control window clears it.
int& control_refresh_flag();
const WCHAR* drawing_name();
// The current drawing's name (without extension) and folder taken again from DWGNAME and
// DWGPREFIX; host_get_model_path gives the folder.
void refresh_drawing_name();
int lighting_ui_mode();
// The file version (major, minor, build) of a module file in the ANSI code page; 0 without one.
int read_module_version(const char* file, int version[3]);
// The version read at the first start (0.0.0 before), the CAD program's release at the last load.
const int* module_version();
const int* host_release();
}  // namespace ov4
