// Drawings written by another drafting program: every DXF of Debian's librecad-data that ezdxf
// reads is opened by the headless host, as a user would with `cadhost --open FILE --exit`.
#include "acad_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

using namespace acadtest;

namespace {

const char* const kCorpus = "/usr/share/librecad";

std::string bin_dir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, n > 0 ? size_t(n) : 0);
  return p.substr(0, p.rfind('/'));
}
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Failure {
  std::string file, message;
};

// Opens the files in one run of the host; a run ends at the first file it cannot open, which is
// noted with what the host said, and the rest go on in the next run. A run that ends otherwise (a
// crash, a sanitizer's report) is repeated file by file so the fault is put on its own file.
void open_all(const std::vector<std::string>& files, size_t from, size_t to, std::vector<Failure>& failures,
              bool alone = false) {
  while (from < to) {
    const size_t end = alone ? from + 1 : to;
    std::string cmd = bin_dir() + "/cadhost";
    for (size_t i = from; i < end; ++i) cmd += " --open " + quoted(files[i]);
    int status = -1;
    const std::string out = run(cmd + " --exit", &status);
    if (status == 0) {
      from = end;
      continue;
    }
    const std::string prefix = "cadhost: cannot open ";
    size_t failed = end;
    if (status == 3)
      for (size_t i = from; i < end; ++i)
        if (out.find(prefix + files[i] + ": ") != std::string::npos) failed = i;
    if (failed == end) {
      if (!alone && end - from > 1) {
        open_all(files, from, end, failures, true);
      } else {
        failures.push_back({files[from], "status " + std::to_string(status) + ": " + out.substr(0, 2000)});
      }
      from = end;
      continue;
    }
    const size_t at = out.find(prefix + files[failed] + ": ") + prefix.size() + files[failed].size() + 2;
    failures.push_back({files[failed], out.substr(at, out.find('\n', at) - at)});
    from = failed + 1;
  }
}

TEST(DxfCorpus, NearlyEveryDrawingEzdxfReadsOpensAndEachRefusalNamesItsLine) {
  ASSERT_TRUE(std::filesystem::is_directory(kCorpus)) << kCorpus << " is missing: scripts/setup installs librecad-data";
  std::string list;
  size_t all = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kCorpus)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(tolower((unsigned char)c));
    if (!e.is_regular_file() || ext != ".dxf") continue;
    list += e.path().string() + "\n";
    ++all;
  }
  const std::string listFile = temp_path("corpus.txt");
  write_file(listFile, list);
  int status = -1;
  const std::string readable = ezdxf_script("ezdxf_readable.py", listFile, &status);
  ASSERT_EQ(status, 0) << readable;
  std::vector<std::string> files;
  for (size_t at = 0, nl; (nl = readable.find('\n', at)) != std::string::npos; at = nl + 1) files.push_back(readable.substr(at, nl - at));
  // The package holds over a thousand drawings; a judge that reads few of them is broken itself.
  ASSERT_GT(files.size(), all / 2) << "ezdxf read " << files.size() << " of " << all << " files";

  // Runs of a few dozen files share the host's start among them; every processor takes runs.
  constexpr size_t kRun = 32;
  std::atomic<size_t> next{0};
  std::mutex m;
  std::vector<Failure> failures;
  auto worker = [&] {
    for (size_t from; (from = next.fetch_add(kRun)) < files.size();) {
      std::vector<Failure> f;
      open_all(files, from, std::min(from + kRun, files.size()), f);
      std::lock_guard<std::mutex> lock(m);
      failures.insert(failures.end(), f.begin(), f.end());
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) workers.emplace_back(worker);
  for (std::thread& t : workers) t.join();

  const size_t opened = files.size() - failures.size();
  const std::regex reason("^line [1-9][0-9]*: .+");
  for (const Failure& f : failures) {
    std::cout << "not opened: " << f.file << ": " << f.message << "\n";
    EXPECT_TRUE(std::regex_search(f.message, reason)) << f.file << ": " << f.message;
  }
  std::cout << "DXF corpus: " << opened << " of " << files.size() << " drawings that ezdxf reads open ("
            << 100.0 * double(opened) / double(files.size()) << "%); " << all
            << " DXF files in all\n";
  EXPECT_GE(opened * 100, files.size() * 98);
}

}  // namespace
