# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# mends the debug-symbols package that cpack's DEB generator makes, whose
# md5sums name the files by their paths in the build folder (so dpkg --verify
# and debsums fail on them) and which has no copyright or changelog. As
# Debian's own -dbgsym packages do, it gets its file sums by the installed
# paths and /usr/share/doc/qwizard-dbgsym as a link to the documentation of
# the package it belongs to (on which it depends, at the same version).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_.*\\.ddeb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-mend)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE files RELATIVE ${tree} LIST_DIRECTORIES false ${tree}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(f IN LISTS files)
    file(MD5 ${tree}/${f} sum)
    string(APPEND sums "${sum}  ${f}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")

  string(REGEX REPLACE "^.*/([^/_]+)-dbgsym_[^/]*$" "\\1" owner ${package})
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK ${owner} ${tree}/usr/share/doc/${owner}-dbgsym SYMBOLIC)

  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package} OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
