// A drawing queued from the CAD host as its user queues it, rendered on the tests' batch cluster by
// the queue manager and by the worker as a render node installs it (SliceRunner with the CAD worker
// plug-in beside it), which drives the CAD program registered by the installation through automation.
#include "mill_cluster_support.h"

#include <win32/paths.h>
#include <win32/text.h>

#include <filesystem>
#include <regex>

using namespace mill_test;
namespace fs = std::filesystem;

namespace {

// The staged installation's registry becomes this test's, and so its programs': copied beside the
// registry file and moved over it, as a writer replaces it.
void use_staged_registry() {
  const std::string file = std::getenv("OV_REGISTRY");
  fs::copy_file(OV_STAGED_REGISTRY, file + ".staged", fs::copy_options::overwrite_existing);
  fs::rename(file + ".staged", file);
}

// An AutoLISP string of a host path's Windows name.
std::string lisp_path(const std::string& host) {
  std::string out;
  for (char c : utf16_to_utf8(ovw_windows_path(host))) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return "\"" + out + "\"";
}

class CadDrawingOnCluster : public MillOnCluster {
 protected:
  void SetUp() override {
    MillOnCluster::SetUp();
    use_staged_registry();
    // The sample drawing with a small view (96 x 72, ray traced without a radiosity solution).
    drawing = make_folder("drawing") + "/house.dxf";
    int status = -1;
    const std::string out = ov_test_exec({"/usr/bin/python3", AUTOSAVE_COPY, OV_SAMPLE_DRAWING, drawing, "6", "house",
                                          "96", "72", "0"},
                                         &status);
    ASSERT_EQ(status, 0) << out;
  }

  // The CAD host over the drawing with the modules loaded from the installation, typing the script;
  // its transcript and what it printed.
  std::string RunCadHost(const std::string& name, const std::vector<std::string>& modules, const std::string& typed) {
    const std::string script = ov_test_case_folder() + "/" + name + ".scr";
    const std::string transcript = ov_test_case_folder() + "/" + name + ".txt";
    write_all(script, typed);
    std::vector<std::string> args{CADHOST, "--open", drawing};
    for (const std::string& m : modules) args.insert(args.end(), {"--load", std::string(OV_INSTALL_TREE_DIR) + m});
    args.insert(args.end(), {"--script", script, "--transcript", transcript, "--exit"});
    int status = -1;
    const std::string out = ov_test_exec(args, &status);
    EXPECT_EQ(status, 0) << out;
    return read_all(transcript) + out;
  }

  std::string drawing;
};

TEST_F(CadDrawingOnCluster, TheQueuedDrawingIsRenderedSliceBySliceAsOneProcessRendersIt) {
  MillProcess mill(queue);
  ASSERT_TRUE(mill.Running());
  ChildProcess worker(std::string(OV4NR_WORKER_DIR) + "/SliceRunner", {}, ov_test_case_folder() + "/slicerunner.log");
  ASSERT_TRUE(worker.Running());

  // The user queues the drawing in the CAD program with the product's loader: the loader's command
  // loads the product, whose command queues it.
  const std::string queued = RunCadHost("queue", {"/libov4_2010loader.so"},
                                        "_.ov4nr\n-ov4_queuenetworkrenderjob\nbox-on-floor\nTester\nNormal\nNo\n");
  std::string id;
  for (const auto& e : fs::directory_iterator(queue)) {
    std::smatch m;
    const std::string name = e.path().filename().string();
    if (std::regex_match(name, m, std::regex("([0-9A-F-]{36})\\.info"))) id = m[1];
  }
  ASSERT_FALSE(id.empty()) << queued;
  const std::string assembled = queue + "/" + id + ".bmp";
  ASSERT_TRUE(wait_until([&] { return exists(assembled); }, 150)) << mill.Log() << worker.Log();
  EXPECT_EQ(description_value(queue + "/" + id + ".info", "nr_job_slicesrendered"), "2");
  // Ray traced only: the package holds no solution, and the scene opened without one.
  const std::string listing = ov_test_exec({"unzip", "-l", queue + "/" + id + ".sdf"});
  EXPECT_NE(listing.find("house.dxf"), std::string::npos) << listing;
  EXPECT_EQ(listing.find(".rad"), std::string::npos) << listing;

  // The same view rendered whole in one process, by the command the worker renders its slices with,
  // and saved.
  const std::string reference = ov_test_case_folder() + "/reference.bmp";
  const std::string rendered = RunCadHost("reference", {"/libov4_2010loader.so"},
                                          "_OV4_NRLOAD\n(internal_ov4_renderslice 0 71)\n(c:ov4_save_rt " + lisp_path(reference) + ")\n");
  const auto whole = read_bitmap(reference);
  ASSERT_EQ(whole.size(), 72u) << rendered;
  const auto sliced = read_bitmap(assembled);
  ASSERT_EQ(sliced.size(), whole.size());
  for (size_t y = 0; y < whole.size(); ++y) EXPECT_EQ(sliced[y], whole[y]) << "row " << y;
  EXPECT_EQ(mill.Stop(), 0);
}

}  // namespace
