# Installation and the Debian package. Included by CMakeLists.txt after the
# program's targets.
#
# Installs the program (its window and Learning Record Store modules install
# themselves: cmake/Modules.cmake), the desktop launcher and entry, the
# AppStream metainfo, the icons, the manual page, the README and the Debian
# copyright and changelog. `cpack` in a
# folder configured with -DQWIZARD_TESTS=OFF -DQWIZARD_BENCHMARKS=OFF
# -DCMAKE_INSTALL_PREFIX=/usr makes the .deb and its -dbgsym .ddeb
# (tools/check-package.sh does that and checks the result with lintian).
include(GNUInstallDirs)

set(QWIZARD_MAINTAINER "The qwizard Project <maintainers@qwizard.example>" CACHE STRING
    "The Debian package's maintainer, a name and a mail address")
# The Debian revision of the package of this version.
set(QWIZARD_DEBIAN_REVISION 1)

set(QWIZARD_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${QWIZARD_PACKAGE_DIR})

# The changelog's newest entry must be the version being packaged.
file(STRINGS packaging/changelog QWIZARD_CHANGELOG_TOP LIMIT_COUNT 1)
set(QWIZARD_PACKAGE_VERSION ${PROJECT_VERSION}-${QWIZARD_DEBIAN_REVISION})
if(NOT QWIZARD_CHANGELOG_TOP MATCHES "^qwizard \\(${QWIZARD_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with version ${QWIZARD_PACKAGE_VERSION}")
endif()

# The copyright file carries the font's licence, the OFL part of
# fonts/Terminus-OFL.txt (from its title to the rule after it; the rest of that
# file is about other parts of the font's Debian package), indented as a Debian
# copyright file wants it (" ." for an empty line).
file(STRINGS fonts/Terminus-OFL.txt QWIZARD_OFL_LINES)
set(QWIZARD_OFL_TEXT "")
set(in_licence FALSE)
foreach(line IN LISTS QWIZARD_OFL_LINES)
  if(line MATCHES "^SIL OPEN FONT LICENSE Version 1.1")
    set(in_licence TRUE)
  elseif(in_licence AND line MATCHES "^=====")
    break()
  endif()
  if(NOT in_licence OR line MATCHES "^-----")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+$" "" line "${line}")
  if(line STREQUAL "")
    string(APPEND QWIZARD_OFL_TEXT " .\n")
  else()
    string(APPEND QWIZARD_OFL_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "( \\.\n)+$" "" QWIZARD_OFL_TEXT "${QWIZARD_OFL_TEXT}")
string(REGEX REPLACE "\n$" "" QWIZARD_OFL_TEXT "${QWIZARD_OFL_TEXT}")
if(NOT QWIZARD_OFL_TEXT MATCHES "OTHER DEALINGS IN THE FONT SOFTWARE")
  message(FATAL_ERROR "fonts/Terminus-OFL.txt: the licence text was not found")
endif()
configure_file(packaging/copyright.in ${QWIZARD_PACKAGE_DIR}/copyright @ONLY)

# The desktop entry starts the launcher, which runs the program in a folder of
# the user's own.
set(QWIZARD_LAUNCHER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/qwizard)
set(QWIZARD_LAUNCHER ${CMAKE_INSTALL_PREFIX}/${QWIZARD_LAUNCHER_DIR}/qwizard-desktop)
file(RELATIVE_PATH QWIZARD_PROGRAM_FROM_LAUNCHER ${CMAKE_INSTALL_PREFIX}/${QWIZARD_LAUNCHER_DIR}
     ${CMAKE_INSTALL_FULL_BINDIR}/qwizard)
configure_file(doc/qwizard.desktop.in ${QWIZARD_PACKAGE_DIR}/qwizard.desktop @ONLY)

# The AppStream metainfo, by which software centres list the program: its
# newest release is the changelog's top entry, dated as its trailer is. The
# id is the reverse of the project's domain; it names the program in every
# software centre, so it never changes once published.
set(QWIZARD_APPSTREAM_ID example.qwizard.qwizard)
file(STRINGS packaging/changelog QWIZARD_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT QWIZARD_CHANGELOG_TRAILER MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry's trailer has no date")
endif()
set(QWIZARD_RELEASE_DAY ${CMAKE_MATCH_1})
set(QWIZARD_RELEASE_YEAR ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
if(month LESS 10)
  set(month 0${month})
endif()
set(QWIZARD_RELEASE_DATE ${QWIZARD_RELEASE_YEAR}-${month}-${QWIZARD_RELEASE_DAY})
configure_file(doc/qwizard.metainfo.xml.in ${QWIZARD_PACKAGE_DIR}/${QWIZARD_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(packaging/qwizard-desktop.in ${QWIZARD_PACKAGE_DIR}/qwizard-desktop @ONLY)

# The manual page and the changelog go in compressed, as Debian wants them
# (gzip -9n: the same bytes at every build).
find_program(QWIZARD_GZIP gzip REQUIRED)
set(QWIZARD_COMPRESSED "")
foreach(pair "doc/qwizard.6;qwizard.6" "packaging/changelog;changelog.Debian")
  list(GET pair 0 source)
  list(GET pair 1 name)
  add_custom_command(
    OUTPUT ${QWIZARD_PACKAGE_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${QWIZARD_PACKAGE_DIR}/${name}
    COMMAND ${QWIZARD_GZIP} -9nf ${QWIZARD_PACKAGE_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Compressing ${name}")
  list(APPEND QWIZARD_COMPRESSED ${QWIZARD_PACKAGE_DIR}/${name}.gz)
endforeach()
add_custom_target(qwizard_package_files ALL DEPENDS ${QWIZARD_COMPRESSED})

install(TARGETS qwizard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${QWIZARD_PACKAGE_DIR}/qwizard-desktop DESTINATION ${QWIZARD_LAUNCHER_DIR})
install(FILES ${QWIZARD_PACKAGE_DIR}/qwizard.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QWIZARD_PACKAGE_DIR}/${QWIZARD_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES doc/icons/qwizard-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME qwizard.png)
endforeach()
install(FILES ${QWIZARD_PACKAGE_DIR}/qwizard.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md fonts/Terminus-OFL.txt ${QWIZARD_PACKAGE_DIR}/copyright
              ${QWIZARD_PACKAGE_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qwizard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QWIZARD_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arithmetic drill on an emulated PC screen")
set(CPACK_PACKAGE_DESCRIPTION
    "qwizard is a full-screen arithmetic drill for one learner at a keyboard.
It offers addition, subtraction, multiplication and division, asks how many
problems to do and gives every problem three tries with immediate feedback.
Column answers are typed digit by digit from the right, as on paper, and a
multiplication with a two-digit multiplier is worked as a small
long-multiplication worksheet. A results table counts the problems by
operation and by the try that answered them.

The screen is an 80x25 PC screen in one of three flavours, Monochrome, CGA
or EGA/VGA graphics, shown in any xterm-compatible terminal or in a window
of its own.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QWIZARD_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QWIZARD_MAINTAINER})
# Debian's section for software for learning and teaching: a drill is a
# lesson more than a game, and the program stays in /usr/bin, where the
# "games" section would want /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped files in the package, their debug symbols in qwizard-dbgsym (whose
# file sums and documentation link are mended after cpack has made it).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/FixDebugPackage.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)

# The install test lays out what `cmake --install` installs.
if(TARGET qwizard_tests)
  add_dependencies(qwizard_tests qwizard_package_files qwizard-window qwizard-lrs)
endif()
