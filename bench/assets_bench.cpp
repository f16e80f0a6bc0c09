// Asset service costs on the real embedded table, each next to a reference measured in the same run:
// answering the largest file against a bare one-shot Brotli decode into a buffer of the right size, and
// a perfect-hash lookup of every path against std::unordered_map.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unordered_map>

#include "config/asset_service.h"
#include "config/embedded_assets.h"

namespace {

using corvantis::embedded_assets;
using corvantis::EmbeddedAsset;

const EmbeddedAsset& largest() {
  const EmbeddedAsset* best = &embedded_assets().entries().front();
  for (const auto& e : embedded_assets().entries()) {
    if (e.data.size() > best->data.size()) best = &e;
  }
  return *best;
}

void BM_ServeLargest(benchmark::State& state) {
  const std::string path(largest().path);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = corvantis::serve_asset(embedded_assets(), path, "corvantis-app://localhost");
    bytes = r.body.size();
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetLabel(path);
}

void BM_ReferenceDecodeLargest(benchmark::State& state) {
  const EmbeddedAsset& e = largest();
  const std::size_t size = corvantis::decompress_asset(e.data)->size();
  for (auto _ : state) {
    std::string out(size, '\0');
    std::size_t n = size;
    BrotliDecoderDecompress(e.data.size(), e.data.data(), &n, reinterpret_cast<std::uint8_t*>(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_LookupEveryPath(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const auto& e : embedded_assets().entries()) keys.emplace_back(e.path);
  for (auto _ : state) {
    for (const auto& k : keys) benchmark::DoNotOptimize(embedded_assets().find(k));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

void BM_ReferenceUnorderedMapLookup(benchmark::State& state) {
  std::vector<std::string> keys;
  std::unordered_map<std::string_view, const EmbeddedAsset*> map;
  for (const auto& e : embedded_assets().entries()) {
    keys.emplace_back(e.path);
    map.emplace(e.path, &e);
  }
  for (auto _ : state) {
    for (const auto& k : keys) benchmark::DoNotOptimize(map.find(k));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

BENCHMARK(BM_ServeLargest);
BENCHMARK(BM_ReferenceDecodeLargest);
BENCHMARK(BM_LookupEveryPath);
BENCHMARK(BM_ReferenceUnorderedMapLookup);

}  // namespace

// A large block freed by one round is either kept for the next or given back to the system, by glibc's
// thresholds, which move with the sizes freed so far; given back, every round faults in its pages again
// (here 3 times the decode). Which benchmark runs first then decided which side paid for that. Both
// sides keep their freed pages, so the figure is the decode and the answer.
int main(int argc, char** argv) {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
