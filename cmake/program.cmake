# What each program of this project has around its core library <name>_core, which the
# program's own CMakeLists.txt declares with its sources: the generated version header, the
# include roots, the C interface, warnings, the program built from main.cc and hardened, and the
# installed program and libraries; and its unit tests.

# The program `name` over its core library, called in the program's directory once the library
# is declared. Installed: the program with its manual page, and its check as the libraries
# ordseqval::<name> (static) and ordseqval::<name>_shared.
function(ordseqval_program name)
  set(core ${name}_core)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/include)
  # The version header is generated so that the version is typed once, in project().
  configure_file(version.h.in ${generated}/${name}/version.h @ONLY)
  # In the build tree every header is <name/header> from the top of the tree; installed, the
  # public headers are under include/, and nothing else is.
  target_include_directories(${core} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${generated}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The C interface is part of both libraries.
  target_sources(${core} PRIVATE ${name}_c.cc)
  ordseqval_warnings(${core})

  add_executable(${name} main.cc)
  target_link_libraries(${name} PRIVATE ${core})
  ordseqval_warnings(${name})
  ordseqval_harden(${name} ${core})

  ordseqval_install_program(${name})
  ordseqval_install_library(${core} ${name}
    EXPORTS ${CMAKE_CURRENT_SOURCE_DIR}/exports.map
    HEADERS ${name}.h ${name}_c.h ${generated}/${name}/version.h)
endfunction()

# The unit tests of the program `name`: <name>_tests, built from the sources given over the
# core library and the LIBRARIES given, with examples/<name> at <NAME>_EXAMPLES_DIR.
function(ordseqval_unit_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES")
  set(tests ${name}_tests)
  add_executable(${tests} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${tests} PRIVATE
    ${name}_core ${arg_LIBRARIES} GTest::gtest GTest::gtest_main)
  string(TOUPPER ${name} upper)
  target_compile_definitions(${tests} PRIVATE
    ${upper}_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples/${name}")
  ordseqval_warnings(${tests})
  gtest_discover_tests(${tests})
endfunction()
