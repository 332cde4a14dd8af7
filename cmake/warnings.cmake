# Warnings apply to our own targets only, never to generated or third-party code outside them.
# CMAKE_COMPILE_WARNING_AS_ERROR (set by the presets dev, clang, asan and fuzz) makes them
# errors.
function(ordseqval_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 reports -Wrestrict for `"literal" + std::string` once optimising (its bug 105651),
  # from inside libstdc++: the warning is false there and says nothing about our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
