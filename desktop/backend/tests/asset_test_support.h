#pragma once
// Asset tables made at run time for tests: the same index builder and table type as the generated one.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "config/asset_table.h"

namespace corvantis::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

inline std::vector<std::uint8_t> brotli(const std::vector<std::uint8_t>& in) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(2, 18, BROTLI_MODE_GENERIC, in.size(), in.data(), &size, out.data()));
  out.resize(size);
  return out;
}

struct TestFile {
  std::string path;
  std::vector<std::uint8_t> content;
  bool stored_raw = false;  // keep `content` as the entry's data instead of compressing it (a broken entry)
};

class TestTable {
 public:
  explicit TestTable(std::vector<TestFile> files, std::string csp = "test-policy") : csp_(std::move(csp)) {
    for (auto& f : files) {
      paths_.push_back(f.path);
      blobs_.push_back(f.stored_raw ? f.content : brotli(f.content));
      sizes_.push_back(f.content.size());
    }
    std::vector<std::string_view> keys(paths_.begin(), paths_.end());
    auto built = build_asset_index(keys);
    EXPECT_TRUE(built.index) << built.error;
    if (built.index) {
      displacements_ = built.index->displacements;
      seed_ = built.index->seed;
      slots_.resize(paths_.size());
      for (std::size_t i = 0; i < paths_.size(); ++i) {
        slots_[built.index->slot_of_entry[i]] = EmbeddedAsset{paths_[i], blobs_[i], sizes_[i]};
      }
    }
  }
  TestTable(const TestTable&) = delete;

  AssetTable table() const { return AssetTable(slots_, displacements_, seed_, csp_); }

 private:
  std::deque<std::string> paths_;  // stable addresses for the entries' views
  std::deque<std::vector<std::uint8_t>> blobs_;
  std::vector<std::size_t> sizes_;
  std::vector<EmbeddedAsset> slots_;
  std::vector<std::uint32_t> displacements_;
  std::uint64_t seed_ = 0;
  std::string csp_;
};

inline std::string body_text(const std::vector<std::uint8_t>& body) { return {body.begin(), body.end()}; }

}  // namespace corvantis::testing
