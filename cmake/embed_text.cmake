# Writes a C++ source file defining `const char* FUNCTION()` in NAMESPACE, which returns the
# bytes of INPUT unchanged as a NUL-terminated string; HEADER is the header declaring it.
# Run at build time by a custom command:
#   cmake -DINPUT=in.lua -DOUTPUT=out.cpp -DHEADER=dir/x.h -DNAMESPACE=A::B -DFUNCTION=F -P embed_text.cmake
foreach(_var INPUT OUTPUT HEADER NAMESPACE FUNCTION)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "embed_text.cmake: -D${_var}=... is missing")
  endif()
endforeach()

file(READ "${INPUT}" _hex HEX)
# The text is read back with strlen, so a NUL byte would cut it short.
if(_hex MATCHES "^(..)*00")
  message(FATAL_ERROR "embed_text.cmake: ${INPUT} holds a NUL byte")
endif()
# Sixteen bytes a line, each as a character literal (a plain char array takes no narrowing).
string(REPEAT "[0-9a-f]" 32 _line)
string(REGEX REPLACE "(${_line})" "\\1\n" _lines "${_hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_lines}")
cmake_path(GET INPUT FILENAME _name)

file(WRITE "${OUTPUT}" "// Generated from ${_name} by embed_text.cmake at build time; edit the source file instead.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {
const char kText[] = {
${_bytes}'\\0'};
}  // namespace

const char* ${FUNCTION}() { return kText; }

}  // namespace ${NAMESPACE}
")
