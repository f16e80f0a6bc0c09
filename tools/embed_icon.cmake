# Writes the default window icon's raw RGBA bytes as a C++ array.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
if(NOT bytes EQUAL 4096)
  message(FATAL_ERROR "${IN} must hold 32 x 32 RGBA pixels (4096 bytes), has ${bytes}")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT} "#include <cstdint>\n#include <vector>\nnamespace corvantis::config {\nconst std::vector<std::uint8_t>& default_icon_rgba() {\n  static const std::vector<std::uint8_t> icon = {${body}};\n  return icon;\n}\n}  // namespace corvantis::config\n")
