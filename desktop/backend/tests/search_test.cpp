// find_files and search_text through the dispatcher, and the glob matcher on its own.
#include <sys/stat.h>

#include <set>

#include "agent/search.h"
#include "agent_test_support.h"

namespace fs = std::filesystem;
using corvantis::Json;
using namespace corvantis::testing_support;

namespace {

class Search : public ScratchDir {
 protected:
  // Relative paths (from the scratch root) of a find_files result.
  std::vector<std::string> found(const Json& result) const {
    std::vector<std::string> out;
    for (const auto& f : result["files"])
      out.push_back(f["path"].get<std::string>().substr(dir_.string().size() + 1));
    return out;
  }
  std::vector<std::string> find(const std::string& pattern, std::optional<int> max = std::nullopt) {
    Json args = {{"root", dir_.string()}, {"pattern", pattern}};
    if (max) args["maxResults"] = *max;
    return found(ok_value("find_files", args));
  }
  Json search(Json args) {
    if (!args.contains("root")) args["root"] = dir_.string();
    return ok_value("search_text", args);
  }
};

TEST(Glob, MatchTable) {
  using corvantis::agent::compile_glob;
  using corvantis::agent::glob_matches_path;
  struct Case {
    const char* pattern;
    const char* rel;
    bool match;
  } cases[] = {
      {"*.py", "a/b/c.py", true},  // no "/": the name is tested
      {"src/*.rs", "src/main.rs", true},
      {"src/*.rs", "src/x/main.rs", false},
      {"src/*.rs", "a/src/main.rs", false},
      {"src\\*.rs", "src/main.rs", true},
      {"*.PY", "Main.py", true},
      {"**/test_*.ts", "test_a.ts", true},
      {"**/test_*.ts", "src/test_a.ts", true},
      {"**/test_*.ts", "src/mytest_a.ts", true},
      {"**/b.rs", "b.rs", true},
      {"**/b.rs", "a/b.rs", true},
      {"**/b.rs", "ab.rs", true},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**", "a", false},
      {"a/**", "a/x/y", true},
      {"?.rs", "a.rs", true},
      {"a?b/c", "a/b/c", false},  // "?" is never a "/"
      {"report*", "Report-2024.pdf", true},
      {" *.md ", "x.md", true},                                  // trimmed
      {"\xC3\x89T\xC3\x89.txt", "\xC3\xA9t\xC3\xA9.TXT", true},  // Unicode lower-casing on both sides
      {"*", "", true},
      {"a*", "b", false},
  };
  for (const auto& c : cases) {
    const std::string rel = c.rel;
    const std::string name = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
    EXPECT_EQ(glob_matches_path(compile_glob(c.pattern), name, rel), c.match) << c.pattern << " ~ " << c.rel;
  }
}

TEST(Glob, PathologicalPatternsStayLinear) {
  // Backtracking would try on the order of 2^20 splits here; the matcher walks the text once.
  std::u32string pattern, text(5000, U'a');
  for (int i = 0; i < 20; ++i) pattern += U"*a";
  pattern += U"**b";
  EXPECT_FALSE(corvantis::agent::glob_match(pattern, text));
  EXPECT_TRUE(corvantis::agent::glob_match(pattern, text + U"/b"));
}

TEST_F(Search, FindFilesThroughTheDispatcher) {
  for (const char* f : {"a/b/c.py", "src/main.rs", "src/x/main.rs", "a/src/main.rs", "Main.py", "test_a.ts",
                        "src/test_a.ts", "src/mytest_a.ts", "ab.rs", "a/b.rs", "a/x/y/b"})
    put(f, "x");
  EXPECT_EQ(find("*.py"), (std::vector<std::string>{"Main.py", "a/b/c.py"}));
  EXPECT_EQ(find("src/*.rs"), (std::vector<std::string>{"src/main.rs"}));
  EXPECT_EQ(find("src\\*.rs"), (std::vector<std::string>{"src/main.rs"}));
  EXPECT_EQ(find("**/test_*.ts"),
            (std::vector<std::string>{"test_a.ts", "src/mytest_a.ts", "src/test_a.ts"}));
  EXPECT_EQ(find("**/b.rs"), (std::vector<std::string>{"ab.rs", "a/b.rs"}));
  EXPECT_EQ(find("a/**/b"), (std::vector<std::string>{"a/x/y/b"}));

  const Json r = ok_value("find_files", {{"root", " " + dir_.string() + " "}, {"pattern", "main.py"}});
  EXPECT_EQ(r.dump(), Json({{"root", dir_.string()},
                            {"files", {{{"path", str("Main.py")}, {"size_bytes", 1}}}},
                            {"truncated", false},
                            {"note", ""}})
                          .dump());
}

TEST_F(Search, WalkOrderIsFilesFirstThenFoldersByLowerCasedName) {
  for (const char* f : {"b.txt", "A.txt", "a.txt.d/z.txt", "Sub/x.txt", "sub2/y.txt", "c.txt"}) put(f, "hit");
  EXPECT_EQ(find("*.txt"), (std::vector<std::string>{"A.txt", "b.txt", "c.txt", "a.txt.d/z.txt", "Sub/x.txt",
                                                     "sub2/y.txt"}));
  const Json r = search({{"query", "hit"}});
  std::vector<std::string> order;
  for (const auto& m : r["matches"])
    order.push_back(m["path"].get<std::string>().substr(dir_.string().size() + 1));
  EXPECT_EQ(order, find("*.txt"));
}

TEST_F(Search, LimitsAndNotes) {
  for (int i = 0; i < 305; ++i) put("many/f" + std::to_string(1000 + i) + ".log", "");
  put("three/a.md", ""), put("three/b.md", ""), put("three/c.md", "");
  const std::string more2 = "More than 2 files match: narrow the pattern or the folder.";
  struct Case {
    std::string pattern;
    std::optional<int> max;
    std::size_t count;
    bool truncated;
    std::string note;
  } cases[] = {
      {"three/*.md", 2, 2, true, more2},
      {"three/[ab]*", 2, 0, false, ""},  // no character classes: "[" is a plain character
      {"three/*.md", 3, 3, false, ""},
      {"three/*.md", 0, 1, true, "More than 1 files match: narrow the pattern or the folder."},
      {"*.log", 1000, 300, true, "More than 300 files match: narrow the pattern or the folder."},
      {"*.log", std::nullopt, 100, true, "More than 100 files match: narrow the pattern or the folder."},
  };
  for (const auto& c : cases) {
    Json args = {{"root", dir_.string()}, {"pattern", c.pattern}};
    if (c.max) args["maxResults"] = *c.max;
    const Json r = ok_value("find_files", args);
    EXPECT_EQ(r["files"].size(), c.count) << c.pattern;
    EXPECT_EQ(r["truncated"], c.truncated) << c.pattern;
    EXPECT_EQ(r["note"], c.note) << c.pattern;
  }

  std::string lines;
  for (int i = 0; i < 205; ++i) lines += "match " + std::to_string(i) + "\n";
  put("lines/many.txt", lines);
  const Json all = search({{"root", str("lines")}, {"query", "match"}, {"maxResults", 1000}});
  EXPECT_EQ(all["matches"].size(), 200u);
  EXPECT_EQ(all["note"], "More than 200 lines match: narrow the query, the file_pattern or the folder.");
  EXPECT_EQ(search({{"root", str("lines")}, {"query", "match"}})["matches"].size(), 60u);
}

TEST_F(Search, TheLimitStrikingInsideAFileLeavesThatFileUncounted) {
  put("t/1.txt", "needle one\n");
  put("t/2.txt", "needle a\nneedle b\nneedle c\n");
  put("t/3.txt", "no\n");
  const Json r = search({{"root", str("t")}, {"query", "needle"}, {"maxResults", 2}});
  EXPECT_EQ(r.dump(),
            Json({{"root", str("t")},
                  {"matches",
                   {{{"path", str("t/1.txt")}, {"line", 1}, {"text", "needle one"}},
                    {{"path", str("t/2.txt")}, {"line", 1}, {"text", "needle a"}}}},
                  {"files_with_matches", 1},
                  {"truncated", true},
                  {"note", "More than 2 lines match: narrow the query, the file_pattern or the folder."}})
                .dump());
  const Json exact = search({{"root", str("t")}, {"query", "needle"}, {"maxResults", 4}});
  EXPECT_EQ(exact["files_with_matches"], 2);
  EXPECT_EQ(exact["truncated"], false);
  EXPECT_EQ(exact["note"], "");
}

// Far more folders than the walk keeps open for the searching threads: files in the later ones are opened
// by their full paths. Either way the matches come in walk order, each with its own folder's path.
TEST_F(Search, MatchesAcrossManyFoldersComeInWalkOrder) {
  std::vector<std::string> expected;
  for (int d = 0; d < 400; ++d) {
    const std::string folder = "many/f" + std::to_string(1000 + d);
    put(folder + "/a.txt", "nothing here\n");
    put(folder + "/b.txt", "x\nthe needle " + std::to_string(d) + "\n");
    if (expected.size() < 200) expected.push_back(folder + "/b.txt");
  }
  const Json r = search({{"root", str("many")}, {"query", "needle"}, {"maxResults", 200}});
  std::vector<std::string> paths;
  for (const auto& m : r["matches"]) {
    paths.push_back(m["path"].get<std::string>().substr(dir_.string().size() + 1));
    EXPECT_EQ(m["line"], 2);
  }
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(r["matches"][199]["text"], "the needle 199");
  EXPECT_EQ(r["truncated"], true);
}

// Folders down to 14 levels below the root are entered; the files of deeper ones are never seen.
TEST_F(Search, TheWalkGoesFourteenFoldersDeep) {
  std::string folder;
  std::vector<std::string> expected;
  for (int level = 0; level <= 16; ++level) {
    const std::string file = folder + "f" + std::to_string(level) + ".txt";
    put(file, "deep\n");
    if (level <= 14) expected.push_back(file);
    folder += "d/";
  }
  EXPECT_EQ(find("*.txt"), expected);
  EXPECT_EQ(search({{"query", "deep"}})["matches"].size(), 15u);
}

TEST_F(Search, SkipListedFoldersAndLinksAreNeverEntered) {
  for (const char* f : {"node_modules/x/hit.js", ".GIT/hit.js", "Build/hit.js", "__PYCACHE__/hit.js",
                        "System Volume Information/hit.js", "$Recycle.Bin/hit.js", "keep/hit.js", "build",
                        "elsewhere/hit.js"})
    put(f, "hit");
  fs::create_directory_symlink(path("elsewhere"), path("keep/linked"));
  fs::create_symlink(path("keep/hit.js"), path("keep/alias.js"));
  EXPECT_EQ(find("**"), (std::vector<std::string>{"build", "elsewhere/hit.js", "keep/hit.js"}));
  EXPECT_EQ(search({{"root", str("keep")}, {"query", "hit"}})["matches"].size(), 1u);
}

TEST_F(Search, AVeryLargeTreeIsCutShortWithTheFolderNote) {
  put("a-first/needle.txt", "the needle\n");
  for (int d = 0; d < 61; ++d) {
    const fs::path folder = path("bulk" + std::to_string(100 + d));
    fs::create_directory(folder);
    for (int f = 0; f < 1000; ++f) std::ofstream(folder / ("f" + std::to_string(f)));
  }
  const std::string note =
      "The folder is very large: only part of it was searched. Search a narrower folder.";
  const Json files = ok_value("find_files", {{"root", dir_.string()}, {"pattern", "needle*"}});
  EXPECT_EQ(found(files), (std::vector<std::string>{"a-first/needle.txt"}));
  EXPECT_EQ(files["truncated"], true);
  EXPECT_EQ(files["note"], note);
  const Json text = search({{"query", "NEEDLE"}});
  EXPECT_EQ(text["matches"].size(), 1u);
  EXPECT_EQ(text["files_with_matches"], 1);
  EXPECT_EQ(text["truncated"], true);
  EXPECT_EQ(text["note"], note);
  // A limit that strikes before the cut gives the limit note instead.
  put("a-first/needle2.txt", "needle\n");
  EXPECT_EQ(search({{"query", "needle"}, {"maxResults", 1}})["note"],
            "More than 1 lines match: narrow the query, the file_pattern or the folder.");
}

TEST_F(Search, LineMatchingTrimmingAndCase) {
  put("s/a.txt", "first\n   Foo bar \t\r\nlast Foo\r\n");
  put("s/long.txt", std::string(10, ' ') + std::string(300, 'q') + "\n");
  put("s/bad.txt", "caf\xFF needle\n");
  put("s/u.txt",
      "\xC3\x84RGER mit Stra\xC3\x9F"
      "e\n");
  const Json r = search({{"root", str("s")}, {"query", "foo"}});
  EXPECT_EQ(r["matches"], Json::parse(R"([{"path":")" + str("s/a.txt") + R"(","line":2,"text":"Foo bar"},)" +
                                      R"({"path":")" + str("s/a.txt") + R"(","line":3,"text":"last Foo"}])"));
  EXPECT_TRUE(search({{"root", str("s")}, {"query", "foo"}, {"caseSensitive", true}})["matches"].empty());
  EXPECT_EQ(search({{"root", str("s")}, {"query", "Foo"}, {"caseSensitive", true}})["matches"].size(), 2u);

  const Json cut = search({{"root", str("s")}, {"query", "qqq"}});
  EXPECT_EQ(cut["matches"][0]["text"], std::string(240, 'q') + "\u2026");
  EXPECT_EQ(search({{"root", str("s")}, {"query", "needle"}})["matches"][0]["text"], "caf\uFFFD needle");
  EXPECT_EQ(search({{"root", str("s")}, {"query", "\xC3\xA4rger"}})["matches"].size(),
            1u);  // ärger finds ÄRGER
  EXPECT_EQ(search({{"root", str("s")}, {"query", "bar \t"}})["matches"].size(),
            1u);  // blanks kept in the query
  EXPECT_TRUE(
      search({{"root", str("s")}, {"query", "bar \t\r"}})["matches"].empty());  // "\r" belongs to the break
}

TEST_F(Search, FileRootIgnoresThePatternAndFilterAppliesOtherwise) {
  put("f/code.rs", "fn hit()\n");
  put("f/notes.md", "hit\n");
  EXPECT_EQ(search({{"root", str("f/code.rs")}, {"query", "hit"}, {"filePattern", "*.md"}})["matches"].size(),
            1u);
  const Json filtered = search({{"root", str("f")}, {"query", "hit"}, {"filePattern", " *.MD "}});
  ASSERT_EQ(filtered["matches"].size(), 1u);
  EXPECT_EQ(filtered["matches"][0]["path"], str("f/notes.md"));
  EXPECT_EQ(search({{"root", str("f")}, {"query", "hit"}, {"filePattern", "  "}})["matches"].size(), 2u);
}

TEST_F(Search, BinaryProbeAndSizeCap) {
  std::string nul_4096 = "hit\n" + std::string(5000, 'x'), nul_4097 = nul_4096;
  nul_4096[4095] = '\0';  // the 4,096th byte
  nul_4097[4096] = '\0';  // the 4,097th byte is not looked at
  put("b/nul4096.txt", nul_4096);
  put("b/nul4097.txt", nul_4097);
  std::string max(2097152, 'y'), over(2097153, 'y');
  max.replace(0, 4, "hit\n"), over.replace(0, 4, "hit\n");
  put("b/max.txt", max);
  put("b/over.txt", over);
  const Json r = search({{"root", str("b")}, {"query", "hit"}});
  std::set<std::string> paths;
  for (const auto& m : r["matches"]) paths.insert(m["path"]);
  EXPECT_EQ(paths, (std::set<std::string>{str("b/max.txt"), str("b/nul4097.txt")}));
}

TEST_F(Search, AFifoInTheTreeNeverHangsTheSearch) {
  put("p/before.txt", "hit\n");
  ASSERT_EQ(::mkfifo(str("p/pipe.txt").c_str(), 0644), 0);
  put("p/z.txt", "hit\n");
  EXPECT_EQ(search({{"root", str("p")}, {"query", "hit"}})["matches"].size(), 2u);
  EXPECT_EQ(search({{"root", str("p/pipe.txt")}, {"query", "hit"}})["matches"].size(), 0u);
  const Json files = ok_value("find_files", {{"root", str("p")}, {"pattern", "pipe*"}});
  EXPECT_EQ(files["files"], Json::parse(R"([{"path":")" + str("p/pipe.txt") + R"(","size_bytes":0}])"));
}

TEST_F(Search, Failures) {
  put("file.txt", "x");
  struct Case {
    const char* command;
    Json args;
    std::string error;
  } cases[] = {
      {"find_files", {{"root", str("file.txt")}, {"pattern", "*"}}, "root is not a directory"},
      {"find_files",
       {{"root", dir_.string()}, {"pattern", " \t"}},
       "pattern is empty (e.g. *.py, **/test_*.ts, report*)"},
      {"find_files", {{"root", " rel/dir"}, {"pattern", "*"}}, "Path must be absolute:  rel/dir"},
      {"find_files", {{"root", str("nope")}, {"pattern", "*"}}, "Path does not exist: " + str("nope")},
      {"search_text", {{"root", dir_.string()}, {"query", ""}}, "query is empty"},
      {"search_text", {{"root", "rel"}, {"query", "x"}}, "Path must be absolute: rel"},
      {"search_text",
       {{"root", dir_.string()}},
       "invalid args `query` for command `search_text`: command search_text missing required key query"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(c.command, c.args), c.error) << c.args.dump();
}

}  // namespace
