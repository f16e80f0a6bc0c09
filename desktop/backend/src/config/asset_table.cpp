#include "config/asset_table.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace corvantis {
namespace {

constexpr std::uint32_t kMaxDisplacement = 1u << 22;
constexpr int kMaxSeeds = 64;

// Hash-and-displace: buckets are placed largest first, each trying displacements until all its keys land
// on free, distinct slots. About two keys per bucket keeps the search short and the index small.
std::optional<AssetIndex> try_seed(std::span<const std::string_view> keys, std::uint64_t seed) {
  const std::size_t n = keys.size();
  const std::size_t buckets = (n + 1) / 2;
  std::vector<std::uint64_t> hashes(n);
  std::vector<std::vector<std::uint32_t>> members(buckets);
  for (std::size_t i = 0; i < n; ++i) {
    hashes[i] = asset_key_hash(keys[i], seed);
    members[asset_bucket_of(hashes[i], buckets)].push_back(static_cast<std::uint32_t>(i));
  }
  std::vector<std::uint32_t> order(buckets);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return members[a].size() > members[b].size(); });

  AssetIndex index;
  index.seed = seed;
  index.displacements.assign(buckets, 0);
  index.slot_of_entry.assign(n, 0);
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> trial;
  for (std::uint32_t b : order) {
    const auto& keys_in = members[b];
    if (keys_in.empty()) break;
    bool placed = false;
    for (std::uint32_t d = 0; d < kMaxDisplacement && !placed; ++d) {
      trial.clear();
      bool ok = true;
      for (std::uint32_t k : keys_in) {
        const std::size_t s = asset_slot_of(hashes[k], d, n);
        if (taken[s] || std::find(trial.begin(), trial.end(), s) != trial.end()) {
          ok = false;
          break;
        }
        trial.push_back(s);
      }
      if (!ok) continue;
      for (std::size_t j = 0; j < keys_in.size(); ++j) {
        taken[trial[j]] = true;
        index.slot_of_entry[keys_in[j]] = static_cast<std::uint32_t>(trial[j]);
      }
      index.displacements[b] = d;
      placed = true;
    }
    if (!placed) return std::nullopt;  // two keys with one hash value, or bad luck: next seed
  }
  return index;
}

}  // namespace

AssetIndexResult build_asset_index(std::span<const std::string_view> keys) {
  std::unordered_set<std::string_view> seen;
  for (auto k : keys) {
    if (!seen.insert(k).second) return {std::nullopt, "duplicate asset path: " + std::string(k)};
  }
  if (keys.empty()) return {AssetIndex{}, {}};
  for (int attempt = 0; attempt < kMaxSeeds; ++attempt) {
    auto index = try_seed(keys, asset_hash_mix(static_cast<std::uint64_t>(attempt)));
    if (index) return {std::move(index), {}};
  }
  return {std::nullopt, "no perfect hash found for " + std::to_string(keys.size()) + " asset paths"};
}

}  // namespace corvantis
