/*
 * Turns a panorama record into files: one VRML world in either of two forms, or a set of archives
 * with hot spots, the form following from the record's kind. Both VRML forms go through
 * write_vrml, which asks for another path while the file cannot be opened, then writes a text
 * built whole in memory. The archive form makes one file for each node. Nodes are known by their
 * place in the record's list, and that index ties node words, link scripts and archive names
 * together. Image names come from the output path's stem and the cleaned node name, matching the
 * images written separately.
 */
#include "ov4acad/panorama_output.h"

#include "ov4acad/panorama.h"
#include "ov4acad/panorama_dialogs.h"
#include "host_parts.h"

#include "acdocman.h"
#include "SMArchive.h"

#include <win32/files.h>
#include <win32/text.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Closes the EXTERNPROTO in prototype_text: a VRML browser fetches the node's definition from
// here, and the part after '#' names the prototype inside that file.
const char kVistaPrototypeAddress[] = "https://www.halvek.com/proto/vistaproto15.wrl#Vista";

namespace {

// All four values derive from the same ten decimals (2 x 3.1415926535 = 6.283185307), so wrapping
// by kTwoPi agrees with limits given in kPi.
constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
constexpr double kHalfPi = 1.57079632675;
constexpr double kQuarterPi = 0.785398163375;
// The archive library keeps no more than this; a larger image is refused before it is read.
constexpr int64_t kMaxImageBytes = int64_t(1) << 30;

// A null pointer becomes an empty string, so the path helpers below need no test of their own.
std::u16string wide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// The output path's file name without folder and extension; its folder with drive and final
// separator.
std::u16string file_stem(const std::u16string& path) {
  // The colon counts as a separator too: "C:plan.wrl" has the stem "plan" and the folder "C:".
  const size_t slash = path.find_last_of(u"\\/:");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  // Only the last extension goes, so "plan.v2.wrl" keeps "plan.v2".
  const size_t dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

// The separator stays on the end so that callers can append a file name directly. A bare file name
// gives an empty folder, which leaves the joined path relative.
std::u16string folder_of(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/:");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The record's nodes in list order; a link's ends are their indices, -1 for a node not among them.
std::vector<const ac_pan_node*> node_list(const ac_pan* record) {
  // The pointers are borrowed from the record; the list must not change while they are in use.
  std::vector<const ac_pan_node*> nodes;
  for (const ac_pan_node* n = record->nodes; n; n = n->next) nodes.push_back(n);
  return nodes;
}

// Nodes are matched by address, not by name, so two nodes with equal names stay distinct. A null
// link end is not in the list and gives -1.
int index_of(const std::vector<const ac_pan_node*>& nodes, const ac_pan_node* node) {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == node) return int(i);
  return -1;
}

// ---- VRML text -------------------------------------------------------------------------------

std::string real(double v) {
  char buf[64];
  // %f writes six decimals and no exponent, 0.5 becoming 0.500000.
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

// A VRML string: the text in UTF-8 between double quotes, its quotes and backslashes escaped.
std::string quoted(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Testing single bytes is enough in UTF-8: the bytes of a longer sequence are all 0x80 or
    // above and cannot be mistaken for a quote or backslash.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A relative URL naming a file: the characters a URL keeps for itself are escaped, so that a '#' or
// '%' of a name does not cut the file's name short.
std::string url_of(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    // The percent sign has to be escaped as well, or a file really named "a%20b" would be read
    // back as "a b"; it goes out as "a%2520b".
    if (c == '%') out += "%25";
    else if (c == '#') out += "%23";
    else out += c;
  }
  return out;
}

// One line: its tabs, then its items separated by tabs.
class Lines {
 public:
  void add(int tabs, std::initializer_list<std::string> items) {
    text_.append(size_t(tabs), '\t');
    bool first = true;
    for (const std::string& item : items) {
      if (!first) text_ += '\t';
      text_ += item;
      first = false;
    }
    text_ += '\n';
  }
  void empty() { text_ += '\n'; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string node_word(int i) { return "Node" + std::to_string(i); }
// The order of the numbers is the direction of travel: Link0_1 leads from node 0 to node 1 and
// Link1_0 back again.
std::string link_word(int a, int b) { return "Link" + std::to_string(a) + "_" + std::to_string(b); }
// An opening angle becomes limits about zero: 1.2 gives -0.600000 0.600000.
std::string range(double v) { return real(-v / 2) + " " + real(v / 2); }
std::string pair(double a, double b) { return real(a) + " " + real(b); }

// The image the panorama render writes for the node beside the output file.
std::string image_name(const std::u16string& base, const ac_pan_node* node) {
  // Must build the same name as ac_pan_node_file does with ".jpg", minus the folder; otherwise the
  // world would refer to images that are not there.
  return utf16_to_utf8(base + u"_" + ac_file_name_part(node->name) + u".jpg");
}

// a is the index of the link's first node and b that of its second, the same order in which
// ac_link_geometry keeps its pairs.
struct LinkEnds {
  const ac_pan_link* link;
  int a, b;
};

// The links whose two nodes are both in the record's list; a link to a node it does not hold has
// nothing to lead to.
std::vector<LinkEnds> link_list(const ac_pan* record, const std::vector<const ac_pan_node*>& nodes) {
  std::vector<LinkEnds> links;
  for (const ac_pan_link* l = record->links; l; l = l->next) {
    const int a = index_of(nodes, l->first), b = index_of(nodes, l->second);
    if (a >= 0 && b >= 0) links.push_back({l, a, b});
  }
  return links;
}

// The common part of both VRML forms: the file opened (another one chosen while it cannot be),
// the text written. Form is the writer's own kinds; when the user's choice changes the kind to the
// other form, that form's writer takes over.
enum class Form { kSwitch, kPrototype, kArchive };

// Kinds 5 and 4 are the sphere variants of 1 and 3. Any other value, 2 among them, falls to the
// archive form.
Form form_of(int kind) {
  if (kind == 1 || kind == 5) return Form::kSwitch;
  if (kind == 3 || kind == 4) return Form::kPrototype;
  return Form::kArchive;
}

std::string switch_text(const ac_pan* record);
std::string prototype_text(const ac_pan* record);

int write_vrml(ac_pan* record, Form form) {
  // Tested before the file is opened, because opening for writing would empty an existing file.
  if (!record || !record->nodes) return 0;
  for (;;) {
    if (FILE* f = _wfopen(record->output_path, u"wt")) {
      // Built inside the loop, since the image names come from the output path and the shape from
      // the kind, and the user may just have changed both.
      const std::string text = form == Form::kSwitch ? switch_text(record) : prototype_text(record);
      const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      // fclose stands first so that the file is closed even after a short write. Its result counts
      // too, as buffered text may fail to reach the disk only at that point.
      return std::fclose(f) == 0 && written ? 1 : 0;
    }
    if (!ac_choose_panorama_file(adsw_acadMainWnd(), record, 0)) return 0;
    // Going through the dispatcher again lets the new kind lead to the other VRML form or to the
    // archives.
    if (form_of(record->kind) != form) return ac_write_panorama_output(record);
  }
}

// Leaves the script's brace open: the caller must add the closing one, as prototype_text first
// puts its ROUTE lines inside it.
void script_head(Lines& out, int tabs, const std::string& link, const char* value_type, const std::string& out_value,
                 double x, double y, double w, double f, double view) {
  out.empty();
  out.add(0, {"DEF " + link + " Script"});
  out.add(tabs, {"{"});
  out.add(tabs, {"url", quoted("rst:link")});
  out.add(tabs, {"eventIn", "SFVec2f", "clickPt"});
  out.add(tabs, {"eventIn", "SFVec2f", "overPt"});
  out.add(tabs, {"eventOut", value_type, "value_changed"});
  out.add(tabs, {"field", value_type, "outValue", out_value});
  // The bounds are fractions of the image. A quarter of w on each side of a full turn is w x 90
  // degrees, the half-width hotspot_section uses; x = 0.5 with w = 0.2 gives 0.45 to 0.55.
  out.add(tabs, {"field", "SFVec2f", "xBounds", pair(x - w / 4, x + w / 4)});
  out.add(tabs, {"field", "SFVec2f", "yBounds", pair(y - f, y + f)});
  out.add(tabs, {"field", "SFVec3f", "viewDir", "0 " + real(view) + " 0"});
}

std::string prototype_text(const ac_pan* record) {
  const std::vector<const ac_pan_node*> nodes = node_list(record);
  const std::u16string base = file_stem(wide(record->output_path));
  const bool sphere = record->kind == 4;
  Lines out;
  out.add(0, {"#VRML V2.0 utf8"});
  // VRML lets a world use only the fields and events its EXTERNPROTO names, so a field newly
  // written for the nodes below needs its line in this list.
  out.add(0, {"EXTERNPROTO Vista ["});
  out.add(0, {"eventIn", "SFBool", "set_bind"});
  out.add(0, {"exposedField", "SFString", "type"});
  out.add(0, {"exposedField", "MFNode", "texture"});
  out.add(0, {"exposedField", "MFVec2f", "vFov"});
  out.add(0, {"exposedField", "MFVec2f", "hFov"});
  out.add(0, {"exposedField", "SFVec2f", "pitchRange"});
  out.add(0, {"exposedField", "SFVec2f", "yawRange"});
  out.add(0, {"exposedField", "SFVec2f", "zoomRange"});
  out.add(0, {"exposedField", "MFColor", "skyColor"});
  out.add(0, {"exposedField", "MFFloat", "skyAngle"});
  out.add(0, {"exposedField", "MFColor", "groundColor"});
  out.add(0, {"exposedField", "MFFloat", "groundAngle"});
  out.add(0, {"eventOut", "SFVec2f", "overPt"});
  out.add(0, {"eventOut", "SFVec2f", "clickPt"});
  out.add(0, {"eventOut", "SFBool", "isBound"});
  out.add(0, {std::string("] \"") + kVistaPrototypeAddress + "\""});
  out.empty();
  out.add(0, {"NavigationInfo { type \"VISTA\" }"});
  out.empty();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const ac_pan_node* n = nodes[i];
    out.add(0, {"DEF " + node_word(int(i)) + " Vista"});
    out.add(1, {"{"});
    out.add(1, {"type", sphere ? "\"SPHERE\"" : "\"CYLINDER\""});
    // The name is escaped for two readers: url_of for the URL, then quoted for the VRML string
    // around it.
    out.add(1, {"texture ImageTexture {  url " + quoted(url_of(image_name(base, n))) + "  }"});
    // A cylinder covers only part of the height, so its pitch is limited to the image's own
    // vertical angle. A sphere needs neither line.
    if (!sphere) {
      out.add(1, {"vFov", range(n->vfov)});
      out.add(1, {"pitchRange", range(n->vfov)});
    }
    out.add(1, {"}"});
    out.empty();
  }
  for (const LinkEnds& l : link_list(record, nodes)) {
    ac_link_geometry g;
    ac_link_view_geometry(l.link, &g);
    const double w = l.link->width_factor, f = l.link->height_factor;
    const int ends[2] = {l.a, l.b};
    // Each link gives two scripts, one for each way. Index p selects the node left behind, the hot
    // spot's place in its image and the view for the trip.
    for (int p = 0; p < 2; ++p) {
      const int from = ends[p], to = ends[1 - p];
      const std::string link = link_word(from, to);
      // The script sends TRUE, routed below to the target node's set_bind; binding that node is
      // what moves the viewer there.
      script_head(out, 1, link, "SFBool", "TRUE", g.x[p], g.y[p], w, f, g.view[p]);
      out.empty();
      out.add(1, {"ROUTE " + node_word(from) + ".clickPt TO " + link + ".clickPt"});
      out.add(1, {"ROUTE " + node_word(from) + ".overPt TO " + link + ".overPt"});
      out.add(1, {"ROUTE " + link + ".value_changed TO " + node_word(to) + ".set_bind"});
      out.add(1, {"}"});
    }
  }
  return out.text();
}

std::string switch_text(const ac_pan* record) {
  const std::vector<const ac_pan_node*> nodes = node_list(record);
  const std::u16string base = file_stem(wide(record->output_path));
  const bool sphere = record->kind == 5;
  Lines out;
  out.add(0, {"#VRML V2.0 utf8"});
  out.add(0, {"DEF VistaSwitch Switch"});
  out.add(1, {"{"});
  // Choices are numbered in list order, so the world opens on the record's first node and a node's
  // index is also its choice number.
  out.add(1, {"whichChoice 0"});
  out.add(1, {"choice  "});
  out.add(2, {"["});
  for (size_t i = 0; i < nodes.size(); ++i) {
    const ac_pan_node* n = nodes[i];
    out.add(2, {"DEF " + node_word(int(i)) + " Vista"});
    out.add(3, {"{"});
    out.add(3, {"type", sphere ? "\"SPHERE\"" : "\"CYLINDER\""});
    out.add(3, {"filename", quoted(image_name(base, n))});
    // The drawing's height is the third coordinate and VRML's the second, so (1, 2, 3) is written
    // as 1 3 2.
    out.add(3, {"position", real(n->position[0]) + " " + real(n->position[2]) + " " + real(n->position[1])});
    if (!sphere) {
      out.add(3, {"vFov", range(n->vfov)});
      out.add(3, {"pitchRange", range(n->vfov)});
    }
    out.add(3, {"}"});
  }
  out.add(2, {"]"});
  out.add(1, {"}"});
  out.empty();
  const std::vector<LinkEnds> links = link_list(record, nodes);
  for (const LinkEnds& l : links) {
    ac_link_geometry g;
    ac_link_view_geometry(l.link, &g);
    const double w = l.link->width_factor, f = l.link->height_factor;
    const int ends[2] = {l.a, l.b};
    for (int p = 0; p < 2; ++p) {
      // The value sent is the target's index as an integer, which the Switch takes as its new
      // choice.
      script_head(out, 1, link_word(ends[p], ends[1 - p]), "SFInt32", std::to_string(ends[1 - p]), g.x[p], g.y[p], w, f,
                  g.view[p]);
      out.add(1, {"}"});
    }
  }
  // The routes need a second pass: they stand after all scripts, when each name they use already
  // has its DEF.
  for (const LinkEnds& l : links) {
    const int ends[2] = {l.a, l.b};
    for (int p = 0; p < 2; ++p) {
      const std::string link = link_word(ends[p], ends[1 - p]);
      out.empty();
      out.add(0, {"ROUTE " + node_word(ends[p]) + ".clickPt TO " + link + ".clickPt"});
      out.add(0, {"ROUTE " + node_word(ends[p]) + ".overPt TO " + link + ".overPt"});
      out.add(0, {"ROUTE " + link + ".value_changed TO VistaSwitch.set_whichChoice"});
    }
  }
  return out.text();
}

// ---- Archives --------------------------------------------------------------------------------

void put_u32(std::vector<unsigned char>& out, uint32_t v) {
  // Lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void put_float(std::vector<unsigned char>& out, double v) {
  const float f = static_cast<float>(v);
  uint32_t bits;
  // Copying the bytes takes the float's bit pattern without reading it through a pointer of
  // another type, which the language does not allow.
  std::memcpy(&bits, &f, 4);
  put_u32(out, bits);
}

// Brings a finite angle into -pi to pi by whole turns: 4.0 becomes about -2.283.
double wrapped_pi(double a) {
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

// The hot spots of node n: one record for each link with n at one end, leading to the other end's
// archive.
std::vector<unsigned char> hotspot_section(const ac_pan* record, const std::vector<const ac_pan_node*>& nodes,
                                           size_t n, const std::vector<std::u16string>& archive_names) {
  const ac_pan_node* node = nodes[n];
  // Each spot is four floats (yaw and pitch of the low corner, then of the high corner, in
  // degrees) followed by the target's file name in UTF-8 and a zero byte.
  std::vector<unsigned char> spots;
  uint32_t count = 0;
  for (const LinkEnds& l : link_list(record, nodes)) {
    int other;
    if (size_t(l.a) == n) other = l.b;
    else if (size_t(l.b) == n) other = l.a;
    else continue;
    // Direction from the node to the hot spot; ac_link_view_geometry works with the opposite one.
    double u[3] = {l.link->hotspot[0] - node->position[0], l.link->hotspot[1] - node->position[1],
                   l.link->hotspot[2] - node->position[2]};
    const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (len > 0)
      for (double& c : u) c /= len;
    // Rounding can carry a unit vector's component just past 1, where asin gives NaN, hence the
    // clamp.
    const double pitch = std::asin(std::fmax(-1.0, std::fmin(1.0, u[2])));
    // Straight up or down there is no bearing, so yaw is set to 0.
    const double yaw = std::fabs(u[2]) != 1 ? wrapped_pi(std::atan2(u[1], u[0]) - node->heading) : 0.0;
    const double yaw_deg = yaw * 180 / kPi, pitch_deg = pitch * 180 / kPi;
    const double w = l.link->width_factor, f = l.link->height_factor;
    // With w = 0.2 the spot reaches 18 degrees to each side: yaw 10 gives -8 to 28. The height
    // factor counts double, 0.1 also making 18 degrees.
    put_float(spots, yaw_deg - w * 90);
    put_float(spots, pitch_deg - f * 180);
    put_float(spots, yaw_deg + w * 90);
    put_float(spots, pitch_deg + f * 180);
    const std::string target = utf16_to_utf8(archive_names[size_t(other)]);
    spots.insert(spots.end(), target.begin(), target.end());
    spots.push_back(0);
    ++count;
  }
  // The count goes first but is known only after the loop, hence the second buffer. A node without
  // links still gets a section of four zero bytes.
  std::vector<unsigned char> out;
  put_u32(out, count);
  out.insert(out.end(), spots.begin(), spots.end());
  return out;
}

}  // namespace

// Makes a node's name usable inside a file name. Separators and colons become '_', so a name
// cannot add a folder or drive to the path it is joined to.
std::u16string ac_file_name_part(const WCHAR* name) {
  std::u16string out;
  if (!name) return out;
  for (size_t i = 0; name[i]; ++i) {
    const char16_t c = name[i];
    // Only two or more dots in a row are replaced, by one '_': "a..b" becomes "a_b" while "v1.2"
    // stays.
    if (c == u'.' && name[i + 1] == u'.') {
      out += u'_';
      while (name[i + 1] == u'.') ++i;  // a run of dots is one way up or more
      continue;
    }
    const bool refused = c < 0x20 || c == 0x7F || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos;
    out += refused ? u'_' : c;
  }
  return out;
}

std::u16string ac_pan_output_folder(const ac_pan* record) {
  return record ? folder_of(wide(record->output_path)) : std::u16string();
}

// The extension comes with its dot: for "D:\out\hall.pan" and a node "Stair", ".pan" gives
// "D:\out\hall_Stair.pan". With first_archive set the output path is returned untouched. Record
// and node must not be null.
std::u16string ac_pan_node_file(const ac_pan* record, const ac_pan_node* node, const char16_t* extension,
                                bool first_archive) {
  const std::u16string path = wide(record->output_path);
  if (first_archive) return path;
  return folder_of(path) + file_stem(path) + u"_" + ac_file_name_part(node->name) + extension;
}

// For each end, finds where the hot spot lies in that node's image (x and y as fractions) and the
// view angle for travelling from that end to the other.
void ac_link_view_geometry(const ac_pan_link* link, ac_link_geometry* out) {
  const ac_pan_node* ends[2] = {link->first, link->second};
  for (int p = 0; p < 2; ++p) {
    const ac_pan_node* np = ends[p];
    const ac_pan_node* nq = ends[1 - p];
    double d[3] = {nq->position[0] - link->hotspot[0], nq->position[1] - link->hotspot[1], nq->position[2] - link->hotspot[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0)
      for (double& c : d) c /= len;
    double yaw, pitch;
    // With the hot spot straight above, below or on the node, atan2 would turn rounding noise into
    // an angle, so fixed values are used.
    if (std::fabs(d[0]) < 1e-10 && std::fabs(d[1]) < 1e-10) {
      yaw = 3.14159;
      pitch = 0;
    } else {
      yaw = std::atan2(d[1], d[0]);
      pitch = std::acos(std::fmax(-1.0, std::fmin(1.0, d[2])));
    }
    // The vector runs from the hot spot to the node, so half a turn is added to look back at the
    // spot, relative to the node's heading.
    double x = yaw - nq->heading + kPi;
    while (x > kTwoPi) x -= kTwoPi;
    while (x < 0) x += kTwoPi;
    x /= kTwoPi;
    // Shifts by half the width so that the heading falls in the middle. A spot straight ahead ends
    // at 0.5, one a quarter turn to the left at 0.25.
    x = x <= 0.5 ? x + 0.5 : x - 0.5;
    out->x[1 - p] = 1 - x;
    // Level gives 0.5, the image's upper edge 0 and its lower edge 1; values outside that range
    // lie beyond the vertical angle.
    out->y[1 - p] = 1 - (pitch - (kHalfPi - nq->vfov * 0.5)) / nq->vfov;
    out->view[p] = yaw + np->heading + kQuarterPi;
  }
}

int ac_write_vista_switch_vrml(ac_pan* record) { return write_vrml(record, Form::kSwitch); }
int ac_write_vista_prototype_vrml(ac_pan* record) { return write_vrml(record, Form::kPrototype); }

int ac_write_panorama_archives(ac_pan* record) {
  if (!record || !record->nodes) return 0;
  const std::vector<const ac_pan_node*> nodes = node_list(record);
  const std::u16string path = wide(record->output_path);
  const std::u16string folder = folder_of(path), stem = file_stem(path);
  // Each node's archive file name (without folder): the output file's for the first node.
  std::vector<std::u16string> names;
  for (size_t i = 0; i < nodes.size(); ++i)
    names.push_back(i == 0 ? stem + u".pan" : stem + u"_" + ac_file_name_part(nodes[i]->name) + u".pan");
  // A failed archive only lowers the result; the loop goes on, so the other nodes still get
  // theirs.
  int result = 1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::u16string archive = i == 0 ? path : folder + names[i];
    const std::vector<unsigned char> spots = hotspot_section(record, nodes, i, names);
    if (!ac_write_hotspot_archive(archive.c_str(), spots.data(), DWORD(spots.size()))) result = 0;
  }
  return result;
}

int ac_write_panorama_output(ac_pan* record) {
  if (!record) return 0;
  switch (form_of(record->kind)) {
    case Form::kSwitch: return ac_write_vista_switch_vrml(record);
    case Form::kPrototype: return ac_write_vista_prototype_vrml(record);
    case Form::kArchive: return ac_write_panorama_archives(record);
  }
  return 0;
}

int ac_write_panorama_file(const WCHAR* path, ac_pan* record) {
  if (!record) return 0;
  const size_t room = sizeof record->output_path / sizeof record->output_path[0];
  size_t n = 0;
  // Stops one short of the array to keep room for the terminator, so a longer path is cut. A null
  // path leaves the output path empty.
  for (; path && path[n] && n + 1 < room; ++n) record->output_path[n] = path[n];
  record->output_path[n] = 0;
  return ac_write_panorama_output(record);
}

int ac_write_hotspot_archive(const WCHAR* archive_path, const void* data, DWORD size) {
  const std::string path = utf16_to_utf8(archive_path);
  SM_PAN_ARCHIVE archive(path.c_str());
  // Hot spots and image use the same archive path but separate section names, "HSPT" here and
  // "BTMP" in ac_write_panorama_archive.
  return archive.WriteSection("HSPT", data, size, 0) && archive.WriteArchive(path.c_str()) ? 1 : 0;
}

int ac_write_panorama_archive(const WCHAR* archive_path, const WCHAR* image_path) {
  HANDLE file = CreateFileW(image_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  std::vector<unsigned char> bytes;
  // An empty file has nothing to map, as on the platform.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kMaxImageBytes;
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    DWORD got = 0;
    // A short read counts as failure, so no partial image is stored. The size limit, 1073741824,
    // also keeps the length within a DWORD.
    ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size();
  }
  CloseHandle(file);
  if (!ok) return 0;
  const std::string path = utf16_to_utf8(archive_path);
  SM_PAN_ARCHIVE archive(path.c_str());
  return archive.WriteSection("BTMP", bytes.data(), DWORD(bytes.size()), 0) && archive.WriteArchive(path.c_str()) ? 1 : 0;
}
