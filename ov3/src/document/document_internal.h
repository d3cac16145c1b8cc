#pragma once
// What the core's geometry builders tell the document they fill.
struct _OV3_DOCUMENT;

// New primitives joined the document: its voxel grid and screen frustums no longer cover the scene.
// Clears the grid-built flag (0x20), which hosts test before they build a grid, and marks the
// acceleration structures invalid, so that the next preparation rebuilds both, also for an
// unchanged camera.
void ov_document_geometry_added(_OV3_DOCUMENT* document);
