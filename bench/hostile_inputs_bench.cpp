// Reading what a user or a network peer may hand over at its worst sizes: a panorama archive of
// 64 MB (the most sections an archive may have, each with distinct tags, and the same archive with
// its last tag a repeat of the first) and a job description line of 1 MiB with 74,000 distinct
// attributes. Each must take well under a second.
#include "archive_sections.h"

#include <netrender/xml_line.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> archive(uint64_t sections, size_t bytesEach, bool lastRepeatsFirst) {
  std::vector<unsigned char> b = {'O', 'V', 'P', 'A'};
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(sections >> (8 * k)));
  for (uint64_t i = 0; i < sections; ++i) {
    uint64_t t = lastRepeatsFirst && i + 1 == sections ? 0 : i;
    for (int k = 0; k < 4; ++k, t /= 255) b.push_back(static_cast<unsigned char>(1 + t % 255));
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(bytesEach >> (8 * k)));
    b.insert(b.end(), bytesEach, 0x5A);
  }
  return b;
}

void BM_PanoramaArchive64MB(benchmark::State& state) {
  // 2^20 sections of 56 bytes and their heads: 64 MiB.
  const std::vector<unsigned char> bytes = archive(smarchive::kMaxSections, 56, state.range(0) != 0);
  std::vector<smarchive::Section> out;
  for (auto _ : state) {
    const bool read = smarchive::parse_archive(bytes.data(), bytes.size(), &out);
    if (read == (state.range(0) != 0)) state.SkipWithError("the archive read as it should not");
  }
  state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
}
BENCHMARK(BM_PanoramaArchive64MB)->Arg(0)->Arg(1)->ArgNames({"repeated_tag"})->Unit(benchmark::kMillisecond);

void BM_JobDescription1MiB(benchmark::State& state) {
  std::string line = "<xml><";
  for (int i = 0; line.size() < (1u << 20) - 32; ++i) line += "attr" + std::to_string(i) + "=\"v\" ";  // 75,690 of them
  line += "/></xml>";
  size_t count = 0;
  for (auto _ : state) {
    CNRXMLLine reader;
    if (!reader.Read(line.c_str())) state.SkipWithError("the line did not read");
    count = reader.Attributes().size();
  }
  state.counters["attributes"] = double(count);
  state.SetBytesProcessed(int64_t(line.size()) * state.iterations());
}
BENCHMARK(BM_JobDescription1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
