# Checks the kits' libraries against their order (see
# tests/layering/CMakeLists.txt): no kit needs a symbol that only a kit it
# does not build on defines, so a program linked against a kit and the kits
# below it links. Arguments: NM, KITS (comma-separated) and, for each kit,
# LIBRARY_<kit> (its static library) and REACH_<kit> (the kits it builds
# on, itself among them).
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" kits "${KITS}")

# The external symbols of one library, defined or undefined, one a line.
function(read_symbols library which out)
  execute_process(COMMAND ${NM} -g -P ${which} ${library}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${library}: ${errors}")
  endif()
  # "name type [value size]"; the archive's member lines end in a colon.
  string(REGEX MATCHALL "(^|\n)[^ \n:]+ [A-Za-z]" entries "${listing}")
  set(names)
  foreach(entry ${entries})
    string(REGEX REPLACE "^\n?([^ ]+) .*" "\\1" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

foreach(kit ${kits})
  read_symbols(${LIBRARY_${kit}} --defined-only defined)
  if(NOT defined)
    message(FATAL_ERROR "${LIBRARY_${kit}} defines no symbol: not a kit's library")
  endif()
  foreach(name ${defined})
    set("where_${name}" "${where_${name}};${kit}")
  endforeach()
endforeach()

set(faults)
foreach(kit ${kits})
  string(REPLACE "," ";" reach "${REACH_${kit}}")
  read_symbols(${LIBRARY_${kit}} --undefined-only needed)
  list(REMOVE_DUPLICATES needed)
  foreach(name ${needed})
    if(NOT DEFINED "where_${name}")
      continue() # the C++ and system libraries
    endif()
    set(definers ${where_${name}})
    set(reached FALSE)
    foreach(definer ${definers})
      if(definer IN_LIST reach)
        set(reached TRUE)
      endif()
    endforeach()
    if(NOT reached)
      string(REPLACE ";" " " definers "${definers}")
      list(APPEND faults "${kit} needs ${name}, defined only in:${definers}")
    endif()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" "\n  " shown "${faults}")
  message(FATAL_ERROR "symbols needed from above:\n  ${shown}")
endif()
list(LENGTH kits count)
message(STATUS "the ${count} kits need no symbol from above them")
