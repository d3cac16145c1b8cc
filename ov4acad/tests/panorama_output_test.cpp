// Panoramas published for a viewer: the two VRML worlds line by line (and as the VRML reader takes
// them), where a link's hot spot lands in its nodes' images, one archive per node with its hot
// spots and its image, names that stay in the output's folder, and failures answered with 0.
#include "host_parts.h"
#include "ov4acad/panorama.h"
#include "ov4acad/panorama_output.h"
#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <win32/text.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kVfov = 1.57079632675;  // a new node's vertical field

// A record built by hand, its nodes and links in lists as the panorama code makes them.
struct Pan {
  ac_pan rec{};
  std::deque<ac_pan_node> nodes;
  std::deque<ac_pan_link> links;

  Pan(int kind, const std::u16string& path) {
    rec.kind = kind;
    std::memcpy(rec.output_path, path.c_str(), 2 * (path.size() + 1));
  }
  ac_pan_node* node(const std::u16string& name, double x, double y, double z, double heading = 0, double vfov = kVfov) {
    ac_pan_node& n = nodes.emplace_back();
    std::memcpy(n.name, name.c_str(), 2 * (name.size() + 1));
    n.position[0] = x;
    n.position[1] = y;
    n.position[2] = z;
    n.heading = heading;
    n.hfov = 6.283185307;
    n.vfov = vfov;
    ac_pan_node** at = &rec.nodes;
    while (*at) at = &(*at)->next;
    *at = &n;
    ++rec.node_count;
    return &n;
  }
  ac_pan_link* link(ac_pan_node* a, ac_pan_node* b, double x, double y, double z, float w = 0.1f, float f = 0.05f) {
    ac_pan_link& l = links.emplace_back();
    l.first = a;
    l.second = b;
    l.hotspot[0] = x;
    l.hotspot[1] = y;
    l.hotspot[2] = z;
    l.width_factor = w;
    l.height_factor = f;
    l.next = rec.links;
    rec.links = &l;
    ++rec.link_count;
    return &l;
  }
};

// A folder of its own on drive C: for each test.
class PanoramaOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ov4::reset_host_parts();
    folder_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(ov_test::host(folder_));
  }
  void TearDown() override { ov4::reset_host_parts(); }
  std::u16string win(const std::string& name) const { return utf8_to_utf16("C:\\" + folder_ + "\\" + name); }
  std::string host(const std::string& name) const { return ov_test::host(folder_ + "/" + name); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ov_test::host(folder_))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string folder_;
};

std::string text_of(const std::string& path) {
  const auto b = ov_test::load(path);
  return std::string(b.begin(), b.end());
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An archive's sections as archive_format.md lays them out: tag -> (offset of the bytes, size).
std::map<std::string, std::pair<size_t, size_t>> archive_sections(const std::vector<unsigned char>& f) {
  auto u32 = [&](size_t at) { return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24; };
  std::map<std::string, std::pair<size_t, size_t>> out;
  if (f.size() < 8 || std::memcmp(f.data(), "OVPA", 4) != 0) return out;
  size_t at = 8;
  for (uint32_t i = 0, n = u32(4); i < n && at + 8 <= f.size(); ++i) {
    const size_t size = u32(at + 4);
    out[std::string(reinterpret_cast<const char*>(&f[at]), 4)] = {at + 8, size};
    at += 8 + size;
  }
  return out;
}

struct HotSpot {
  float yaw_min, pitch_min, yaw_max, pitch_max;
  std::string target;
};

std::vector<HotSpot> hot_spots(const std::string& archive) {
  const auto f = ov_test::load(archive);
  const auto sections = archive_sections(f);
  std::vector<HotSpot> out;
  if (!sections.count("HSPT")) return out;
  const auto [at0, size] = sections.at("HSPT");
  size_t at = at0;
  uint32_t k;
  std::memcpy(&k, &f[at], 4);
  at += 4;
  for (uint32_t i = 0; i < k; ++i) {
    HotSpot h;
    float v[4];
    std::memcpy(v, &f[at], 16);
    h = {v[0], v[1], v[2], v[3], {}};
    at += 16;
    h.target = reinterpret_cast<const char*>(&f[at]);
    at += h.target.size() + 1;
    out.push_back(h);
  }
  EXPECT_EQ(at, at0 + size);
  return out;
}

TEST(PanoramaFileNames, NamesThatWouldLeaveTheFolderOrCannotBeFileNamesBecomeUnderscores) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Hall", u"Hall"},        {u"..\\x", u"__x"},     {u"../x", u"__x"},        {u"a/b\\c", u"a_b_c"},
      {u"a..b", u"a_b"},         {u"...", u"_"},         {u"x.y", u"x.y"},         {u"a\"b\\c", u"a_b_c"},
      {u"C:<>|?*", u"C______"},  {u"tab\there", u"tab_here"}, {u"Caf\u00e9 \u5ba4", u"Caf\u00e9 \u5ba4"}, {u"", u""},
  };
  for (const auto& [name, part] : cases) EXPECT_EQ(ac_file_name_part(name.c_str()), part) << utf16_to_utf8(name);
}

TEST_F(PanoramaOutput, OneNodeSphereWorldWithThePrototype) {
  Pan p(4, win("tour.wrl"));
  p.node(u"A", 1, 2, 3);
  ASSERT_EQ(ac_write_panorama_output(&p.rec), 1);
  EXPECT_EQ(text_of(host("tour.wrl")), text_of(std::string(OV_TEST_DATA_DIR) + "/panorama_sphere_prototype.wrl"));
}

TEST_F(PanoramaOutput, TwoNodeCylinderWorldWithTheSwitch) {
  Pan p(1, win("tour.wrl"));
  ac_pan_node* a = p.node(u"A", 1, 2, 3);
  ac_pan_node* b = p.node(u"B", 11, 2, 3, 1.5707963, 1.2);
  p.link(a, b, 6, 4, 4, 0.2f, 0.1f);
  ASSERT_EQ(ac_write_panorama_file(win("tour.wrl").c_str(), &p.rec), 1);
  EXPECT_EQ(text_of(host("tour.wrl")), text_of(std::string(OV_TEST_DATA_DIR) + "/panorama_cylinder_switch.wrl"));
}

// Every VRML kind as the VRML reader takes it: one node definition each, both scripts of the link,
// the field-of-view lines for cylinders only, and a quote in the file's name kept inside its string.
TEST_F(PanoramaOutput, EveryVrmlKindReadsAsOneWorld) {
  for (int kind : {1, 3, 4, 5}) {
    SCOPED_TRACE(kind);
    const std::string name = "q\"t" + std::to_string(kind) + ".wrl";
    Pan p(kind, win(name));
    ac_pan_node* a = p.node(u"Hall", 0, 0, 0);
    ac_pan_node* b = p.node(u"a\"b\\c", 10, 0, 0, 0.5);
    p.link(a, b, 5, 1, 0);
    ASSERT_EQ(ac_write_panorama_output(&p.rec), 1);
    const std::string text = text_of(host(name));
    const bool cylinder = kind == 1 || kind == 3;
    EXPECT_EQ(count_of(text, "\tvFov\t"), cylinder ? 2u : 0u);
    EXPECT_EQ(count_of(text, "\tpitchRange\t"), cylinder ? 2u : 0u);
    EXPECT_EQ(count_of(text, "\n"), count_of(text, "\r\n"));
    EXPECT_EQ(count_of(text, "\"q\\\"t" + std::to_string(kind) + "_a_b_c.jpg\""), 1u);

    // Only warnings, and only of the Vista node the reader does not know: the prototype it does not
    // download, and (in the switch form, where the node's events are unknown) the routes from it.
    const std::string errors = ov_test_vrml_reader_errors(host(name));
    std::string line;
    size_t route_warnings = 0;
    for (std::istringstream in(errors); std::getline(in, line);) {
      EXPECT_EQ(line.rfind("tovrmlx3d: Warning: ", 0), 0u) << line;
      if (line.find("source node not assigned") != std::string::npos) ++route_warnings;
      else
        EXPECT_TRUE(line.find("\"Vista\"") != std::string::npos ||
                    line.find("vistaproto15.wrl\": Downloading network resources") != std::string::npos)
            << line;
    }
    EXPECT_EQ(route_warnings, kind == 1 || kind == 5 ? count_of(text, "\nROUTE Node") : 0u);
    const std::string rewrite = text_of(host(name) + ".x3dv");
    for (const char* def : {"DEF Node0 Vista", "DEF Node1 Vista", "DEF Link0_1 Script", "DEF Link1_0 Script"})
      EXPECT_EQ(count_of(rewrite, def), 1u) << def << "\n" << rewrite;
    // The prototype form keeps the node's fields through the reader: the name is still one string.
    if (kind == 3 || kind == 4)
      EXPECT_EQ(count_of(rewrite, "url \"q\\\"t" + std::to_string(kind) + "_a_b_c.jpg\""), 1u) << rewrite;
  }
}

TEST_F(PanoramaOutput, NamesAreWrittenAsUtf8) {
  Pan p(5, win("caf\xC3\xA9.wrl"));
  p.node(u"Sal\u00f3n", 0, 0, 0);
  ASSERT_EQ(ac_write_panorama_output(&p.rec), 1);
  EXPECT_NE(text_of(host("caf\xC3\xA9.wrl")).find("\"caf\xC3\xA9_Sal\xC3\xB3n.jpg\""), std::string::npos);
}

TEST(PanoramaLinks, HotSpotPlacesInBothImages) {
  struct Case {
    const char* what;
    double a[3], heading_a, b[3], heading_b, hot[3];
    ac_link_geometry want;
  } cases[] = {
      // Halfway along x: each node's image has the hot spot where the other node's reference
      // direction turns half a turn.
      {"level", {0, 0, 0}, 0, {10, 0, 0}, 0, {5, 0, 0}, {{0.5, 0.0}, {0.5, 0.5}, {0.7853981634, 3.1415926536 + 0.7853981634}}},
      // The second node turned a quarter: its image's place turns with it, as does its view.
      {"turned", {0, 0, 0}, 0, {10, 0, 0}, 1.5707963268, {5, 0, 0},
       {{0.5, 0.25}, {0.5, 0.5}, {0.7853981634, 3.1415926536 + 1.5707963268 + 0.7853981634}}},
      // Straight above both nodes: the direction has no plan angle and the fixed one is taken.
      {"above", {0, 0, 0}, 0.25, {0, 0, -5}, 0, {0, 0, 5},
       {{0.5397891581, 0.5000004223}, {1.5, 1.5}, {3.14159 + 0.25 + 0.7853981634, 3.14159 + 0.7853981634}}},
  };
  for (const Case& c : cases) {
    Pan p(1, u"C:\\x.wrl");
    ac_pan_node* a = p.node(u"A", c.a[0], c.a[1], c.a[2], c.heading_a);
    ac_pan_node* b = p.node(u"B", c.b[0], c.b[1], c.b[2], c.heading_b);
    ac_link_geometry g;
    ac_link_view_geometry(p.link(a, b, c.hot[0], c.hot[1], c.hot[2]), &g);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(g.x[i], c.want.x[i], 1e-8) << c.what << " x" << i;
      EXPECT_NEAR(g.y[i], c.want.y[i], 1e-8) << c.what << " y" << i;
      EXPECT_NEAR(g.view[i], c.want.view[i], 1e-8) << c.what << " view" << i;
    }
  }
}

// One archive per node beside the output file; each node's hot spots lead to the other node's
// archive, placed by yaw and pitch in degrees around the node's heading.
TEST_F(PanoramaOutput, ArchivesHoldEachNodesHotSpots) {
  Pan p(2, win("tour.pan"));
  ac_pan_node* a = p.node(u"A", 0, 0, 0, 4.0);  // turned past half a turn: the yaw comes back into range
  ac_pan_node* b = p.node(u"B", 10, 0, 0, 1.0);
  p.link(a, b, 10, 0, 5, 0.1f, 0.05f);  // straight above B
  ASSERT_EQ(ac_write_panorama_output(&p.rec), 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"tour.pan", "tour_B.pan"}));

  const auto from_b = hot_spots(host("tour_B.pan"));
  ASSERT_EQ(from_b.size(), 1u);
  EXPECT_EQ(from_b[0].target, "tour.pan");
  EXPECT_FLOAT_EQ(from_b[0].yaw_min, -9);  // yaw 0, pitch 90, whatever B's heading
  EXPECT_FLOAT_EQ(from_b[0].yaw_max, 9);
  EXPECT_FLOAT_EQ(from_b[0].pitch_min, 81);
  EXPECT_FLOAT_EQ(from_b[0].pitch_max, 99);

  const auto from_a = hot_spots(host("tour.pan"));
  ASSERT_EQ(from_a.size(), 1u);
  EXPECT_EQ(from_a[0].target, "tour_B.pan");
  const double yaw = (-4.0 + 6.283185307) * 180 / 3.1415926535, pitch = std::asin(5 / std::sqrt(125.0)) * 180 / 3.1415926535;
  EXPECT_NEAR(from_a[0].yaw_min, yaw - 9, 1e-4);
  EXPECT_NEAR(from_a[0].yaw_max, yaw + 9, 1e-4);
  EXPECT_NEAR(from_a[0].pitch_min, pitch - 9, 1e-4);
  EXPECT_NEAR(from_a[0].pitch_max, pitch + 9, 1e-4);
}

// The render adds each node's image to its archive later: the hot spots stay, and the image's bytes
// are a picture the image tools read.
TEST_F(PanoramaOutput, AnImageAddedLaterKeepsTheHotSpots) {
  Pan p(2, win("tour.pan"));
  ac_pan_node* a = p.node(u"A", 0, 0, 0);
  ac_pan_node* b = p.node(u"B", 10, 0, 0);
  p.link(a, b, 5, 5, 0);
  ASSERT_EQ(ac_write_panorama_file(win("tour.pan").c_str(), &p.rec), 1);
  const auto spots = ov_test::load(host("tour_B.pan"));

  int status = -1;
  ov_test_exec({"convert", "-size", "24x12", "gradient:red-blue", host("B.jpg")}, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ac_write_panorama_archive(win("tour_B.pan").c_str(), win("B.jpg").c_str()), 1);

  const auto f = ov_test::load(host("tour_B.pan"));
  const auto sections = archive_sections(f);
  ASSERT_EQ(sections.size(), 2u);
  const auto [hspt_at, hspt_size] = sections.at("HSPT");
  const auto before = archive_sections(spots).at("HSPT");
  EXPECT_EQ(std::vector<unsigned char>(f.begin() + long(hspt_at), f.begin() + long(hspt_at + hspt_size)),
            std::vector<unsigned char>(spots.begin() + long(before.first), spots.begin() + long(before.first + before.second)));
  const auto [at, size] = sections.at("BTMP");
  ov_test::save(host("cut.jpg"), std::vector<unsigned char>(f.begin() + long(at), f.begin() + long(at + size)));
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h", host("cut.jpg")}), "JPEG 24 12");
  EXPECT_EQ(ov_test::load(host("cut.jpg")), ov_test::load(host("B.jpg")));
}

// A node's name cannot lead its archive out of the output's folder, nor break the file's name.
TEST_F(PanoramaOutput, ArchiveNamesStayInTheFolder) {
  std::filesystem::create_directories(host("pans"));
  Pan p(2, win("pans\\tour.pan"));
  ac_pan_node* a = p.node(u"A", 0, 0, 0);
  ac_pan_node* up = p.node(u"..\\x", 10, 0, 0);
  p.node(u"a:b*?", 20, 0, 0);
  p.link(up, a, 5, 0, 0);
  ASSERT_EQ(ac_write_panorama_output(&p.rec), 1);
  EXPECT_EQ(files(), std::vector<std::string>{"pans"});
  std::vector<std::string> in_pans;
  for (const auto& e : std::filesystem::directory_iterator(host("pans"))) in_pans.push_back(e.path().filename());
  std::sort(in_pans.begin(), in_pans.end());
  EXPECT_EQ(in_pans, (std::vector<std::string>{"tour.pan", "tour___x.pan", "tour_a_b__.pan"}));
  ASSERT_EQ(hot_spots(host("pans/tour.pan")).size(), 1u);
  EXPECT_EQ(hot_spots(host("pans/tour.pan"))[0].target, "tour___x.pan");
}

TEST_F(PanoramaOutput, WritesThatFailAnswerZero) {
  ov_test::save(host("plain"), {'x'});  // a file where a folder should be: no one can write in it
  for (int kind : {1, 2, 3, 4, 5}) {
    Pan p(kind, win("plain\\tour.pan"));
    p.node(u"A", 0, 0, 0);
    EXPECT_EQ(ac_write_panorama_output(&p.rec), 0) << kind;  // the file chooser answers Cancel
    Pan none(kind, win("none.wrl"));
    EXPECT_EQ(ac_write_panorama_output(&none.rec), 0) << kind;
  }
  // An image that is missing or empty, and an archive in the way that is not one.
  ov_test::save(host("empty.jpg"), {});
  EXPECT_EQ(ac_write_panorama_archive(win("a.pan").c_str(), win("missing.jpg").c_str()), 0);
  EXPECT_EQ(ac_write_panorama_archive(win("a.pan").c_str(), win("empty.jpg").c_str()), 0);
  ov_test::save(host("tour.pan"), {'n', 'o', 't'});
  Pan p(2, win("tour.pan"));
  p.node(u"A", 0, 0, 0);
  EXPECT_EQ(ac_write_panorama_output(&p.rec), 0);
  EXPECT_EQ(ov_test::load(host("tour.pan")), (std::vector<unsigned char>{'n', 'o', 't'}));
  EXPECT_EQ(files(), (std::vector<std::string>{"empty.jpg", "plain", "tour.pan"}));
}

// A world that cannot be written asks for another file, and is written as the kind chosen there.
TEST_F(PanoramaOutput, AnotherFileIsChosenWhenTheFirstCannotBeWritten) {
  ov_test::save(host("plain"), {'x'});
  // The save dialog's third filter is the prototype world's.
  ovw::script_clear();
  ovw::script_file_answer(win("plain\\again.wrl"), 3);
  ovw::script_file_answer(win("chosen.wrl"), 3);
  Pan p(3, win("plain\\tour.wrl"));
  p.node(u"A", 0, 0, 0);
  ASSERT_EQ(ac_write_panorama_output(&p.rec), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(std::u16string(p.rec.output_path), win("chosen.wrl"));
  EXPECT_NE(text_of(host("chosen.wrl")).find("EXTERNPROTO Vista ["), std::string::npos);

  // A choice of the archive kind (the first filter) writes archives.
  ovw::script_file_answer(win("chosen.pan"), 1);
  Pan q(1, win("plain\\tour.wrl"));
  q.node(u"A", 0, 0, 0);
  ASSERT_EQ(ac_write_panorama_output(&q.rec), 1);
  EXPECT_EQ(q.rec.kind, 2);
  EXPECT_EQ(archive_sections(ov_test::load(host("chosen.pan"))).count("HSPT"), 1u);

  // Cancelled: nothing is written and the record keeps its path.
  Pan c(1, win("plain\\tour.wrl"));
  c.node(u"A", 0, 0, 0);
  EXPECT_EQ(ac_write_panorama_output(&c.rec), 0);
  EXPECT_EQ(std::u16string(c.rec.output_path), win("plain\\tour.wrl"));
}

// A link to a node the record does not hold leads nowhere: it is left out rather than written with
// an end that names no node.
TEST_F(PanoramaOutput, LinksToNodesOutsideTheRecordAreLeftOut) {
  ac_pan_node stranger{};
  for (int kind : {1, 2, 4}) {
    const std::string name = "t" + std::to_string(kind) + (kind == 2 ? ".pan" : ".wrl");
    Pan p(kind, win(name));
    ac_pan_node* a = p.node(u"A", 0, 0, 0);
    ac_pan_node* b = p.node(u"B", 10, 0, 0);
    p.link(a, nullptr, 5, 0, 0);
    p.link(&stranger, b, 5, 0, 0);
    p.link(a, b, 5, 1, 0);
    ASSERT_EQ(ac_write_panorama_output(&p.rec), 1) << kind;
    if (kind == 2) {
      EXPECT_EQ(hot_spots(host(name)).size(), 1u);
    } else {
      const std::string text = text_of(host(name));
      EXPECT_EQ(count_of(text, " Script"), 2u) << text;
      for (const char* end : {"Node-1", "Link-1", "_-1"}) EXPECT_EQ(text.find(end), std::string::npos) << end;
    }
  }
}

}  // namespace
