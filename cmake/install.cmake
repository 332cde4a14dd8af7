# Installation and packaging. `cmake --install` puts the two programs in bin/ with their manual
# pages in share/man/man1/, and each program's run as a static library with one public header:
# libordval.a with <ordval/ordval.h>, libseqval.a with <seqval/seqval.h>. Other projects find the
# libraries with find_package(validators) (imported targets validators::ordval and
# validators::seqval) or with pkg-config (ordval.pc, seqval.pc). `cpack` makes a Debian package
# of the same tree.
#
# Included before the program directories: they call validators_install_program() and
# validators_install_library() at their end.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VALIDATORS_MAINTAINER "ordval and seqval maintainers <validators@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(validators_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/validators)
set(validators_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The program `name` in bin/ and its manual page docs/<name>.1, compressed as Debian wants it.
function(validators_install_program name)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(page ${PROJECT_SOURCE_DIR}/docs/${name}.1)
  set(packed ${PROJECT_BINARY_DIR}/man/${name}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${packed}
    DEPENDS ${page}
    COMMENT "Compressing the manual page of ${name}")
  add_custom_target(${name}_man ALL DEPENDS ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The static library `target`, installed as lib<name>.a with the public header `header` (in the
# calling directory) as include/<name>/<header>, exported as validators::<name>, with <name>.pc.
function(validators_install_library target name header)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    EXPORT_NAME ${name}
    PUBLIC_HEADER ${header}
    # Callers link position-independent executables (the default on Debian), whatever compiler
    # built the library.
    POSITION_INDEPENDENT_CODE ON)

  # The include directories given so far are source directories, right for the build tree only;
  # there callers also reach the public header as <name/header> from the top of the tree. The
  # installed library is found under include/, added by install(TARGETS ... INCLUDES) below.
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(build_dirs "")
  if(dirs)
    foreach(dir IN LISTS dirs)
      list(APPEND build_dirs "$<BUILD_INTERFACE:${dir}>")
    endforeach()
  endif()
  list(APPEND build_dirs "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>")
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${build_dirs})
  target_compile_features(${target} INTERFACE cxx_std_17)

  set(libs "-L\${libdir} -l${name}")
  if(VALIDATORS_SANITIZE)
    # Instrumented objects need the sanitizer runtimes in every program that links them.
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
    string(APPEND libs " -fsanitize=address,undefined")
  endif()

  install(TARGETS ${target} EXPORT validators-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

  # The .pc file finds the tree from its own place, so that a tree unpacked or installed under
  # DESTDIR works where it lies.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(prefix "${CMAKE_INSTALL_PREFIX}")
    set(libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(includedir "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
  else()
    file(RELATIVE_PATH up "/${validators_pkgconfig_dir}" "/")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(prefix "\${pcfiledir}/${up}")
    set(libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  set(pc ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc)
  file(CONFIGURE OUTPUT ${pc} @ONLY CONTENT [[
prefix=@prefix@
libdir=@libdir@
includedir=@includedir@

Name: @name@
Description: The @name@ check as a library: @name@::check and @name@::run_fds
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: @libs@
]])
  install(FILES ${pc} DESTINATION ${validators_pkgconfig_dir})
endfunction()

# find_package(validators [COMPONENTS ordval seqval]).
install(EXPORT validators-targets
  NAMESPACE validators::
  FILE validators-targets.cmake
  DESTINATION ${validators_cmake_dir})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/validators-config.cmake @ONLY CONTENT [[
# The static libraries validators::ordval and validators::seqval; the components are their names.
include("${CMAKE_CURRENT_LIST_DIR}/validators-targets.cmake")
foreach(_validators_component IN LISTS validators_FIND_COMPONENTS)
  if(TARGET validators::${_validators_component})
    set(validators_${_validators_component}_FOUND TRUE)
  else()
    set(validators_${_validators_component}_FOUND FALSE)
    if(validators_FIND_REQUIRED_${_validators_component})
      set(validators_FOUND FALSE)
      set(validators_NOT_FOUND_MESSAGE
          "no component ${_validators_component}: the components are ordval and seqval")
    endif()
  endif()
endforeach()
unset(_validators_component)
]])
write_basic_package_version_file(${PROJECT_BINARY_DIR}/validators-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/validators-config.cmake
  ${PROJECT_BINARY_DIR}/validators-config-version.cmake
  DESTINATION ${validators_cmake_dir})

# The Debian package: everything above in one package, its run-time dependencies computed by
# dpkg-shlibdeps from the programs.
set(CPACK_PACKAGE_NAME validators)
set(CPACK_PACKAGE_CONTACT "${VALIDATORS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VALIDATORS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary line comes from the project's description; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
ordval checks precedence declarations over operator names and prints the
lines that failed with the final operator table; seqval checks one
conditional clause and prints it in canonical form. Both read standard
input and write one machine-readable answer to standard output.

The package also holds both checks as static C++ libraries with their
headers, CMake package files and pkg-config files.")
include(CPack)
