# Installation and packaging. `cmake --install` puts the two programs in bin/ with their manual
# pages in share/man/man1/, and each program's check as a library, static and shared, with its
# public headers: libordval.a and libordval.so.N with <ordval/ordval.h> (C++),
# <ordval/ordval_c.h> (C) and <ordval/version.h>, and the same for seqval. Other projects find
# them with find_package(ordseqval) (imported targets ordseqval::ordval and ordseqval::seqval,
# static, and ordseqval::ordval_shared and ordseqval::seqval_shared) or with pkg-config
# (ordval.pc and seqval.pc for the shared libraries, ordval-static.pc and seqval-static.pc for
# the static ones). `cpack` makes two Debian packages of the same tree: the programs with the
# shared libraries, and a -dev package with what building against them takes.
#
# Included before the program directories: ordseqval_program() (cmake/program.cmake) calls
# ordseqval_install_program() and ordseqval_install_library() for each.

# Debian and its derivatives keep libraries in the multiarch directory, under /usr as under
# /usr/local; elsewhere GNUInstallDirs chooses.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}"
      CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORDSEQVAL_MAINTAINER "ordseqval maintainers <ordseqval@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")

set(ordseqval_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME})
set(ordseqval_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The packages: the programs with the shared libraries, and the -dev package.
set(ordseqval_runtime_package ${PROJECT_NAME})
set(ordseqval_dev_package ${PROJECT_NAME}-dev)

# The program `name` in bin/ and its manual page, made from the template docs/<name>.1.in with
# the project's name and version, compressed as Debian wants it.
function(ordseqval_install_program name)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${name}.1.in ${page} @ONLY)
  set(packed ${page}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND gzip -9 -n -c ${page} > ${packed}
    DEPENDS ${page}
    COMMENT "Compressing the manual page of ${name}")
  add_custom_target(${name}_man ALL DEPENDS ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endfunction()

# The pkg-config file `file` for a library at `libs`, found from where the file lies, so that a
# tree unpacked or installed under DESTDIR works where it lies.
function(ordseqval_pkgconfig file name description libs)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(prefix "${CMAKE_INSTALL_PREFIX}")
    set(libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(includedir "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
  else()
    file(RELATIVE_PATH up "/${ordseqval_pkgconfig_dir}" "/")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(prefix "\${pcfiledir}/${up}")
    set(libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  set(pc ${PROJECT_BINARY_DIR}/pkgconfig/${file}.pc)
  file(CONFIGURE OUTPUT ${pc} @ONLY CONTENT [[
prefix=@prefix@
libdir=@libdir@
includedir=@includedir@

Name: @file@
Description: @description@
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: @libs@
]])
  install(FILES ${pc} DESTINATION ${ordseqval_pkgconfig_dir} COMPONENT dev)
endfunction()

# The library `name` built from the static library `target`, in two forms:
#   lib<name>.a, exported as ordseqval::<name>, with <name>-static.pc;
#   lib<name>.so.<major>, exported as ordseqval::<name>_shared, with <name>.pc: the whole of the
#   static library, of which it exports only what the public headers declare. The symbols of
#   the public headers carry default visibility and everything else is compiled hidden; the
#   version script `EXPORTS` keeps what the C++ library's templates would add out of the
#   dynamic symbol table.
# Both have the public headers `HEADERS` (paths), installed as include/<name>/.
function(ordseqval_install_library target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "EXPORTS" "HEADERS")
  set(shared ${name}_shared)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    EXPORT_NAME ${name}
    # Callers link position-independent executables (the default on Debian), whatever compiler
    # built the library; the shared library is made of the same objects.
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  target_compile_features(${target} INTERFACE cxx_std_17)
  # A program written in C that links the static library links the C++ run-time library too.
  target_link_libraries(${target} INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:stdc++;m>")

  # A shared library needs a source of its own; all its code comes from the static one.
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${shared}.c)
  file(CONFIGURE OUTPUT ${unit} CONTENT
       "/* lib${name}.so is the whole of lib${name}.a. */\ntypedef int ${shared}_unit;\n")
  add_library(${shared} SHARED ${unit})
  target_link_libraries(${shared} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  set_target_properties(${shared} PROPERTIES
    OUTPUT_NAME ${name}
    EXPORT_NAME ${shared}
    LINKER_LANGUAGE CXX
    # Both shared libraries side by side in the build tree, as once installed.
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    C_VISIBILITY_PRESET hidden
    LINK_DEPENDS ${arg_EXPORTS})
  # Its callers include the same headers as the static library's.
  get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  target_include_directories(${shared} INTERFACE ${include_dirs})
  target_compile_features(${shared} INTERFACE cxx_std_17)
  target_link_options(${shared} PRIVATE
    LINKER:--version-script=${arg_EXPORTS} LINKER:-z,relro LINKER:-z,now)
  if(NOT ORDSEQVAL_SANITIZE)
    # Every symbol resolved at link time; instrumented code leaves the sanitizer runtime's to
    # the program that loads it.
    target_link_options(${shared} PRIVATE LINKER:--no-undefined)
  endif()

  set(static_libs "\${libdir}/lib${name}.a -lstdc++ -lm")
  set(shared_libs "-L\${libdir} -l${name}")
  if(ORDSEQVAL_SANITIZE)
    # Instrumented objects need the sanitizer runtimes in every program that links them.
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
    target_link_options(${shared} INTERFACE -fsanitize=address,undefined)
    string(APPEND static_libs " -fsanitize=address,undefined")
    string(APPEND shared_libs " -fsanitize=address,undefined")
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Clang links the C++ part of the sanitizer runtime only into C++ links; a program in C
      # needs it too for the C++ objects it links, and that part needs the C++ library.
      set(cxx_runtime -fsanitize-link-c++-runtime)
      target_link_options(${target} INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:${cxx_runtime}>")
      target_link_options(${shared} INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:${cxx_runtime}>")
      target_link_libraries(${shared} INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:stdc++>")
      string(APPEND static_libs " ${cxx_runtime}")
      string(APPEND shared_libs " ${cxx_runtime} -lstdc++")
    endif()
  endif()

  install(TARGETS ${target} EXPORT ${PROJECT_NAME}-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(TARGETS ${shared} EXPORT ${PROJECT_NAME}-targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
  install(FILES ${arg_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name} COMPONENT dev)

  ordseqval_pkgconfig(${name} ${name} "The ${name} check as a shared library, for C and C++"
                       "${shared_libs}")
  ordseqval_pkgconfig(${name}-static ${name}
                       "The ${name} check as a static library, for C and C++" "${static_libs}")
endfunction()

# find_package(ordseqval [COMPONENTS ordval seqval]).
install(EXPORT ${PROJECT_NAME}-targets
  NAMESPACE ${PROJECT_NAME}::
  FILE ${PROJECT_NAME}-targets.cmake
  DESTINATION ${ordseqval_cmake_dir}
  COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/config.cmake.in
  ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-config.cmake
  INSTALL_DESTINATION ${ordseqval_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${PROJECT_NAME}-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-config.cmake
  ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-config-version.cmake
  DESTINATION ${ordseqval_cmake_dir}
  COMPONENT dev)

# Each package's documentation directory holds the licence in Debian's machine-readable
# copyright format, made from LICENSE, and the Debian changelog, compressed.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" licence_text "${licence}")
string(REGEX REPLACE "\n+$" "" licence_text "${licence_text}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REGEX REPLACE "\n" "\n " licence_text " ${licence_text}")
set(copyright_file ${PROJECT_BINARY_DIR}/doc/copyright)
file(CONFIGURE OUTPUT ${copyright_file} @ONLY CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@
Upstream-Contact: @ORDSEQVAL_MAINTAINER@

Files: *
Copyright: @copyright_holder@
License: Expat

License: Expat
@licence_text@
]])
set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set(changelog_packed ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog_packed}
  COMMAND gzip -9 -n -c ${changelog} > ${changelog_packed}
  DEPENDS ${changelog}
  COMMENT "Compressing the changelog")
add_custom_target(ordseqval_changelog ALL DEPENDS ${changelog_packed})
install(FILES ${copyright_file} ${changelog_packed}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ordseqval_runtime_package} COMPONENT runtime)
install(FILES ${copyright_file} ${changelog_packed}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ordseqval_dev_package} COMPONENT dev)

# The Debian packages, stripped, with their run-time dependencies computed by dpkg-shlibdeps and
# a shlibs file for the packages built against the shared libraries.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_CONTACT "${ORDSEQVAL_MAINTAINER}")
# Each package's description below starts with its own summary line; an empty common summary
# keeps CPack from putting the project's in front of them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORDSEQVAL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ordseqval_runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The loader's cache is refreshed by a trigger rather than by maintainer scripts.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${ordseqval_dev_package})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${ordseqval_runtime_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${PROJECT_DESCRIPTION}
ordval checks precedence declarations over operator names and prints the
lines that failed with the final operator table; seqval checks one
conditional clause and prints it in canonical form. Both read standard
input and write one machine-readable answer to standard output.

The package also holds both checks as shared libraries, libordval and
libseqval, with a C interface that other languages can call.")
set(CPACK_DEBIAN_DEV_DESCRIPTION "${PROJECT_DESCRIPTION} (development files)
The headers of the libraries of ordval and seqval, for C and C++, their
static libraries, and their CMake package and pkg-config files.")

# The packages are made once every component is known: ordseqval_package() ends the top-level
# CMakeLists.txt. The Python package, when it is built (python/), is a third one: its native
# module holds the checks itself, so it depends on no other package of this project, but on the
# interpreter's minor version that the module was built for.
macro(ordseqval_package)
  if(ORDSEQVAL_PYTHON_BUILT)
    set(ordseqval_python_package python3-${PROJECT_NAME})
    list(APPEND CPACK_COMPONENTS_ALL python)
    install(FILES ${copyright_file} ${changelog_packed}
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ordseqval_python_package}
      COMPONENT python EXCLUDE_FROM_ALL)
    string(REGEX MATCH "^([0-9]+)[.]([0-9]+)$" _ "${ORDSEQVAL_PYTHON_VERSION}")
    math(EXPR python_next "${CMAKE_MATCH_2} + 1")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${ordseqval_python_package})
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (>= ${ORDSEQVAL_PYTHON_VERSION}~), python3 (<< ${CMAKE_MATCH_1}.${python_next})")
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION "${PROJECT_DESCRIPTION} (Python 3)
The checks of ordval and seqval in process, for Python 3: import ordseqval,
then check_signature(text) and check_clause(text) return typed, immutable
results with the exact report that each program would print.")
  endif()
  include(CPack)
endmacro()
