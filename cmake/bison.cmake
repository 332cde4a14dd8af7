find_package(BISON 3.8 REQUIRED)

# Generates a C++ parser from `grammar` into the build tree; conflicts and bison warnings
# fail the build when CMAKE_COMPILE_WARNING_AS_ERROR is on. Sets ${name}_OUTPUTS like
# bison_target does.
function(ordseqval_bison name grammar output)
  set(flags "-Wall")
  if(CMAKE_COMPILE_WARNING_AS_ERROR)
    string(APPEND flags " -Werror")
  endif()
  bison_target(${name} ${grammar} ${output} COMPILE_FLAGS "${flags}")
  set(${name}_OUTPUTS ${BISON_${name}_OUTPUTS} PARENT_SCOPE)
endfunction()
