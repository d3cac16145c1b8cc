// The two pages of the ray-trace settings sheet: 208, the output (image size, projection, where the
// image goes, automatic saving, settings files), and 309, the quality (level, bounces, jitter,
// depth of field).
#include "page_controls.h"

#include <vector>

using namespace ov3acres;

// Builds the dialog templates 208 and 309 and appends them to the caller's resource module. The
// image-size and quality blocks come from two builders that take a top offset and return plain
// control lists, so another page can place the same controls lower down; both pages here pass 0.
// The builders are declared ahead because the page functions call them before their definitions,
// and they stand outside the unnamed namespace so that other source files can link to them.
std::vector<Control> ov3acres_rt_size_controls(short y0);
std::vector<Control> ov3acres_rt_quality_controls(short y0);

namespace {

// The assignment replaces the whole control list, so it has to come before the insert, which
// appends to it. At offset 0 the size block's lowest labels start at 36, and the rows added here
// have fixed positions from 56 down, so a taller block would run into them.
Dialog output_page() {
  Dialog d = page(208, u"^^4300Main");
  d.controls = ov3acres_rt_size_controls(0);
  d.controls.insert(d.controls.end(), {
      label(1447, u"^^5234Projection:", 7, 58, 60),
      drop_list(1319, 70, 56, 175),
      label(-1, u"^^5235Render into", 7, 76, 132),
      radio(1192, u"^^5236The render window", 14, 88, 122, true),
      radio(1191, u"^^5237The drawing's viewport", 14, 100, 122),
      label(1448, u"^^5244Loading the model", 143, 76, 102),
      check(1444, u"^^5238Select objects first", 149, 88, 92),
      check(1445, u"^^5239Reload everything", 149, 100, 92),
      label(-1, u"^^5240Save the image automatically", 7, 118, 238),
      drop_list(1178, 14, 130, 60),
      label(1521, u"^^5241File name:", 14, 150, 60),
      edit(1522, 14, 162, 224),
      button(118, u"^^5242Load Settings...", 7, 186, 90),
      button(119, u"^^5243Save Settings...", 103, 186, 90),
  });
  return d;
}

Dialog quality_page() {
  Dialog d = page(309, u"^^4301Quality");
  d.controls = ov3acres_rt_quality_controls(0);
  return d;
}

}  // namespace

// The image-size controls (presets, width, height) and the quality controls from y0 down: the
// panorama sheet's render-quality page shows them too.
std::vector<Control> ov3acres_rt_size_controls(short y0) {
  // Only the y positions follow y0: the width label is at 36 for 0 and at 136 for 100. The sums
  // are ints, hence the casts back to short.
  return {
      label(-1, u"^^5230Image size", 7, short(y0 + 4), 238),
      drop_list(231, 14, short(y0 + 16), 224),
      label(-1, u"^^5231Width:", 14, short(y0 + 36), 40),
      edit(234, 56, short(y0 + 34), 50),
      label(-1, u"^^5232Height:", 116, short(y0 + 36), 40),
      edit(235, 158, short(y0 + 34), 50),
      label(-1, u"^^5233pixels", 212, short(y0 + 36), 33),
  };
}

// The levels from draft to highest have the ids 1377, 1378, 1193, 1194 and 1195, so a level can't
// be had by subtracting the first id: 1193 - 1377 is -184. Each spin starts where its edit ends,
// as in 190 + 40 = 230, so move or widen the two together.
std::vector<Control> ov3acres_rt_quality_controls(short y0) {
  return {
      label(-1, u"^^5250Quality", 7, short(y0 + 4), 100),
      radio(1377, u"^^5251Draft", 14, short(y0 + 16), 88, true),
      radio(1378, u"^^5252Low", 14, short(y0 + 28), 88),
      radio(1193, u"^^5253Medium", 14, short(y0 + 40), 88),
      radio(1194, u"^^5254High", 14, short(y0 + 52), 88),
      radio(1195, u"^^5255Highest", 14, short(y0 + 64), 88),
      label(-1, u"^^5256Reflections:", 116, short(y0 + 8), 70),
      edit(1350, 190, short(y0 + 6), 40),
      spin(1351, 230, short(y0 + 6)),
      label(-1, u"^^5257Refractions:", 116, short(y0 + 24), 70),
      edit(1353, 190, short(y0 + 22), 40),
      spin(1354, 230, short(y0 + 22)),
      label(-1, u"^^5258Jitter:", 116, short(y0 + 40), 70),
      edit(1340, 190, short(y0 + 38), 40),
      spin(1341, 230, short(y0 + 38)),
      check(1342, u"^^5259Soft shadows", 7, short(y0 + 86), 238),
      check(1187, u"^^5260Smooth reflections", 7, short(y0 + 99), 238),
      check(1186, u"^^5261Smooth refractions", 7, short(y0 + 112), 238),
      check(1333, u"^^5262Indirect light from the radiosity solution", 7, short(y0 + 125), 238),
      label(1332, u"^^5263(with the radiosity method only)", 19, short(y0 + 137), 220),
      check(1185, u"^^5264Depth of field", 7, short(y0 + 152), 238),
      label(1343, u"^^5265Camera", 14, short(y0 + 166), 100),
      label(-1, u"^^5266F-stop:", 21, short(y0 + 180), 70),
      edit(1344, 100, short(y0 + 178), 50),
      spin(1345, 150, short(y0 + 178)),
      label(1346, u"^^5267Focal distance:", 21, short(y0 + 196), 78),
      edit(1347, 100, short(y0 + 194), 60),
  };
}

void ov3acres_add_rt_settings_pages(ovw::res::Module& m) {
  m.dialogs.push_back(output_page());
  m.dialogs.push_back(quality_page());
}
