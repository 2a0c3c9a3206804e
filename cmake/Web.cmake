# The browser build, made with emscripten (emcmake cmake -B build-web ...;
# tools/build-web.sh does it all): the same layers as the native build, the
# web presenter in place of the others, and a site folder that any static web
# server can hold: build-web/site/ with index.html, qwizard.js, qwizard.wasm.
#
# The glyph table is made by the native build's fontgen (FreeType is a host
# library here): QWIZARD_HOST_FONTGEN names it.
set(QWIZARD_HOST_FONTGEN "" CACHE FILEPATH "The native build's fontgen, which makes the glyph table")
if(NOT EXISTS "${QWIZARD_HOST_FONTGEN}")
  message(FATAL_ERROR "The browser build needs the native fontgen: -DQWIZARD_HOST_FONTGEN=<native build>/fontgen")
endif()

# -O2 (a Release build): of -Os, -O2 and -O3 it gave both the smallest
# .wasm and the quickest keys (bench/WebBench.mjs); -Os code is slow enough
# to miss a frame after a key.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

# Exceptions carry the program's errors; they need the runtime's support.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The floors, as in the native build.
include(cmake/Floors.cmake)
qwizard_platform_floor(${QWIZARD_HOST_FONTGEN})
qwizard_presenter_settings_floor()

add_subdirectory(src/presenters/web)

qwizard_program_floors()

# The learning record with its format, and of the report only the reader of
# records (for ?retry-missed=1): the page has no report to write. The JSON library
# is Debian's, header only; it is found on the host, beside the emscripten
# sysroot, and only its own folder is put on the include path.
find_path(QWIZARD_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(QWIZARD_JSON_ONLY ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${QWIZARD_JSON_ONLY})
file(CREATE_LINK ${QWIZARD_JSON_INCLUDE}/nlohmann ${QWIZARD_JSON_ONLY}/nlohmann SYMBOLIC)
qwizard_floor(qwizard_record_format recordformat LINKS qwizard_platform)
target_include_directories(qwizard_record_format SYSTEM PRIVATE ${QWIZARD_JSON_ONLY})
qwizard_floor(qwizard_record record LINKS qwizard_control qwizard_record_format)
add_library(qwizard_report STATIC src/report/RecordReader.cpp src/report/MissedProblems.cpp)
target_link_libraries(qwizard_report PUBLIC qwizard_platform qwizard_record_format)
qwizard_floor_headers(qwizard_report report)

# Of the Learning Record Store only its options, for the page to refuse them:
# the page's store is named by its site (lrs.js), never by its address.
add_library(qwizard_lrs STATIC src/lrs/LrsSettings.cpp)
target_link_libraries(qwizard_lrs PUBLIC qwizard_platform)
qwizard_floor_headers(qwizard_lrs lrs PUBLIC LrsSettings.h Statements.h)

# main: the address's options, composing a Program with the web presenter.
set(QWIZARD_SITE ${CMAKE_BINARY_DIR}/site)
set(QWIZARD_PAGE_SCRIPT ${CMAKE_SOURCE_DIR}/src/presenters/web/page.js)
set(QWIZARD_RECORD_SCRIPT ${CMAKE_SOURCE_DIR}/src/presenters/web/record.js)
set(QWIZARD_LRS_SCRIPT ${CMAKE_SOURCE_DIR}/src/presenters/web/lrs.js)
add_executable(qwizard src/main/WebMain.cpp src/main/Options.cpp)
target_link_libraries(qwizard PRIVATE qwizard_chain qwizard_record qwizard_report qwizard_lrs qwizard_web)
qwizard_floor_headers(qwizard main PUBLIC Options.h)
set_target_properties(qwizard PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${QWIZARD_SITE}
                                         LINK_DEPENDS "${QWIZARD_PAGE_SCRIPT};${QWIZARD_RECORD_SCRIPT};${QWIZARD_LRS_SCRIPT}")
target_link_options(qwizard PRIVATE
  # Key waits and pauses suspend the program and give the page back to the
  # browser until the key or the timer.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # SHELL: keeps each --pre-js with its file (options are otherwise made
  # unique, which would drop the second --pre-js).
  "SHELL:--pre-js ${QWIZARD_PAGE_SCRIPT}"
  "SHELL:--pre-js ${QWIZARD_RECORD_SCRIPT}"
  "SHELL:--pre-js ${QWIZARD_LRS_SCRIPT}")
configure_file(src/presenters/web/index.html ${QWIZARD_SITE}/index.html COPYONLY)
