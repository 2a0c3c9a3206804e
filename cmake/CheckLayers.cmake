# The floors of the tree and what each may include, checked at every build
# before anything is compiled: an include that reaches up a floor, or into
# another presenter, fails the build naming the file, the header and the
# rule. The floors' targets (cmake/Floors.cmake) refuse the same includes in
# the compiler; this check says why in plainer words.
#   cmake -DSOURCE_ROOT=<dir holding the floor folders> [-DSTAMP=<file>] -P CheckLayers.cmake
#
# Both forms are read, "control/Program.h" and <control/Program.h>; an
# angled include whose first folder is no floor's (<sys/stat.h>,
# <nlohmann/json.hpp>) is a system header and not looked at. A path with
# ".." is refused: it would step around the floors.
#
# A floor is a folder under the root (a presenter: presenters/NAME); each may
# include itself and the floors listed for it, nothing else. The files at the
# top of presenters/ (the settings, the palette PNG) are the floor that every
# presenter may include.
set(floors platform presenters control config drills results screens chain recordformat record report lrs main)
set(allowed_platform platform)
set(allowed_presenters platform presenters)
set(allowed_control platform control)
set(allowed_config platform control config)
set(allowed_drills platform control drills)
set(allowed_results platform control results)
set(allowed_screens platform control results screens)
set(allowed_chain platform control config drills results screens chain)
set(allowed_recordformat platform recordformat)
set(allowed_record platform control recordformat record)
set(allowed_report platform recordformat report)
set(allowed_lrs platform recordformat lrs)
set(allowed_main ${floors})

function(floor_of relative out)
  string(REGEX MATCH "^[^/]+" top "${relative}")
  if(relative MATCHES "^[^/]+$")
    set(top main)  # a file at the root composes the program
  endif()
  set(${out} ${top} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.cpp")
set(faults "")
foreach(relative ${files})
  floor_of("${relative}" floor)
  if(NOT DEFINED allowed_${floor})
    string(APPEND faults "  ${relative}: in no known floor\n")
    continue()
  endif()
  file(STRINGS "${SOURCE_ROOT}/${relative}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" target_top "${header}")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<")
      list(FIND floors "${target_top}" known)
      if(known EQUAL -1 OR header MATCHES "^[^/]+$")
        continue()  # a system or library header
      endif()
    endif()
    if(header MATCHES "(^|/)\\.\\.(/|$)")
      string(APPEND faults "  ${relative}: includes ${header} (a path with .. steps around the floors)\n")
      continue()
    endif()
    if(header MATCHES "^[^/]+$")
      string(APPEND faults "  ${relative}: includes ${header} (name the header by its floor: <floor>/${header})\n")
      continue()
    endif()
    # Presenters do not include one another, only the files all of them share.
    if(floor STREQUAL "presenters" AND target_top STREQUAL "presenters")
      string(REGEX MATCH "^presenters/[^/]+/" own "${relative}")
      string(REGEX MATCH "^presenters/[^/]+/" theirs "${header}")
      if(theirs AND NOT theirs STREQUAL own)
        string(APPEND faults "  ${relative}: includes ${header} (another presenter)\n")
      endif()
      continue()
    endif()
    list(FIND allowed_${floor} "${target_top}" found)
    if(found EQUAL -1)
      string(APPEND faults "  ${relative}: includes ${header} (floor ${floor} may include only: ${allowed_${floor}})\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "An include reaches up a floor:\n${faults}")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "")
endif()
