# The page and the host share one table of bridge commands and error codes
# (host/bridge-table.json). The host's copy is generated from it, so a command
# or code that the table does not name does not compile.
function(folioloom_bridge_table json_file out_header)
  file(READ "${json_file}" table)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${json_file}")
  set(body "")
  foreach(section commands errorCodes)
    string(JSON count LENGTH "${table}" ${section})
    math(EXPR last "${count} - 1")
    set(items "")
    foreach(i RANGE ${last})
      string(JSON name MEMBER "${table}" ${section} ${i})
      string(APPEND items "    \"${name}\",\n")
    endforeach()
    string(APPEND body "inline constexpr std::array<std::string_view, ${count}> k_${section}{{\n${items}}};\n\n")
  endforeach()
  file(CONFIGURE OUTPUT "${out_header}" CONTENT "// Generated from host/bridge-table.json; edit that file.
#pragma once

#include <array>
#include <string_view>

namespace folioloom::bridge {

@body@}  // namespace folioloom::bridge
" @ONLY)
endfunction()
