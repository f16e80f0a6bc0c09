// The strict Base64 codec of the second-launch hand-over and the update signature files.
#include <gtest/gtest.h>

#include "shell/services/base64.h"

using corvantis::shell::base64_decode;
using corvantis::shell::base64_encode;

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
