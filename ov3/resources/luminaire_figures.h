#pragma once
// The pictures of the shipped luminaires: one small line figure per kind of fixture, drawn with
// pens and brushes through any DC (a metafile DC at build time).
#include <windows.h>

#include <string>

enum OvLuminaireFigure { OV_FIGURE_PENDENT, OV_FIGURE_RECESSED, OV_FIGURE_WALL, OV_FIGURE_FLOOR, OV_FIGURE_TRACK };

// The figure of a catalogue's top-level folder; false for a folder no figure belongs to.
bool ov_luminaire_figure_of(const std::u16string& folder, OvLuminaireFigure* figure);
// Draws the figure with its top left at (0, 0), leaving the DC's objects and fill mode as they were.
// The number of shapes drawn (lines, polylines, polygons, rectangles and ellipses).
int ov_draw_luminaire_figure(HDC dc, OvLuminaireFigure figure);
