# The floors of the tree, lowest first, as library targets. Each floor's
# public headers are the only ones its dependants can reach: nothing puts
# src/ on an include path. A floor's headers are linked at configure time
# into two folders of its own under the build folder,
#   floors/<target>/public/<folder>/<Header>.h    the headers it exports
#   floors/<target>/private/<folder>/<Header>.h   all of its headers, for itself
# and the target gives the first to whoever links it (PUBLIC) and the second
# to its own sources only (PRIVATE). A source that includes a header of a
# floor its target does not link, in either form ("control/Program.h" or
# <control/Program.h>), fails to compile with that header named. The tests,
# benchmarks and fuzz targets reach the private headers too
# (qwizard_reach_private_headers), as FTXUI's tests do.
#
# What links what is the drawing of doc/ARCHITECTURE.md. Before any of it is
# compiled, cmake/CheckLayers.cmake reads every include and names the file
# and the rule it breaks, a plainer message than the compiler's.
#
# Shared by the native build (CMakeLists.txt) and the browser build
# (cmake/Web.cmake).

set_property(GLOBAL PROPERTY QWIZARD_PRIVATE_HEADER_ROOTS "")

# Gives `target` the headers of src/<folder>: all of them public, or only
# those named after PUBLIC (file names in the folder).
#   qwizard_floor_headers(TARGET FOLDER [PUBLIC Header.h ...])
function(qwizard_floor_headers target folder)
  cmake_parse_arguments(arg "" "" "PUBLIC" ${ARGN})
  set(source_dir ${CMAKE_SOURCE_DIR}/src/${folder})
  set(root ${CMAKE_BINARY_DIR}/floors/${target})
  file(GLOB headers RELATIVE ${source_dir} CONFIGURE_DEPENDS ${source_dir}/*.h)
  if(NOT arg_PUBLIC)
    set(arg_PUBLIC ${headers})
  endif()
  foreach(header ${arg_PUBLIC})
    if(NOT header IN_LIST headers)
      message(FATAL_ERROR "${target}: no public header src/${folder}/${header}")
    endif()
  endforeach()

  # Made anew at every configure, so that a header removed or made private
  # is gone from the public folder too.
  file(REMOVE_RECURSE ${root})
  # Header by header (never the folder), so that a floor whose folder holds
  # others' folders (presenters/) reaches none of theirs.
  file(MAKE_DIRECTORY ${root}/public/${folder} ${root}/private/${folder})
  foreach(header ${arg_PUBLIC})
    file(CREATE_LINK ${source_dir}/${header} ${root}/public/${folder}/${header} SYMBOLIC)
  endforeach()
  foreach(header ${headers})
    file(CREATE_LINK ${source_dir}/${header} ${root}/private/${folder}/${header} SYMBOLIC)
  endforeach()

  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root}/public)
  else()
    target_include_directories(${target} PUBLIC ${root}/public PRIVATE ${root}/private)
  endif()
  set_property(GLOBAL APPEND PROPERTY QWIZARD_PRIVATE_HEADER_ROOTS ${root}/private)
endfunction()

# A library of the sources of src/<folder> with its headers (as above).
#   qwizard_floor(TARGET FOLDER [PUBLIC Header.h ...] [LINKS target ...])
function(qwizard_floor target folder)
  cmake_parse_arguments(arg "" "" "PUBLIC;LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${arg_LINKS})
  qwizard_floor_headers(${target} ${folder} PUBLIC ${arg_PUBLIC})
endfunction()

# The tests, benchmarks and fuzz targets test what the floors keep private.
function(qwizard_reach_private_headers target)
  get_property(roots GLOBAL PROPERTY QWIZARD_PRIVATE_HEADER_ROOTS)
  target_include_directories(${target} PRIVATE ${roots})
endfunction()

# 1. The emulated machine, the host services and the Presenter port, with
# the glyph table made from the font by FONTGEN (the native build's own, or
# the one named for a browser build). Also the check that no floor includes
# a higher one, which every build runs first.
function(qwizard_platform_floor fontgen)
  set(glyphs ${CMAKE_BINARY_DIR}/generated/FontGlyphs.cpp)
  add_custom_command(
    OUTPUT ${glyphs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${fontgen} ${QWIZARD_FONT} ${glyphs}
    DEPENDS ${fontgen} ${QWIZARD_FONT}
    COMMENT "Making the 8x14 glyph table from the Terminus font")

  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/generated/layers.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${CMAKE_SOURCE_DIR}/src -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${all_sources} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that no floor includes a higher one")
  add_custom_target(qwizard_layers DEPENDS ${stamp})

  qwizard_floor(qwizard_platform platform)
  target_sources(qwizard_platform PRIVATE ${glyphs})
  add_dependencies(qwizard_platform qwizard_layers)
endfunction()

# 2. What every presenter may share: the command line's settings for how a
# presenter shows the screen.
function(qwizard_presenter_settings_floor)
  add_library(qwizard_presenter_settings INTERFACE)
  qwizard_floor_headers(qwizard_presenter_settings presenters PUBLIC PresenterSettings.h)
endfunction()

# 3. The Program with the step vocabulary, errors and the ends of a run;
# 4. the screens by area, each over the Program (the credits show the
# results table's frame); 5. the chain: one table of steps and its loop.
function(qwizard_program_floors)
  qwizard_floor(qwizard_control control LINKS qwizard_platform)
  qwizard_floor(qwizard_config config LINKS qwizard_control)
  qwizard_floor(qwizard_drills drills LINKS qwizard_control)
  qwizard_floor(qwizard_results results LINKS qwizard_control)
  qwizard_floor(qwizard_screens screens LINKS qwizard_results)
  qwizard_floor(qwizard_chain chain LINKS qwizard_config qwizard_drills qwizard_screens)
endfunction()
