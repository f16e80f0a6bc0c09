#pragma once
// Full lower-casing cases that both forms of to_lower (the Unicode library's and the tables' of our own
// on Windows) must answer alike: the context rules of the final sigma, the one character that grows, and
// mappings outside the Basic Multilingual Plane. Shared by the native and the Windows tests.
namespace corvantis::testing_support {

struct LowerCase {
  const char* in;
  const char* out;
};

inline constexpr LowerCase kLowerCases[] = {
    {"ERROR: MSVC Toolchain not found", "error: msvc toolchain not found"},
    {"C:\\Users\\\xC3\x85SA\\My Game.UPROJECT", "c:\\users\\\xC3\xA5sa\\my game.uproject"},  // ÅSA
    {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: final sigma
    {"\xCE\x9F\xCE\xA3.", "\xCE\xBF\xCF\x82."},                    // ΟΣ. : a full stop is case-ignorable
    {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                      // ΣΑ: no letter before
    {"\xCE\x91 \xCE\xA3 \xCE\x92", "\xCE\xB1 \xCF\x83 \xCE\xB2"},  // Α Σ Β: a space breaks the word
    {"\xCE\x91\xCE\xA3'\xCE\x92", "\xCE\xB1\xCF\x83'\xCE\xB2"},    // ΑΣ'Β: a letter after the apostrophe
    {"\xCE\x91\xCE\xA3'", "\xCE\xB1\xCF\x82'"},                    // ΑΣ'
    {"\xCE\x91\xCE\xA3\xCD\x85", "\xCE\xB1\xCF\x82\xCD\x85"},      // ΑΣ + U+0345 (cased and ignorable)
    {"\xCD\x85\xCE\xA3", "\xCD\x85\xCF\x83"},                      // U+0345 Σ: nothing cased before
    {"\xCE\x91\xCE\xA3\xF0\x9D\x90\x80", "\xCE\xB1\xCF\x83\xF0\x9D\x90\x80"},  // ΑΣ𝐀: cased, no mapping
    {"\xC4\xB0STANBUL", "i\xCC\x87stanbul"},                                   // İ grows to two code points
    {"KELVIN \xE2\x84\xAA", "kelvin k"},                                       // Kelvin sign
    {"\xC7\x84 \xC7\x85", "\xC7\x86 \xC7\x86"},                                // Ǆ ǅ (upper and title case)
    {"\xE1\xBA\x9E", "\xC3\x9F"},                                              // capital sharp s
    {"\xE1\x82\xA0", "\xE2\xB4\x80"},                                          // Georgian
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                  // Deseret, outside the BMP
    {"\xE2\xB0\xAF", "\xE2\xB1\x9F"},                          // a Glagolitic capital added late
    {"\xE2\x85\xA0\xE2\x92\xB6", "\xE2\x85\xB0\xE2\x93\x90"},  // Roman numeral one, circled A
    {"", ""},
};

}  // namespace corvantis::testing_support
