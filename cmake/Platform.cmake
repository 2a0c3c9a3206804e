# What the native and the browser builds share: the glyph table made from the
# font by `fontgen` (the native build's own, or the one named for a browser
# build), the check that no layer includes a higher one, the platform
# library every other layer links, and the Program with its screens and chain.
#   qwizard_platform_library(FONTGEN)
#   qwizard_program_libraries()
function(qwizard_platform_library fontgen)
  set(glyphs ${CMAKE_BINARY_DIR}/generated/FontGlyphs.cpp)
  add_custom_command(
    OUTPUT ${glyphs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${fontgen} ${QWIZARD_FONT} ${glyphs}
    DEPENDS ${fontgen} ${QWIZARD_FONT}
    COMMENT "Making the 8x14 glyph table from the Terminus font")

  # The layers, lowest first; each links only those below it, and every build
  # checks that no source includes from a higher layer (cmake/CheckLayers.cmake).
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/generated/layers.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${CMAKE_SOURCE_DIR}/src -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${all_sources} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that no layer includes a higher one")
  add_custom_target(qwizard_layers DEPENDS ${stamp})

  # 1. The emulated machine, the host services and the Presenter port.
  file(GLOB platform_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
  add_library(qwizard_platform STATIC ${platform_sources} ${glyphs})
  target_include_directories(qwizard_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
  add_dependencies(qwizard_platform qwizard_layers)
endfunction()

# 3-4. The Program and its screens, over the platform only; 5. the chain: one
# table of steps and the loop that runs them.
function(qwizard_program_libraries)
  set(program_sources "")
  foreach(folder control config screens drills results)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND program_sources ${sources})
  endforeach()
  add_library(qwizard_program STATIC ${program_sources})
  target_link_libraries(qwizard_program PUBLIC qwizard_platform)

  add_library(qwizard_chain STATIC ${CMAKE_SOURCE_DIR}/src/chain/Chain.cpp)
  target_link_libraries(qwizard_chain PUBLIC qwizard_program)
endfunction()
