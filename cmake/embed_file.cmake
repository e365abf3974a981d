# SPDX-License-Identifier: MIT
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT_HPP} "#pragma once\n#include <string_view>\nnamespace quillbox::embedded {\nextern const std::string_view ${SYMBOL};\n}\n")
file(WRITE ${OUT_CPP} "#include \"embedded/${SYMBOL}.hpp\"\nnamespace quillbox::embedded {\nnamespace { constexpr char ${SYMBOL}_data[] = {${bytes} '\\0'}; }\nconst std::string_view ${SYMBOL}{${SYMBOL}_data, ${size}};\n}\n")
