// Interim: the decal list is read as empty and written as an empty group until the core's decal
// record is here.
#include "ov4acad/object_properties.h"
_OV3_DECAL* ac_read_decal_list(resbuf*, ac_xform) { return nullptr; }
int ac_store_decal_list(const _OV3_DECAL*, resbuf* data) { return ac_xd_set_group(3100, data, nullptr); }
_OV3_DECAL* ac_new_decal(void) { return nullptr; }
