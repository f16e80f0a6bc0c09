#pragma once
// Word-level views of a command line, white space being Unicode White_Space (line breaks included).
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::agent {

// The words of a text: runs of non-white-space characters. Quotes and escapes mean nothing here.
std::vector<std::string> split_white_space(std::string_view utf8);

// The text with every white space character replaced by one plain space.
std::string white_space_to_spaces(std::string_view utf8);

}  // namespace corvantis::agent
