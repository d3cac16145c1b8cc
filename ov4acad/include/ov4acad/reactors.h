#pragma once
// The drawing reactors: a database reactor per drawing notes appended, modified and erased
// objects and marks what the next rendering reloads (document flag 0x4 the geometry, 0x40 the
// lights; the panorama-changed and clipping-planes-changed flags below); an editor reactor follows
// SETVAR and VIEWRES; a document-manager reactor offers to save a drawing's unsaved rendering when
// the drawing ends and then ends its render document.
#include "ov4acad/xdata.h"

#include <atomic>
#include <string>

class AcDbObject;
struct _OV3_DOCUMENT;

// Adds a database reactor to the working database (the drawing being loaded) and, the first time,
// the editor and document-manager reactors. 1.
OV4_API int ov_acad_set_reactors(void);
// Takes every reactor out of what it watches and deletes it. 1.
OV4_API int ov_acad_remove_reactors(void);
// The note of one appended, modified or erased object: 1 when it marked something.
int ac_note_object_change(const AcDbObject* object);
// Offers to save the document's rendering when it has one not yet written to a file.
void ac_offer_save_rendering(_OV3_DOCUMENT* doc);

namespace ov4 {
// What the render windows read and clear: set while the panorama dialog changes panorama entities
// (no note is taken of them then); a panorama entity changed; a clipping plane changed. Set while
// the CAD program's SETVAR runs (no note is taken of any object then).
int& panorama_edit_flag();
int& panorama_changed_flag();
std::atomic<int>& clip_planes_changed_flag();
int& setvar_running_flag();
// The file a document's rendering was last saved to (empty before).
std::u16string& saved_image_name(_OV3_DOCUMENT* doc);
// How many database reactors are added (one per drawing loaded since the module started).
int database_reactor_count();
}  // namespace ov4
