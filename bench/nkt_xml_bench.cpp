// Writing and reading back a settings document of 100,000 elements through files, the way the
// plug-in saves and loads its XML (indented UTF-16, read with repair on).
#include "nkt/xml.h"

#include <benchmark/benchmark.h>

#include <windows.h>

#include <string>

namespace {

// A file in the temporary folder, which the stand-in makes on first use.
std::u16string temp_file(const WCHAR* name) {
  WCHAR dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return std::u16string(dir) + name;
}

const int kSections = 1000;
const int kItemsPerSection = 99;  // with the sections themselves: 100,000 elements

void build_document(CNKT_XMLRootNode& root) {
  for (int s = 0; s < kSections; ++s) {
    CNKT_XMLNode* section = root.AddChild(new CNKT_XMLNode(u"Section"));
    const CNKT_XMLProperty index(u"Index", CNKTVariant(s));
    section->AddProperty(&index);
    for (int i = 0; i < kItemsPerSection; ++i) {
      CNKT_XMLNode* item = section->AddChild(new CNKT_XMLNode(u"Item"));
      const CNKT_XMLProperty name(u"Name", CNKTVariant(u"Brick & mortar"));
      const CNKT_XMLProperty size(u"Size", CNKTVariant(i));
      item->AddProperty(&name);
      item->AddProperty(&size);
      const CNKT_XMLProperty text(CNKTVariant(u"0.25,0.5,0.75"));
      item->AddProperty(&text);
    }
  }
}

void BM_XmlWriteAndReadBack100k(benchmark::State& state) {
  CNKT_XMLRootNode source;
  build_document(source);
  const std::u16string file = temp_file(u"xml_bench.xml");
  const WCHAR* path = file.c_str();
  for (auto _ : state) {
    if (!source.WriteToFile(path, true, false, false)) state.SkipWithError("the file could not be written");
    CNKT_XMLRootNode copy;
    copy.ReadFromFile(path, false, true);
    benchmark::DoNotOptimize(copy.ChildCount());
  }
  state.counters["elements"] = double(kSections) * (kItemsPerSection + 1);
}
BENCHMARK(BM_XmlWriteAndReadBack100k)->Unit(benchmark::kMillisecond);

// The two halves apart, to see which one a change moves.
void BM_XmlWrite100k(benchmark::State& state) {
  CNKT_XMLRootNode source;
  build_document(source);
  const std::u16string file = temp_file(u"xml_bench_w.xml");
  for (auto _ : state) benchmark::DoNotOptimize(source.WriteToFile(file.c_str(), true, false, false));
}
BENCHMARK(BM_XmlWrite100k)->Unit(benchmark::kMillisecond);

void BM_XmlRead100k(benchmark::State& state) {
  const std::u16string file = temp_file(u"xml_bench_r.xml");
  {
    CNKT_XMLRootNode source;
    build_document(source);
    source.WriteToFile(file.c_str(), true, false, false);
  }
  for (auto _ : state) {
    CNKT_XMLRootNode copy;
    copy.ReadFromFile(file.c_str(), false, true);
    benchmark::DoNotOptimize(copy.ChildCount());
  }
}
BENCHMARK(BM_XmlRead100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
