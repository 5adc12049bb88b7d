# SPDX-License-Identifier: GPL-3.0-or-later
# Turns a binary file into a C++ source holding it as a byte array.
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name [-DNAMESPACE=ns] -P embed_file.cmake
# The source defines `const unsigned char SYMBOL[]` and
# `const unsigned long SYMBOL_size` (inside NAMESPACE when given).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line (CMake's regular expressions have no counted repeats).
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
set(open "")
set(close "")
if(NAMESPACE)
    set(open "namespace ${NAMESPACE} {\n")
    set(close "} // namespace ${NAMESPACE}\n")
endif()
get_filename_component(inputName "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${inputName} by tools/gen/embed_file.cmake; do not edit.\n"
    "${open}"
    "extern const unsigned char ${SYMBOL}[];\n"
    "extern const unsigned long ${SYMBOL}_size;\n"
    "const unsigned char ${SYMBOL}[] = {\n    ${bytes}\n};\n"
    "const unsigned long ${SYMBOL}_size = ${size};\n"
    "${close}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
