# Modules that the program loads with dlopen only when they are asked for
# (src/platform/LoadableModule.h): the window's SDL code, the Learning Record
# Store's HTTP client. Each is built into the build folder, beside the
# program, and installed into a private folder of the library directory (for
# /usr, lib/<multiarch>/qwizard); its loader is told both places.
#   qwizard_loadable_module(LOADER MODULE PREFIX)
# gives the target LOADER the definitions PREFIX_BUILD_DIR (the build
# folder) and PREFIX_MODULE_DIRS (the installed folders, separated by ':')
# for the module target MODULE.
include(GNUInstallDirs)
set(QWIZARD_MODULE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/qwizard)

function(qwizard_loadable_module loader module prefix)
  set_target_properties(${module} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_compile_definitions(${loader} PRIVATE ${prefix}_BUILD_DIR="$<TARGET_FILE_DIR:${module}>")
  add_dependencies(${loader} ${module})
  # The package's prefix is set with the other CPack settings at the end of
  # the top-level file, so the installed folders are given after it. (EVAL:
  # the arguments are passed as they are here; a deferred call's own
  # arguments are read only when it runs, in the top-level scope.)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL qwizard_module_dirs [[${loader}]] [[${prefix}]])")
  install(TARGETS ${module} LIBRARY DESTINATION ${QWIZARD_MODULE_DESTINATION})
endfunction()

# The installed folders: where `cmake --install` puts the module, and where
# the Debian package does.
function(qwizard_module_dirs loader prefix)
  set(package_prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT package_prefix)
    set(package_prefix /usr)
  endif()
  set(destination ${QWIZARD_MODULE_DESTINATION})
  target_compile_definitions(${loader} PRIVATE
    ${prefix}_MODULE_DIRS="${CMAKE_INSTALL_PREFIX}/${destination}:${package_prefix}/${destination}")
endfunction()
