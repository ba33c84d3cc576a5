# Which source folder may include which, checked by every build (target house_rules) and by ctest:
#  - core and the command-line program (src/cli) never include a window header;
#  - core/base, the core's ground floor, includes no other core folder;
#  - no core folder but shell includes core/shell (start-up sits on top of the core);
#  - ui/base includes no other ui folder;
#  - only ui/shell includes ui/shell;
#  - no window talks to the database itself.
# Run as: cmake -DSRC=<repo>/src -P HouseRules.cmake
cmake_policy(VERSION 3.21)
if(NOT DEFINED SRC)
  message(FATAL_ERROR "HouseRules.cmake needs -DSRC=<source folder>")
endif()

set(faults "")
file(GLOB_RECURSE sources "${SRC}/core/*.h" "${SRC}/core/*.cpp" "${SRC}/ui/*.h" "${SRC}/ui/*.cpp"
     "${SRC}/cli/*.h" "${SRC}/cli/*.cpp")
foreach(file ${sources})
  file(RELATIVE_PATH rel "${SRC}" "${file}")
  if(rel MATCHES "^cli/")
    set(layer "cli")
    set(folder "cli")
  elseif(rel MATCHES "^(core|ui)/([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
    set(folder "${CMAKE_MATCH_2}")
  else()
    continue()
  endif()

  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" target "${header}")
    # src/core and src/ui are both include roots: a header is a window header when only ui has it
    if(layer STREQUAL "core" AND EXISTS "${SRC}/core/${header}")
      if(folder STREQUAL "base" AND NOT target STREQUAL "base")
        list(APPEND faults "${rel}: core/base includes ${header} from another core folder")
      elseif(NOT folder STREQUAL "shell" AND target STREQUAL "shell")
        list(APPEND faults "${rel}: only core/shell includes core/shell (${header})")
      endif()
    endif()
    if(NOT EXISTS "${SRC}/ui/${header}" OR EXISTS "${SRC}/core/${header}")
      continue()
    endif()
    if(layer STREQUAL "core" OR layer STREQUAL "cli")
      list(APPEND faults "${rel}: ${layer} includes the window header ${header}")
    elseif(folder STREQUAL "base" AND NOT target STREQUAL "base")
      list(APPEND faults "${rel}: ui/base includes ${header} from another ui folder")
    elseif(NOT folder STREQUAL "shell" AND target STREQUAL "shell")
      list(APPEND faults "${rel}: only the shell includes ui/shell (${header})")
    endif()
  endforeach()

  if(layer STREQUAL "ui")
    file(STRINGS "${file}" sql REGEX "QSql(Query|Database)|ExecSql\\(|ExecScript\\(|OpenSql\\(|SelectValue\\(|(Db|Database)\\(\\)\\.Select\\(|[^A-Za-z_]db[.]Select\\(|NextKey\\(")
    foreach(line ${sql})
      string(STRIP "${line}" line)
      string(REPLACE ";" "," line "${line}")
      list(APPEND faults "${rel}: a window runs SQL itself: ${line}")
    endforeach()
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "House rules broken:\n  ${text}")
endif()
