// The asset service: which entry answers a request, what happens when entries are missing or broken, and
// the headers of every answer.
#include <gtest/gtest.h>

#include "asset_test_support.h"
#include "config/asset_service.h"

namespace corvantis {
namespace {

using testing::body_text;
using testing::bytes_of;
using testing::TestFile;
using testing::TestTable;

constexpr std::string_view kIndex = "<!doctype html><html><body>entry page</body></html>";

// Each file's content names the file, so the body tells which entry answered.
TestTable site() {
  return TestTable({
      {"/index.html", bytes_of(kIndex)},
      {"/about.html", bytes_of("about.html")},
      {"/docs/index.html", bytes_of("docs/index.html")},
      {"/assets/App-Ri-Jg.js", bytes_of("App-Ri-Jg.js")},
      {"/backdrop/preset-1.jpg", bytes_of("preset-1.jpg")},
      {"/exact", bytes_of("exact")},
      {"/exact.html", bytes_of("exact.html")},
      {"/both.html", bytes_of("both.html")},
      {"/both/index.html", bytes_of("both/index.html")},
      {"/caf\xEF\xBF\xBD.txt", bytes_of("replacement.txt")},
      {"/caf\xC3\xA9.txt", bytes_of("cafe.txt")},
      {"/100%.txt", bytes_of("100%.txt")},
  });
}

TEST(AssetService, LookupOrderAndRequestForms) {
  TestTable t = site();
  const AssetTable table = t.table();
  struct Case {
    std::string_view request, answered_by;
  };
  const Case cases[] = {
      {"", kIndex},  // the origin's root
      {"/", kIndex},
      {"/assets/App-Ri-Jg.js?v=3&x=1#section", "App-Ri-Jg.js"},  // query and fragment play no part
      {"/assets/App-Ri-Jg.js#frag?not-a-query", "App-Ri-Jg.js"},
      {"/about", "about.html"},                    // "/p.html"
      {"/docs", "docs/index.html"},                // "/p/index.html"
      {"/docs/", "docs/index.html"},               // one trailing "/" removed
      {"/exact", "exact"},                         // "/p" before "/p.html"
      {"/both", "both.html"},                      // "/p.html" before "/p/index.html"
      {"/nowhere", kIndex},                        // unknown one segment: the entry page
      {"/backdrop/", kIndex},                      // a folder with no index of its own
      {"/ASSETS/App-Ri-Jg.js", kIndex},            // letter case counts
      {"/assets/App%2DRi-Jg.js", "App-Ri-Jg.js"},  // a percent-escaped hyphen
      {"/assets/App%2dRi%2DJg%2Ejs", "App-Ri-Jg.js"},
      {"/caf%C3%A9.txt", "cafe.txt"},               // escaped UTF-8
      {"/caf%E9.txt", "replacement.txt"},           // invalid UTF-8 becomes U+FFFD
      {"/100%.txt", "100%.txt"},                    // a "%" without two hex digits stays
      {"app://localhost/about?x=1", "about.html"},  // a whole URL is accepted too
      {"app://localhost", kIndex},
  };
  for (const auto& c : cases) {
    const AssetResponse r = serve_asset(table, c.request, "app://localhost");
    EXPECT_EQ(r.status, 200) << c.request;
    EXPECT_EQ(body_text(r.body), c.answered_by) << c.request;
  }
}

TEST(AssetService, RequestPathNormalisation) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/?q", "index.html"},
      {"/a/b/", "a/b"},
      {"/a//", "a/"},
      {"/a%2F", "a/"},
      {"/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a UTF-16 surrogate is not UTF-8
      {"/%F0%9F%98", "\xEF\xBF\xBD"},                          // a cut-off sequence is one replacement
      {"/%zz%4", "%zz%4"},
  };
  for (const auto& [request, path] : cases) EXPECT_EQ(asset_request_path(request), path) << request;
}

TEST(AssetService, BrokenEntriesCountAsAbsent) {
  const auto good = testing::brotli(bytes_of("about/index.html"));
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0x00);
  TestTable t({
      {"/index.html", bytes_of(kIndex)},
      {"/about", bytes_of("this is not a Brotli stream"), true},
      {"/about.html", truncated, true},
      {"/about/index.html", bytes_of("about/index.html")},
      {"/cut", trailing, true},
      {"/empty-entry", {}, true},
  });
  const AssetTable table = t.table();
  EXPECT_EQ(body_text(serve_asset(table, "/about", "o").body), "about/index.html");
  EXPECT_EQ(body_text(serve_asset(table, "/cut", "o").body), kIndex);
  EXPECT_EQ(body_text(serve_asset(table, "/empty-entry", "o").body), kIndex);
  EXPECT_FALSE(decompress_asset(truncated));
  EXPECT_FALSE(decompress_asset(trailing));
  EXPECT_TRUE(decompress_asset(good));
}

TEST(AssetService, AnEntryDecodesOnlyToItsStoredSize) {
  const auto content = bytes_of("about/index.html");
  const auto good = testing::brotli(content);
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0x00);
  const std::size_t n = content.size();
  EXPECT_EQ(decompress_asset(good, n), content);
  for (std::size_t wrong : {std::size_t{0}, n - 1, n + 1, 2 * n})
    EXPECT_FALSE(decompress_asset(good, wrong)) << wrong;
  EXPECT_FALSE(decompress_asset(truncated, n));
  EXPECT_FALSE(decompress_asset(trailing, n));
  EXPECT_EQ(decompress_asset(testing::brotli({}), 0), std::vector<std::uint8_t>{});
}

TEST(AssetService, NoUsableEntryPageAnswers500WithThePath) {
  TestTable broken({{"/index.html", bytes_of("<html> not compressed"), true}, {"/a.js", bytes_of("a")}});
  TestTable empty({});
  const struct {
    const TestTable* table;
    std::string_view request, text;
  } cases[] = {
      {&broken, "/missing/page?x=1", "asset not found: missing/page"},
      {&broken, "/", "asset not found: index.html"},
      {&empty, "/docs/", "asset not found: docs"},
      {&empty, "/caf%E9", "asset not found: caf\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    const AssetResponse r = serve_asset(c.table->table(), c.request, "app://localhost");
    EXPECT_EQ(r.status, 500) << c.request;
    EXPECT_EQ(body_text(r.body), c.text);
    ASSERT_EQ(r.headers.size(), 3u);
    EXPECT_EQ(r.headers[0],
              (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "app://localhost"}));
    // The message repeats the request, so it is never sent as markup.
    EXPECT_EQ(r.headers[1].second, "text/plain; charset=utf-8");
    EXPECT_EQ(r.headers[2].first, "Content-Security-Policy");
  }
  // Other entries still answer.
  EXPECT_EQ(body_text(serve_asset(broken.table(), "/a.js", "o").body), "a");
}

TEST(AssetService, HeadersOfEveryAnswer) {
  TestTable t({{"/index.html", bytes_of(kIndex)}, {"/a.js", bytes_of("export {}")}}, "default-src 'self'");
  const AssetTable table = t.table();
  for (std::string_view origin : {"corvantis-app://localhost", "http://127.0.0.1:5173"}) {
    const AssetResponse r = serve_asset(table, "/a.js", origin);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Access-Control-Allow-Origin", std::string(origin)},
        {"Content-Type", "text/javascript"},
        {"Content-Security-Policy", "default-src 'self'"},
    };
    EXPECT_EQ(r.headers, expected);
  }
}

TEST(AssetService, DecompressesFilesManyTimesLargerThanTheirStoredForm) {
  std::string big;
  for (int i = 0; big.size() < 3'000'000; ++i) big += "const value" + std::to_string(i % 97) + " = 1;\n";
  TestTable t({{"/index.html", bytes_of(kIndex)}, {"/big.js", bytes_of(big)}});
  const AssetResponse r = serve_asset(t.table(), "/big.js", "o");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.size(), big.size());
  EXPECT_TRUE(body_text(r.body) == big);
}

}  // namespace
}  // namespace corvantis
