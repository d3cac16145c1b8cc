// The catalogues the developer builders carry: a small luminaire tree and a small material tree in
// the shape of the product's libraries (the same top-level folders), enough to make and check both
// libraries; the full catalogues are data the product adds the same way.
#include "materials/dev_catalogues.h"

namespace {

// ---- Luminaires ---------------------------------------------------------------------------------
const _OV3_DEV_NODE kPendentIncandescentCafe[] = {
    {u"100 Watt", "n;model;ov3_pn_caf10;ies;caf100;dim;0.3;0.3;off;0;0;-0.12", nullptr},
    {u"150 Watt", "n;model;ov3_pn_caf15;ies;caf150;dim;0.35;0.35;off;0;0;-0.14", nullptr},
    {nullptr, nullptr, nullptr}};
// The tree is built from the bottom up, because a node points at its child array and that array
// must be declared first. Each array ends with a node of three nulls, which is the only mark of
// its length, so a new entry goes before it. Folders of the luminaire tree start their text with
// "f" and leaves with "n"; a leaf also has a null third field.
const _OV3_DEV_NODE kPendentIncandescent[] = {{u"Cafe,", "f", kPendentIncandescentCafe}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kPendent[] = {{u"Incandescent", "f;lum;1.2", kPendentIncandescent}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kRecessed[] = {
    {u"Downlight 6 Inch", "n;model;ov3_rc_dwn06;ies;dwn06;dim;0.15;0.15;flags;2", nullptr},
    {u"Troffer 2x4", "n;model;ov3_rc_trf24;ies;trf24;dim;0.6;1.2;geo;L", nullptr},
    {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kWall[] = {
    {u"Sconce", "n;model;ov3_wl_scn01;ies;scn01;dim;0.2;0.3;off;0;0.08;0", nullptr},
    {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kFloor[] = {
    {u"Torchiere", "n;model;ov3_fl_trc01;ies;trc01;dim;0.35;1.8;off;0;0;1.75;flags;1", nullptr},
    {nullptr, nullptr, nullptr}};
// The ies entry holds two values, 25 and 50, joined by a comma, so only the semicolon separates
// fields here.
const _OV3_DEV_NODE kTrack[] = {
    {u"Spot 50 Watt", "n;model;ov3_tr_spt50;type;S;ies;25,50;dim;0.08;0.12;flags;2", nullptr},
    {nullptr, nullptr, nullptr}};

// ---- Materials ----------------------------------------------------------------------------------
const _OV3_DEV_NODE kPolished[] = {{u",Plain", "kSr;0.6", nullptr}, {u",Brushed", "kSr;0.4;bump;sandpaper;bump_sc;0.00635", nullptr}, {nullptr, nullptr, nullptr}};
// The flags and the colour stand on the folder, and its two leaves add only kSr and bump entries,
// so neither leaf's own text names a colour.
const _OV3_DEV_NODE kChrome[] = {{u"Polished", "flags;16;col;0.8;0.8;0.82", kPolished}, {nullptr, nullptr, nullptr}};
// Folders and leaves may share an array: Chrome has children and Copper has none, so a walk must
// test each node, not each level.
const _OV3_DEV_NODE kMetals[] = {{u"Chrome", "", kChrome}, {u"Copper", "flags;16;col;0.72;0.45;0.2;kSr;0.5", nullptr}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kWhites[] = {{u"Pure", "col;0.95;0.95;0.95", nullptr}, {u"Ivory", "col;0.93;0.9;0.8", nullptr}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kSolid[] = {{u"Whites", "", kWhites}, {u"Red", "col;0.7;0.1;0.1;kSr;0.1", nullptr}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kPlastics[] = {{u"Glossy Black", "col;0.05;0.05;0.05;kSr;0.3", nullptr}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kMasonry[] = {
    {u"Brick Running Bond", "col;0.55;0.25;0.18;complex;tile;tex_sc;0.2;0.065;0.2;tile_offset;0.5;tex_wt;0.95;0.9;ch_col;1;0.8;0.78;0.72;rand_col;0.05;0.05;0.05", nullptr},
    {u"Rubble Stone", "col;0.5;0.48;0.45;bump;rubble;bump_w;0.5", nullptr},
    {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kGlass[] = {{u"Clear", "col;0.9;0.95;0.92;kt;0.9;kDt;0;ior;1.5;kSr;0.1", nullptr}, {u"Frosted", "col;0.9;0.9;0.9;kt;0.7;kDt;0.6;ior;1.5", nullptr}, {nullptr, nullptr, nullptr}};
// Keys take different numbers of values (kSr one, col three, ch_col four, the closing tex2d none),
// so this text cannot be split into plain key and value pairs.
const _OV3_DEV_NODE kTile[] = {{u"White 4 Inch", "col;0.9;0.9;0.88;kSr;0.3;complex;tile;tex_sc;0.1;0.1;0.1;tex_wt;0.95;0.95;ch_col;1;0.6;0.6;0.6;tex2d", nullptr}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kCarpet[] = {{u"Berber", "col;0.6;0.55;0.45;bump;sandpaper;bump_w;0.3", nullptr}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kWood[] = {{u"Oak", "col;0.6;0.45;0.28;complex;blend;ch_col;1;0.5;0.36;0.2;t_kSr;0.15", nullptr}, {nullptr, nullptr, nullptr}};
const _OV3_DEV_NODE kWoodSolid[] = {{u"Maple", "col;0.75;0.6;0.42;kSr;0.2", nullptr}, {nullptr, nullptr, nullptr}};

}  // namespace

// A const table at this scope would be private to the file; the extern declaration in the header
// is what lets other files link to it. Depth varies between branches: "100 Watt" lies under
// Incandescent and "Cafe,", while Floor holds its leaf directly. There are seven leaves.
const _OV3_DEV_NODE ov_dev_luminaire_tree[] = {
    {u"Ceiling, Pendent", "f", kPendent},
    {u"Ceiling, Recessed", "f;rh;0.8", kRecessed},
    {u"Wall, Surface Mounted", "f", kWall},
    {u"Floor", "f;geo;P", kFloor},
    {u"Track Lighting", "f", kTrack},
    {nullptr, nullptr, nullptr}};

// Fifteen leaves, two to four levels deep. The child tables have static storage, so these pointers
// stay valid for the whole run and must not be freed.
const _OV3_DEV_NODE ov_dev_material_tree[] = {
    {u"Metals", "", kMetals},        {u"Solid Colors", "", kSolid}, {u"Plastics", "", kPlastics},
    {u"Masonry", "", kMasonry},      {u"Glass", "", kGlass},        {u"Ceramic Tile", "", kTile},
    {u"Carpet", "", kCarpet},        {u"Wood", "", kWood},          {u"Wood, Solid", "", kWoodSolid},
    {nullptr, nullptr, nullptr}};
