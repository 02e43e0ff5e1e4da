# The PNG icons of 48 pixels and more, drawn from whirligram.svg at build time
# by rsvg-convert. The 48-pixel one also goes into the executable as a plain
# array (see tools/), so that each window offers it without reading a file;
# all of them are installed for the desktop's icon theme (see CMakeLists.txt here).
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR
    "rsvg-convert draws the program's icons from resources/whirligram.svg at build time "
    "and was not found: install the Debian package librsvg2-bin (scripts/deps does).")
endif()

set(WHIRLIGRAM_ICON_SVG ${PROJECT_SOURCE_DIR}/resources/whirligram.svg
  CACHE INTERNAL "the scalable icon")
set(WHIRLIGRAM_ICON_DIR ${PROJECT_BINARY_DIR}/icons CACHE INTERNAL "the drawn PNG icons")
set(WHIRLIGRAM_ICON_SIZES 48 64 128 256 CACHE INTERNAL "the sizes drawn from the SVG")

set(drawn_icons)
foreach(size ${WHIRLIGRAM_ICON_SIZES})
  set(png ${WHIRLIGRAM_ICON_DIR}/whirligram-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WHIRLIGRAM_ICON_DIR}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${WHIRLIGRAM_ICON_SVG}
    DEPENDS ${WHIRLIGRAM_ICON_SVG}
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND drawn_icons ${png})
endforeach()
add_custom_target(drawn_icons ALL DEPENDS ${drawn_icons})
