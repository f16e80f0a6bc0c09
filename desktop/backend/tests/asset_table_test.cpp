// The perfect-hash table: exact lookups at any size, and a byte-for-byte round trip of a fixture folder
// through the generator, the compiled table and the decoder the program uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "asset_test_support.h"
#include "config/asset_service.h"
#include "config/fixture_assets.h"

namespace corvantis {
namespace {

using testing::TestFile;
using testing::TestTable;

TEST(AssetTable, FindsEveryKeyAndNothingElseAtManySizes) {
  for (std::size_t n : {0u, 1u, 2u, 3u, 133u, 1500u}) {
    std::vector<TestFile> files;
    for (std::size_t i = 0; i < n; ++i) {
      files.push_back({"/assets/chunk-" + std::to_string(i) + ".js", testing::bytes_of(std::to_string(i))});
    }
    TestTable t(files);
    const AssetTable table = t.table();
    ASSERT_EQ(table.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const EmbeddedAsset* e = table.find(files[i].path);
      ASSERT_NE(e, nullptr) << files[i].path;
      EXPECT_EQ(e->path, files[i].path);
      EXPECT_EQ(decompress_asset(e->data), testing::bytes_of(std::to_string(i)));
    }
    for (std::string_view miss : {"", "/", "/assets/chunk-", "/assets/chunk-0.JS", "/Assets/chunk-1.js",
                                  "/assets/chunk-1.js/", "assets/chunk-1.js", "/assets/chunk-99999.js"}) {
      EXPECT_EQ(table.find(miss), nullptr) << "n=" << n << " key=" << miss;
    }
  }
}

TEST(AssetTable, RefusesTwoEntriesWithOnePath) {
  std::vector<std::string_view> keys{"/a.js", "/b.js", "/a.js"};
  const auto built = build_asset_index(keys);
  EXPECT_FALSE(built.index);
  EXPECT_EQ(built.error, "duplicate asset path: /a.js");
}

// Every file of the fixture folder, found under "/" + its relative path, decompresses to its exact bytes,
// and the table holds nothing else; the build's settings file is read by the generator, never served.
TEST(AssetTable, GeneratedTableRoundTripsEveryByteOfTheFixtureFolder) {
  namespace fs = std::filesystem;
  const fs::path root = CORVANTIS_ASSET_FIXTURE_DIST;
  const AssetTable& table = fixture_assets();
  std::set<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string key = "/" + fs::relative(entry.path(), root).generic_string();
    if (key == "/build-settings.json") {
      EXPECT_EQ(table.find(key), nullptr);
      continue;
    }
    keys.insert(key);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(in), {}};
    const EmbeddedAsset* e = table.find(key);
    ASSERT_NE(e, nullptr) << key;
    const auto got = decompress_asset(e->data);
    ASSERT_TRUE(got) << key;
    EXPECT_EQ(*got, expected) << key;
  }
  EXPECT_EQ(table.size(), keys.size());
  // The awkward cases are really in the fixture: every byte value, an empty file, nesting, a space and a
  // non-ASCII letter in a name.
  for (const char* must : {"/nested/all-bytes.bin", "/empty.txt", "/nested/deeper/caf\xC3\xA9 menu.txt"}) {
    EXPECT_TRUE(keys.count(must)) << must;
  }
  const auto all = decompress_asset(table.find("/nested/all-bytes.bin")->data);
  ASSERT_EQ(all->size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ((*all)[b], b);
  EXPECT_TRUE(decompress_asset(table.find("/empty.txt")->data)->empty());
}

}  // namespace
}  // namespace corvantis
