// The strict Base64 codec of the second-launch hand-over and the update signature files.
#include <gtest/gtest.h>

#include "base/base64.h"

using corvantis::base64_decode;
using corvantis::base64_encode;

TEST(Base64, RoundTripsAndSkipsOnlyWhatItIsTold) {
  EXPECT_EQ(base64_encode("hello"), "aGVsbG8=");
  EXPECT_EQ(base64_decode("aGVsbG8="), "hello");
  EXPECT_EQ(base64_decode("aGVs\nbG8=", "\n"), "hello");
  EXPECT_EQ(base64_decode("aGVs\nbG8="), std::nullopt);
  EXPECT_EQ(base64_decode("aGVsbG8"), std::nullopt);  // padding is required
  EXPECT_EQ(base64_decode(""), "");
}

// The decoder underneath maps a byte by its low bits: 0xF9 would read as "9"'s neighbour "/" and decode.
TEST(Base64, RefusesEveryByteOutsideTheAlphabet) {
  EXPECT_EQ(base64_decode("aGVs\xf9G8="), std::nullopt);
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    std::string text = "aGVsbG8=";
    text[3] = static_cast<char>(byte);
    EXPECT_EQ(base64_decode(text), std::nullopt) << byte;
    EXPECT_EQ(base64_decode(text, "\n"), std::nullopt) << byte;
  }
  EXPECT_EQ(base64_decode(std::string("aGVs\0G8=", 8)), std::nullopt);
  EXPECT_EQ(base64_decode("aGVs-G8="), std::nullopt);
}

// The checked decoder names the first fault; offsets count bytes of the text as given, skipped ones too.
TEST(Base64, CheckedDecoderNamesTheFault) {
  using corvantis::base64_decode_checked;
  struct Case {
    std::string text;
    const char* skipped;
    std::string error;  // empty: decodes to `bytes`
    std::string bytes;
  } cases[] = {
      {"aGVsbG8=", nullptr, "", "hello"},
      {"aGVsbA==", nullptr, "", "hell"},
      {"aGVs\nbG8=", "\n", "", "hello"},
      {"aGVs\nbG8*", "\n", "invalid symbol 42, offset 8", ""},
      {"aGVsbG8", nullptr, "invalid length", ""},
      {"aGVsbG9=", nullptr, "invalid last symbol 57, offset 6", ""},
      {"aGVsbB==", nullptr, "invalid last symbol 66, offset 5", ""},
      {"aGVs====", nullptr, "invalid padding", ""},
      {"aGV=bG8=", nullptr, "invalid symbol 98, offset 4", ""},
      {"aGVs\xc3\xa9G8=", nullptr, "invalid symbol 195, offset 4", ""},
  };
  for (const auto& c : cases) {
    auto decoded = base64_decode_checked(c.text, c.skipped);
    if (c.error.empty()) {
      ASSERT_TRUE(decoded.has_value()) << c.text << ": " << decoded.error();
      EXPECT_EQ(*decoded, c.bytes);
    } else {
      EXPECT_EQ(decoded.error().text, c.error) << c.text;
      EXPECT_EQ(base64_decode(c.text, c.skipped), std::nullopt) << c.text;
    }
  }
}
