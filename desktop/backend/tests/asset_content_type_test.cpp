// Content-Type of an answer: the data's signature first (never for ".svg"), then the requested extension.
#include <gtest/gtest.h>

#include "asset_test_support.h"
#include "config/asset_service.h"
#include "config/content_type.h"

namespace corvantis {
namespace {

using testing::bytes_of;

std::vector<std::uint8_t> raw(std::string_view s) { return {s.begin(), s.end()}; }
using namespace std::string_view_literals;

struct Row {
  std::string_view path;
  std::vector<std::uint8_t> data;
  std::string_view type;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> kRows = {
      // Signatures decide, whatever the extension.
      {"/a.jpg", raw("\xFF\xD8\xFF\xE0\0\x10JFIF\0"sv), "image/jpeg"},
      {"/a.bin", raw("\xFF\xD8\xFF\xDB\0\x43"sv), "image/jpeg"},
      {"/a.png", raw("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv), "image/png"},
      {"/a.gif", raw("GIF89a\1\0\1\0"sv), "image/gif"},
      {"/a.webp", raw("RIFF\x24\0\0\0WEBPVP8 "sv), "image/webp"},
      {"/a.woff", raw("wOFF\0\1\0\0"sv), "application/font-woff"},
      {"/a.woff2", raw("wOF2\0\1\0\0"sv), "application/font-woff"},
      {"/a.ttf", raw("\0\1\0\0\0\x10\0\x80"sv), "application/font-sfnt"},
      {"/a.otf", raw("OTTO\0\x0B\0\x80"sv), "application/font-sfnt"},
      {"/a.mp4",
       raw("\0\0\0\x20"
           "ftypisom\0\0\2\0isomiso2avc1mp41"sv),
       "video/mp4"},
      {"/a.mp4",
       raw("\0\0\0\x18"
           "ftypmp42\0\0\0\0mp42isom"sv),
       "video/mp4"},
      {"/a.pdf", raw("%PDF-1.7\n"sv), "application/pdf"},
      {"/a.zip", raw("PK\3\4\x14\0\0\0"sv), "application/zip"},
      {"/a.gz", raw("\x1F\x8B\x08\0\0\0"sv), "application/gzip"},
      {"/a.wasm", raw("\0asm\1\0\0\0"sv), "application/wasm"},
      {"/a",
       raw("\x7F"
           "ELF\2\1\1\0"sv),
       "application/x-executable"},
      {"/page.txt", raw("  \n<!DOCTYPE html>\n<html>"sv), "text/html"},  // an HTML document
      {"/nowhere", raw("<html lang=\"en\">"sv), "text/html"},
      {"/frag.js", raw("<div class=x>"sv), "text/html"},
      {"/feed.txt", raw("<?xml version=\"1.0\"?><feed/>"sv), "text/xml"},
      {"/run.txt", raw("#!/bin/sh\necho hi\n"sv), "text/x-shellscript"},
      {"/run", raw("#!/usr/bin/env bash\n"sv), "text/x-shellscript"},
      // No signature, or only "text": the extension decides.
      {"/cli.mjs", raw("#!/usr/bin/env node\nconsole.log(1)"sv), "text/javascript"},
      {"/bom.css", raw("\xEF\xBB\xBF<html> body{}"sv), "text/css"},
      {"/a.txt", raw("BMW and <abbr> are words"sv), "text/plain"},
      {"/a.css", raw("body{}"sv), "text/css"},
      {"/a.less", raw("@x: 1;"sv), "text/css"},
      {"/a.sass", raw("a\n  b: c"sv), "text/css"},
      {"/a.styl", raw("a\n  b c"sv), "text/css"},
      {"/a.csv", raw("a,b\n1,2"sv), "text/csv"},
      {"/a.html", raw("just text"sv), "text/html"},
      {"/favicon.ico", raw("not an icon"sv), "image/vnd.microsoft.icon"},
      {"/favicon.ico", raw("\0\0\1\0\1\0"sv), "image/vnd.microsoft.icon"},
      {"/assets/index-Bu.js", raw("import{a}from\"./x.js\";"sv), "text/javascript"},
      {"/worker.mjs", raw("export {}"sv), "text/javascript"},
      {"/APP.JS", raw("export {}"sv), "text/javascript"},
      {"/a.json", raw("{\"a\":1}"sv), "application/json"},
      {"/a.jsonld", raw("{\"@context\":{}}"sv), "application/ld+json"},
      {"/clip.mp4", raw("no box here"sv), "video/mp4"},
      {"/a.rtf", raw("plain"sv), "application/rtf"},
      {"/a.txt", raw("hello"sv), "text/plain"},
      {"/a.bin", raw("\1\2\3"sv), "application/octet-stream"},
      {"/lens-transformed.glb", raw("glTF\2\0\0\0\x1C\0\0\0"sv), "text/html"},  // models are read as bytes
      {"/a.unknownext", raw("x"sv), "text/html"},
      {"/no-extension", raw("x"sv), "text/html"},
      {"/a.b/c", raw("x"sv), "text/html"},
      // An SVG is never sniffed, whatever its bytes say.
      {"/logo.svg", raw("<?xml version=\"1.0\"?><svg/>"sv), "image/svg+xml"},
      {"/logo.svg", raw("<html><svg/>"sv), "image/svg+xml"},
      {"/logo.SVG", raw("\x89PNG\r\n\x1A\n"sv), "image/svg+xml"},
  };
  return kRows;
}

TEST(AssetContentType, EveryRowThroughTheService) {
  for (const Row& row : rows()) {
    // Each row's data served at its path from a table, as the program would answer it.
    testing::TestTable t({{"/index.html", bytes_of("<html>")}, {std::string(row.path), row.data}});
    const AssetResponse r = serve_asset(t.table(), row.path, "o");
    ASSERT_EQ(r.status, 200) << row.path;
    ASSERT_EQ(r.body, row.data) << row.path;
    EXPECT_EQ(r.headers.at(1).first, "Content-Type");
    EXPECT_EQ(r.headers.at(1).second, row.type)
        << row.path << " " << std::string(row.data.begin(), row.data.end());
  }
}

TEST(AssetContentType, EntryPageAnswersUnknownPathsAsHtmlByItsSignature) {
  testing::TestTable t({{"/index.html", bytes_of("<!doctype html><html></html>")}});
  for (std::string_view request : {"/missing.css", "/missing.js", "/backdrop/", "/model.glb"}) {
    const AssetResponse r = serve_asset(t.table(), request, "o");
    EXPECT_EQ(r.headers.at(1).second, "text/html") << request;
  }
  // The extension of the request still decides for ".svg", even when the entry page answers.
  EXPECT_EQ(serve_asset(t.table(), "/missing.svg", "o").headers.at(1).second, "image/svg+xml");
}

TEST(AssetContentType, ShortAndEmptyDataFallBackToTheExtension) {
  for (std::string_view data : {""sv, "\xFF"sv, "<"sv, "<html"sv, "RIFF"sv, "\0\0\0\x20"sv}) {
    EXPECT_EQ(sniff_content_type(raw(data)), std::nullopt) << data.size();
  }
}

}  // namespace
}  // namespace corvantis
