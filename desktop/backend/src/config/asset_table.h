#pragma once
// The table of front-end files compiled into the program. Each entry holds one file as a Brotli stream;
// the table is a minimal perfect hash over the paths, so it is usable the moment the program is loaded
// (constant-initialised, read-only) and a lookup hashes the key once and compares one entry.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis {

struct EmbeddedAsset {
  std::string_view path;               // "/" + path relative to the build output folder, case-sensitive
  std::span<const std::uint8_t> data;  // the file as one Brotli stream
  std::size_t decoded_size = 0;  // the file's own size: the answer is decoded into a buffer of it at once
};

// Little-endian whatever the machine, so a table generated on one machine hashes the same on another.
// (Written out so the compiler turns it into one load.)
constexpr std::uint64_t asset_load8(const char* p) noexcept {
  auto b = [p](int i) { return static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[i])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24) | (b(4) << 32) | (b(5) << 40) | (b(6) << 48) |
         (b(7) << 56);
}

constexpr std::uint64_t asset_load_tail(const char* p, std::size_t n) noexcept {
  std::uint64_t w = 0;
  for (std::size_t i = n; i-- > 0;) w = (w << 8) | static_cast<std::uint8_t>(p[i]);
  return w;
}

constexpr std::uint64_t asset_hash_mix(std::uint64_t x) noexcept {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// One pass over the key, eight bytes at a time; the bucket and the slot are both derived from this value.
constexpr std::uint64_t asset_key_hash(std::string_view key, std::uint64_t seed) noexcept {
  constexpr std::uint64_t k = 0x9fb21c651e98df25ULL;
  std::uint64_t h = seed ^ (key.size() * 0x9e3779b97f4a7c15ULL);
  std::size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    h = (h ^ (asset_load8(key.data() + i) * k));
    h = ((h << 31) | (h >> 33)) * 0xc2b2ae3d27d4eb4fULL;
  }
  h ^= asset_load_tail(key.data() + i, key.size() - i) * k;
  return asset_hash_mix(h);
}

// x scaled into [0, n) without a division.
constexpr std::size_t asset_reduce(std::uint64_t x, std::size_t n) noexcept {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(x) * n) >> 64);
}

constexpr std::size_t asset_bucket_of(std::uint64_t hash, std::size_t buckets) noexcept {
  return asset_reduce(hash, buckets);
}

constexpr std::size_t asset_slot_of(std::uint64_t hash, std::uint32_t displacement,
                                    std::size_t slots) noexcept {
  // One multiply carries every bit of the key's hash into the high bits that pick the slot.
  return asset_reduce((hash ^ (0x9e3779b97f4a7c15ULL * (displacement + 1ULL))) * 0xd6e8feb86659fd93ULL,
                      slots);
}

class AssetTable {
 public:
  // `slots` are the entries placed by `build_asset_index` (entry i at slot_of_entry[i]); `displacements`
  // and `seed` come from the same call. `content_security_policy` is sent with every answer.
  constexpr AssetTable(std::span<const EmbeddedAsset> slots, std::span<const std::uint32_t> displacements,
                       std::uint64_t seed, std::string_view content_security_policy) noexcept
      : slots_(slots), displacements_(displacements), seed_(seed), csp_(content_security_policy) {}

  // Exact match on the whole key; nullptr when absent.
  constexpr const EmbeddedAsset* find(std::string_view key) const noexcept {
    if (slots_.empty() || displacements_.empty()) return nullptr;
    const std::uint64_t h = asset_key_hash(key, seed_);
    const std::uint32_t d = displacements_[asset_bucket_of(h, displacements_.size())];
    const EmbeddedAsset& e = slots_[asset_slot_of(h, d, slots_.size())];
    return e.path == key ? &e : nullptr;
  }

  constexpr std::span<const EmbeddedAsset> entries() const noexcept { return slots_; }
  constexpr std::size_t size() const noexcept { return slots_.size(); }
  constexpr std::string_view content_security_policy() const noexcept { return csp_; }

 private:
  std::span<const EmbeddedAsset> slots_;
  std::span<const std::uint32_t> displacements_;
  std::uint64_t seed_;
  std::string_view csp_;
};

struct AssetIndex {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;  // one per bucket
  std::vector<std::uint32_t> slot_of_entry;  // keys[i] belongs at slots[slot_of_entry[i]]
};

// Builds the minimal perfect hash over `keys` (at build time for the program, at run time for tests).
// Fails with a text when two keys are equal.
struct AssetIndexResult {
  std::optional<AssetIndex> index;
  std::string error;
};
AssetIndexResult build_asset_index(std::span<const std::string_view> keys);

}  // namespace corvantis
