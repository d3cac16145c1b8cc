// The render command in a host process: the render host, the scene objects and the plug-in loaded
// by path into the headless host over a copy of the shipped drawing, and the command the render
// button sends typed. The registry and the drive folder are the test's, shared with the host.
#include "acad_test_util.h"
#include "ov4_fixture.h"

#include <nkt/registry.h>
#include <win32/files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

const WCHAR kDesktop[] = u"C:\\Users\\Tester\\Desktop";

// The staged installation is the plug-in's root; the trace log is on.
void install_staged() {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
  // Logging is switched on by the script's first line (below), so that the log holds the script's
  // work from its start and not the host's start-up, which alone fills most of what it keeps.
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"EnableLogging", 0);
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastRaytraceProgress", 7);
  reg.WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  u"Desktop", kDesktop);
  std::filesystem::create_directories(ov4test::host(kDesktop));
  std::filesystem::remove(ov4test::host(std::u16string(kDesktop) + u"\\OV4.log"));
}

struct HostRun {
  int status = -1;
  // log: the trace log at the host's end; logAfterScript: as it was after the script's last line
  // (a long session restarts the log, which may take a rendering's lines with it). Both begin with
  // the script.
  std::string transcript, err, log, logAfterScript;
};


// The host over the drawing, typing the script's lines; standard error apart.
HostRun run_host(const std::string& drawing, const std::string& script) {
  const std::string transcript = temp_path("render_transcript.txt"), err = temp_path("render_stderr.txt"),
                    scriptFile = temp_path("render_script.scr");
  const std::string logFile = ov4test::host(std::u16string(kDesktop) + u"\\OV4.log"), copy = temp_path("render_log.txt");
  std::filesystem::remove(copy);
  // Logging starts with the script's first line, or where the script marks it with "{log}".
  const std::string toggle = "(command \"_.ov4_togglelogging\")\n";
  std::string lines = script;
  if (const size_t mark = lines.find("{log}"); mark != std::string::npos) lines.replace(mark, 5, toggle);
  else lines = toggle + lines;
  write_file(scriptFile, lines + "(ov4probe_copy " + ov4test::lisp_path(logFile) + " " + ov4test::lisp_path(copy) + ")\n");
  // The runner sends the command's standard error to its output: the host runs in a group of its
  // own so that its standard error goes to the file. The leak check at the host's exit leaves
  // thread-local storage out of its roots: the sanitizer's record of the modules' dynamic TLS goes
  // stale once the host has loaded and unloaded its many modules, and reading it crashed the check
  // itself. Left out as roots, blocks held only there would be reported, never hidden.
  const std::string args = "(LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0\" " + std::string(CADHOST) + " --open " + drawing + " --load " + OV4UI_PROBE + " --load " + OV3_INSTALL_TREE_DIR +
                           "/libov4_r18.so --load " + OV3_INSTALL_TREE_DIR + "/System/libOv4AcObjects18.so --load " +
                           OV3_INSTALL_TREE_DIR + "/libov4_UI18.so --script " + scriptFile + " --transcript " +
                           transcript + " --exit 2>" + err + ")";
  HostRun r;
  const std::string out = run(args, &r.status);
  r.transcript = read_file(transcript) + out;
  r.err = read_file(err);
  int st = -1;
  r.log = run("iconv -f UTF-16LE -t UTF-8 '" + logFile + "'", &st);
  if (std::filesystem::exists(copy)) r.logAfterScript = run("iconv -f UTF-16LE -t UTF-8 '" + copy + "'", &st);
  return r;
}

// The percents of the meter's lines with the label, in their order ("Ray tracing 30%").
std::vector<int> meter_percents(const std::string& err, const std::string& label) {
  std::vector<int> percents;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(at, end - at);
    if (line.rfind(label + " ", 0) == 0 && line.size() > label.size() + 2 && line.back() == '%')
      percents.push_back(std::atoi(line.c_str() + label.size() + 1));
    at = end + 1;
  }
  return percents;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A copy of the shipped drawing (or of the empty one) in a folder of its own, asking for a PNG
// "house" of 96 x 72 (or the size given) saved automatically, rendered by the method given.
std::string drawing_copy(const std::string& source, const std::string& folder, const std::string& size = "96 72",
                         const std::string& method = "") {
  std::filesystem::remove_all(temp_path(folder));
  std::filesystem::create_directories(temp_path(folder));
  const std::string copy = temp_path(folder + "/house.dxf");
  int st = -1;
  const std::string out = run(python() + " " + data_dir() + "/autosave_copy.py " + source + " " + copy + " 6 house " +
                                  size + " " + method,
                              &st);
  EXPECT_EQ(st, 0) << out;
  return copy;
}

// The direct road over the same drawing: the drawing-render module in the host, which renders
// the drawing's stored view at the size and quality asked into the image file.
void render_directly(const std::string& drawing, const std::string& size, int quality, const std::string& image) {
  const std::string script = temp_path("direct_script.scr"), transcript = temp_path("direct_transcript.txt");
  std::string lines = "RENDERDRAWING\n" + size + "\n" + std::to_string(quality) + "\n" + image + "\n";
  std::replace(lines.begin(), lines.end(), ' ', '\n');
  write_file(script, lines);
  int st = -1;
  const std::string out = ov_test_exec({CADHOST, "--open", drawing, "--load", std::string(OV3_INSTALL_TREE_DIR) + "/libov4_r18.so",
                                        "--load", RENDER_DRAWING_MODULE, "--script", script, "--transcript",
                                        transcript, "--exit"},
                                       &st);
  EXPECT_EQ(st, 0) << out << read_file(transcript);
}

// The channels of a pixel of an image, 0..1.
std::vector<double> pixel(const std::string& image, int x, int y) {
  const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  std::istringstream in(
      ov_test_exec({"convert", image, "-format", "%[fx:" + at + ".r] %[fx:" + at + ".g] %[fx:" + at + ".b]", "info:"}));
  std::vector<double> rgb(3, -1.0);
  in >> rgb[0] >> rgb[1] >> rgb[2];
  return rgb;
}

DWORD last_progress() {
  DWORD value = 0;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastRaytraceProgress", value);
  return value;
}

}  // namespace

// What the render button sends renders the drawing: the model loads once, the rendering starts
// and ends once and the progress reaches 100.
TEST(RenderInCadHost, TheRenderButtonsCommandRendersTheDrawingOnce) {
  install_staged();
  // The stored view seen through the 30 mm lens the drawing's walkabout camera takes, so that the
  // direct road below, which keeps the stored lens, renders the same view.
  const std::string drawing = drawing_copy(std::string(OV_SAMPLE_DRAWING), "render_box", "96 72", "0 30");
  const HostRun r = run_host(drawing, "_.ov4_rtm\n");
  ASSERT_EQ(r.status, 0) << r.transcript << r.err;
  // The model load and the start of the rendering come early, where the trace log may have been
  // restarted since; the meters show them: the faces are read once and the tracing starts once.
  const auto starts = [&](const char* label) {
    const std::vector<int> p = meter_percents(r.err, label);
    return std::count(p.begin(), p.end(), 0);
  };
  EXPECT_EQ(starts("Reading the drawing's faces"), 1) << r.err;
  EXPECT_EQ(starts("Ray tracing"), 1) << r.err;
  ASSERT_FALSE(r.logAfterScript.empty()) << r.transcript;
  EXPECT_EQ(count(r.logAfterScript, "\tFunction: COV4RenderingServer::OnRenderingEnded \t"), 1u);
  EXPECT_EQ(last_progress(), 100u);
  EXPECT_EQ(r.transcript.find("nothing to render"), std::string::npos) << r.transcript;
  // The automatic save writes the image of the view's size beside the drawing, under its name.
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h %m", temp_path("render_box/house.png")}), "96 72 PNG");
  // The raytrace window's DIB, as the save dumped it to the temporary Targa file before converting
  // it: the PNG holds the same pixels within one level per channel, and they are not all black.
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::string dib = ov4test::host(std::u16string(temp) + u"\\ov4_temp.tga"), oriented = temp_path("dib.pam");
  ov_test_exec({"convert", "-quiet", dib, "-auto-orient", "pam:" + oriented});
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", oriented}), "96 72");
  int st = -1;
  ov_test_exec({"compare", "-metric", "PAE", "-fuzz", "0.4%", oriented, temp_path("render_box/house.png"), "null:"}, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NE(ov_test_exec({"convert", oriented, "-format", "%[fx:maxima]", "info:"}), "0");
  // The image shows the drawing from its stored view: the yellow box in the middle, the grey floor
  // below it, the black background above; and it is the picture the direct road renders of the
  // same view at the same size and the drawing's quality (2), but for a few pixels of noise.
  const std::string png = temp_path("render_box/house.png"), direct = temp_path("direct_box.bmp");
  struct Probe {
    const char* what;
    int x, y;
    bool (*looks)(const std::vector<double>&);
  };
  const Probe probes[] = {
      {"box", 48, 34, [](const std::vector<double>& c) { return c[0] > 0.6 && c[1] > 0.6 && c[2] < 0.3; }},
      {"floor", 48, 64,
       [](const std::vector<double>& c) { return c[0] > 0.25 && std::abs(c[0] - c[2]) < 0.1 && std::abs(c[0] - c[1]) < 0.1; }},
      {"background", 48, 3, [](const std::vector<double>& c) { return c[0] < 0.1 && c[1] < 0.1 && c[2] < 0.1; }},
  };
  for (const Probe& p : probes) {
    const std::vector<double> c = pixel(png, p.x, p.y);
    EXPECT_TRUE(p.looks(c)) << p.what << " at " << p.x << "," << p.y << ": " << c[0] << " " << c[1] << " " << c[2];
  }
  render_directly(drawing, "96 72", 2, direct);
  st = -1;
  const std::string differing = run("compare -metric AE -fuzz 5% " + direct + " " + png + " null: 2>&1", &st);
  EXPECT_LE(std::atof(differing.c_str()), 96 * 72 / 100.0) << differing;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(temp_path("render_box")))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"house.dxf", "house.png"}));
  EXPECT_EQ(r.err.find("???"), std::string::npos) << r.err;  // every meter has its title
  // The ray-trace meter on standard error: a line per tenth reached, from 0 up, never falling back.
  const std::vector<int> percents = meter_percents(r.err, "Ray tracing");
  ASSERT_GE(percents.size(), 4u) << r.err;
  EXPECT_EQ(percents.front(), 0) << r.err;
  EXPECT_GE(percents.back(), 80) << r.err;
  for (size_t i = 0; i < percents.size(); ++i) {
    EXPECT_EQ(percents[i] % 10, 0) << r.err;
    if (i) EXPECT_GT(percents[i], percents[i - 1]) << r.err;
  }
}

// A drawing with nothing renderable says so and writes no image.
TEST(RenderInCadHost, ADrawingWithNothingRenderableWritesNoImage) {
  install_staged();
  const std::string drawing = drawing_copy(OV_EMPTY_DRAWING, "render_empty");
  const HostRun r = run_host(drawing, "_.ov4_rtm\n");
  ASSERT_EQ(r.status, 0) << r.transcript << r.err;
  EXPECT_NE(r.transcript.find("\nThe drawing holds nothing to render.\n"), std::string::npos) << r.transcript;
  EXPECT_FALSE(std::filesystem::exists(temp_path("render_empty/house.png")));
  EXPECT_EQ(count(r.log, "\tFunction: COV4RenderingServer::OnRenderingStarted \t"), 0u);
}

// How a rendering ends, one host run each: a drawing set for radiosity solves it and goes on to
// ray tracing by itself, and the command that waits returns with nothing left rendering (else the
// host would never end); the command without the wait returns at once, so that the stop typed
// after it stops the trace before it ends, while after the waiting command the stop finds nothing
// to stop; the host quitting while the trace goes on closes its frame, which stops the rendering
// before the image is saved. Escape typed after the waiting command's line reaches the faceting,
// the first thing the command does, on either layout: the drawing's faces are not read, nothing
// renders and nothing is saved. (Escape pressed once the trace runs is the loader road's test.) A
// large image keeps the trace going while the next line is read.
// (The trace log is restarted when it grows too long, as it does while a rendering goes on and the
// panels follow it: the meters on standard error show the stages. The ends that come after the
// script's rendering command returned are counted in a log switched on just before them; an end
// inside a waiting command shows in the command's return, without which the host would not end.)
TEST(RenderInCadHost, HowARenderingEnds) {
  constexpr size_t kInsideTheCommand = size_t(-1);
  struct Case {
    const char* name;
    std::string size, method, script;
    bool radiosity, imageSaved;
    size_t ended = 1;  // renderings the server saw end
    bool endsAtQuit = false;  // the server sees the end as the host quits, after the script
  };
  const Case cases[] = {
      {"radiosity first", "96 72", "1", "_.ov4_rtm\n", true, true, kInsideTheCommand},
      {"the waiting command", "96 72", "0", "_.ov4_rtm\n_.ov4_stop\n", false, true, kInsideTheCommand},
      {"the command that returns", "480 360", "0", "_.ov4_rt\n{log}_.ov4_stop\n", false, false},
      {"the host quits", "480 360", "0", "_.ov4_rt\n{log}", false, false, 1, true},
      {"Escape on the raytrace layout", "480 360", "0", "_.ov4_rtm\n\x1b", false, false, 0},
      {"Escape on the walkabout layout", "96 72", "1", "_.ov4_rtm\n\x1b", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install_staged();
    const std::string drawing = drawing_copy(std::string(OV_SAMPLE_DRAWING), "render_ends", c.size, c.method);
    const HostRun r = run_host(drawing, c.script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_FALSE(r.logAfterScript.empty()) << r.transcript;
    if (c.ended != kInsideTheCommand)
      EXPECT_EQ(count(c.endsAtQuit ? r.log : r.logAfterScript, "\tFunction: COV4RenderingServer::OnRenderingEnded \t"),
                c.ended)
          << r.err;
    EXPECT_EQ(std::filesystem::exists(temp_path("render_ends/house.png")), c.imageSaved);
    // Escape stops at once: no stop command is typed on the command line to run after the
    // render's, and the faces are not read on.
    if (c.script.find('\x1b') != std::string::npos) {
      EXPECT_EQ(r.transcript.find("ov4_stop"), std::string::npos) << r.transcript;
      EXPECT_TRUE(meter_percents(r.err, "Ray tracing").empty()) << r.err;
    }
    const std::vector<int> solved = meter_percents(r.err, "Calculating radiosity"),
                           traced = meter_percents(r.err, "Ray tracing");
    if (c.imageSaved) {
      ASSERT_FALSE(traced.empty()) << r.err;
      EXPECT_GE(traced.back(), 80) << r.err;
    }
    if (c.radiosity) {
      // The solution is complete before the ray tracing starts.
      ASSERT_FALSE(solved.empty()) << r.err;
      EXPECT_EQ(solved.back(), 100) << r.err;
      EXPECT_LT(r.err.rfind("Calculating radiosity "), r.err.find("Ray tracing ")) << r.err;
    } else {
      EXPECT_TRUE(solved.empty()) << r.err;
    }
  }
}

// Two drawings open and the current one rendering (an image large enough to keep the trace going
// while the next lines are read, then stopped): PLOT typed there in either case is cancelled, and
// in both drawings the locks of "plot" and "Plot" are refused while those of "#PLOT" (a release)
// and "LINE" are granted; LINE runs; QSAVE is refused with the plug-in's message and the drawing
// file stays as it was.
TEST(RenderInCadHost, WhileADrawingRendersPlottingAndSavingAreRefused) {
  install_staged();
  const std::string other = drawing_copy(std::string(OV_SAMPLE_DRAWING), "render_refusals_other");
  const std::string drawing = drawing_copy(std::string(OV_SAMPLE_DRAWING), "render_refusals", "1600 1200");
  const std::string before = read_file(drawing);
  const std::string script = temp_path("refusals.scr"), transcript = temp_path("refusals_transcript.txt");
  write_file(script, "_.ov4_rt\nplot\nPlot\n(ov4probe_locks)\nLINE\n0,0\n1,1\n\n_.qsave\n_.ov4_stop\n");
  int status = -1;
  const std::string out = run("(LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0\" " + std::string(CADHOST) +
                                  " --open " + other + " --open " + drawing + " --load " + OV4UI_PROBE + " --load " +
                                  OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " + OV3_INSTALL_TREE_DIR +
                                  "/System/libOv4AcObjects18.so --load " + OV3_INSTALL_TREE_DIR +
                                  "/libov4_UI18.so --script " + script + " --transcript " + transcript + " --exit 2>&1)",
                              &status);
  const std::string t = read_file(transcript);
  ASSERT_EQ(status, 0) << t << out;
  EXPECT_NE(t.find("Command: plot\n*Cancel*\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Command: Plot\n*Cancel*\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("Plotting layout"), std::string::npos) << t;
  // Both copies are named house.dxf.
  EXPECT_EQ(count(t, "probe: house.dxf plot refused\nprobe: house.dxf Plot refused\nprobe: house.dxf #PLOT granted\n"
                     "probe: house.dxf LINE granted\n"),
            2u)
      << t;
  EXPECT_NE(t.find("Command: LINE\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("Command: LINE\n*Cancel*"), std::string::npos) << t;
  // The save: the plug-in's refusal, then the host's.
  EXPECT_NE(t.find("Command: _.qsave\n\nThe drawing cannot be saved while Orvista renders.\n\nThe drawing was not saved.\n"
                   "Unable to save "),
            std::string::npos)
      << t;
  EXPECT_EQ(read_file(drawing), before);
}
