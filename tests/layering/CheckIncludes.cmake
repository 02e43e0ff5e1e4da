# Checks the includes of every source and private header of the platform
# layer against the kits' order (see tests/layering/CMakeLists.txt).
# Arguments: PLATFORM (the folder), KITS (comma-separated) and, for each
# kit, REACH_<kit> (the kits it may include from, itself among them) and
# OFFERS_<kit> (the private headers other kits may include, relative to the
# kit's folder).
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" kits "${KITS}")

# Which kit each public header belongs to.
foreach(kit ${kits})
  file(GLOB headers RELATIVE ${PLATFORM}/include/${kit} ${PLATFORM}/include/${kit}/*.h)
  foreach(header ${headers})
    set(public_${header} ${kit})
  endforeach()
endforeach()

set(faults)
foreach(kit ${kits})
  string(REPLACE "," ";" reach "${REACH_${kit}}")
  file(GLOB_RECURSE files ${PLATFORM}/${kit}/*.cpp ${PLATFORM}/${kit}/*.h
       ${PLATFORM}/include/${kit}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH shown ${PLATFORM} ${file})
    foreach(line ${lines})
      if(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(included ${CMAKE_MATCH_1})
        string(REGEX REPLACE "/.*" "" top "${included}")
        if(NOT included MATCHES "/" OR NOT top IN_LIST reach)
          list(APPEND faults "${shown}: \"${included}\" is not a header of a kit ${kit} builds on")
        elseif(NOT top STREQUAL kit)
          string(REPLACE "," ";" offers "${OFFERS_${top}}")
          string(LENGTH "${top}/" skip)
          string(SUBSTRING "${included}" ${skip} -1 within)
          if(NOT within IN_LIST offers)
            list(APPEND faults "${shown}: \"${included}\" is private to ${top}, which does not offer it")
          endif()
        endif()
      elseif(line MATCHES "include[ \t]*<([^>/]+)>")
        set(included ${CMAKE_MATCH_1})
        set(owner "${public_${included}}")
        if(owner AND NOT owner IN_LIST reach)
          list(APPEND faults "${shown}: <${included}> is a header of ${owner}, above ${kit}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that run up the layer's kits:\n  ${text}")
endif()
list(LENGTH kits count)
message(STATUS "The includes of all ${count} kits run down the layer")
