# How the program is linked, for a fast start. Included by CMakeLists.txt
# before the libraries are looked up.
#
# Most of the time from exec to the first frame went to loading and relocating
# shared libraries, the C++ runtime above all. So the program takes the C++
# runtime (-static-libstdc++ -static-libgcc) and the libraries Debian ships as
# static archives (libtermkey with unibilium, its terminfo reader;
# libdeflate; zlib) into itself, and only the C library stays shared. The window module
# keeps SDL and the C++ runtime shared: it is loaded only when a window is
# asked for, and nothing but a presenter pointer and a text cross its border
# (it never throws), so the two runtimes never meet on one object.
#
# The Debian package keeps libdeflate and zlib shared
# (QWIZARD_STATIC_COMPRESSION=OFF): Debian's security updates of those two
# must reach the program without a rebuild, and lintian refuses a package
# with an embedded copy of zlib.
#
# Where an archive is missing the shared library is used, with a note: the
# program is the same, only slower to start.
option(QWIZARD_STATIC_LINK "Link the C++ runtime and libtermkey into the program" ON)
option(QWIZARD_STATIC_COMPRESSION "With QWIZARD_STATIC_LINK, link libdeflate and zlib into the program too" ON)

if(QWIZARD_STATIC_LINK)
  find_library(QWIZARD_TERMKEY_ARCHIVE NAMES libtermkey.a)
  find_library(QWIZARD_UNIBILIUM_ARCHIVE NAMES libunibilium.a)
  find_library(QWIZARD_DEFLATE_ARCHIVE NAMES libdeflate.a)
  find_library(QWIZARD_ZLIB_ARCHIVE NAMES libz.a)

  # FindZLIB takes a library that is already named (these plain variables
  # hide what an earlier configure left in the cache); libdeflate's target is
  # made here with its archive, and its own lookup keeps it, as libtermkey's
  # below.
  if(NOT QWIZARD_STATIC_COMPRESSION)
    # shared, as asked
  elseif(QWIZARD_DEFLATE_ARCHIVE AND QWIZARD_ZLIB_ARCHIVE)
    set(ZLIB_LIBRARY ${QWIZARD_ZLIB_ARCHIVE})
    set(ZLIB_LIBRARY_RELEASE ${QWIZARD_ZLIB_ARCHIVE})
    set(ZLIB_LIBRARY_DEBUG "")
    pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
    set_property(TARGET PkgConfig::DEFLATE PROPERTY INTERFACE_LINK_LIBRARIES ${QWIZARD_DEFLATE_ARCHIVE})
  else()
    message(STATUS "qwizard: no static libdeflate or zlib; they stay shared")
  endif()

  # The terminal presenter links PkgConfig::TERMKEY; made here first, with the
  # archives, its own lookup finds the target already there and keeps it.
  pkg_check_modules(TERMKEY REQUIRED IMPORTED_TARGET GLOBAL termkey)
  if(QWIZARD_TERMKEY_ARCHIVE AND QWIZARD_UNIBILIUM_ARCHIVE)
    set_property(TARGET PkgConfig::TERMKEY PROPERTY INTERFACE_LINK_LIBRARIES ${QWIZARD_TERMKEY_ARCHIVE}
                                                                             ${QWIZARD_UNIBILIUM_ARCHIVE})
  else()
    message(STATUS "qwizard: no static libtermkey or unibilium; they stay shared")
  endif()
endif()

# The C++ runtime goes into the program itself, not into the test and bench
# binaries, and not under the sanitizers, whose runtimes expect the shared one.
function(qwizard_link_runtime_statically target)
  if(QWIZARD_STATIC_LINK AND NOT QWIZARD_SANITIZE AND NOT QWIZARD_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
endfunction()
