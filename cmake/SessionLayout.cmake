# How the program's code is laid out, for a small resident size. Included by
# CMakeLists.txt before the targets are made.
#
# The kernel maps a program's code in blocks of 64 KB around every page that
# runs. A session runs about 100 KB of the program's 800 KB of code, but
# spread over it as the link placed it, that keeps most of the 800 KB
# resident. So every function goes in a section of its own
# (-ffunction-sections; the static C++ runtime is built so too), and a link
# script places the sections a session runs, listed in
# cmake/SessionFunctions.txt (tools/session-functions.py writes it), in one
# output section at the start of the code. Nothing else changes: the same
# code, only in another order.
#
# Only with the GNU linker, whose scripts can INSERT a section into its own
# layout, and not under the sanitizers or fuzzing, whose runs are not about
# memory.
option(QWIZARD_SESSION_LAYOUT "Place the code a session runs together at the start of the program's code" ON)

set(QWIZARD_SESSION_LAYOUT_ACTIVE OFF)
if(QWIZARD_SESSION_LAYOUT AND NOT QWIZARD_SANITIZE AND NOT QWIZARD_FUZZ)
  # The linker the program's link uses: the compiler's, unless the linker
  # flags choose another (-fuse-ld=...).
  separate_arguments(qwizard_link_flags NATIVE_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${qwizard_link_flags} -Wl,--version
                  OUTPUT_VARIABLE qwizard_linker_version ERROR_QUIET RESULT_VARIABLE qwizard_linker_result)
  if(qwizard_linker_result EQUAL 0 AND qwizard_linker_version MATCHES "GNU ld")
    set(QWIZARD_SESSION_LAYOUT_ACTIVE ON)
    add_compile_options(-ffunction-sections)
  else()
    message(STATUS "qwizard: the linker is not GNU ld; the program's code keeps the linker's own order")
  endif()
endif()

# Gives `target` the layout: the link script is made from the list here, and
# the program is linked again when the list changes.
function(qwizard_session_layout target)
  if(NOT QWIZARD_SESSION_LAYOUT_ACTIVE)
    return()
  endif()
  set(list_file ${CMAKE_SOURCE_DIR}/cmake/SessionFunctions.txt)
  set(script ${CMAKE_BINARY_DIR}/session-layout.ld)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} entries REGEX "^[^#]")
  set(body "")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^\\.text\\.")
      string(APPEND body "    *(${entry})\n")
    elseif(entry MATCHES "^([^:]+\\.a):([^:]+\\.o)$")
      string(APPEND body "    *${CMAKE_MATCH_1}:${CMAKE_MATCH_2}(.text .text.*)\n")
    else()
      message(FATAL_ERROR "cmake/SessionFunctions.txt: not a section or an archive's object: ${entry}")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${script} CONTENT
       "/* Made by cmake/SessionLayout.cmake from cmake/SessionFunctions.txt. */\nSECTIONS\n{\n  .text.hot :\n  {\n${body}  }\n}\nINSERT BEFORE .text;\n"
       @ONLY)
  target_link_options(${target} PRIVATE "LINKER:-T,${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
