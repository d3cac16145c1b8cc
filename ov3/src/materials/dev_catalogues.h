#pragma once
// The builders' walks over a catalogue tree, and the two catalogues compiled into the core. Visible
// outside the library only for the core's own tests, which walk trees of their own.
#include <cstdio>

#include "ov3/dev_builders.h"

#define OV3_DEV_VISIBLE __attribute__((visibility("default")))

// Writes one luminaire text line a leaf; the number of lines.
OV3_DEV_VISIBLE int ov_dev_write_lightlib_text(const _OV3_DEV_NODE* root, FILE* text);
// Writes one material a leaf into the library; the number stored.
OV3_DEV_VISIBLE int ov_dev_write_matlib_tree(const _OV3_DEV_NODE* root, HANDLE library);
// Reads luminaire text lines (split at the separator) into the library: the number stored.
// `importer` selects the importer's field layout, `ies_folder` where IES files are found.
OV3_DEV_VISIBLE int ov_dev_read_lightlib_text(FILE* text, int separator, HANDLE library, const WCHAR* ies_folder,
                                              int importer, FILE* errors);

// The luminaire catalogue is read by the build's picture writer too, the material catalogue by the
// editor's tests of library materials.
extern OV3_DEV_VISIBLE const _OV3_DEV_NODE ov_dev_luminaire_tree[];
extern OV3_DEV_VISIBLE const _OV3_DEV_NODE ov_dev_material_tree[];
