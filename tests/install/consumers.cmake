# Included by the consumer projects after project(): finds the installed libraries as any other
# user of them would, and builds a consumer against the static libraries and against the shared
# ones.
find_package(ordseqval 0.1 REQUIRED COMPONENTS ordval seqval)

# <name>_static and <name>_shared, built from `source` over both libraries.
function(add_consumers name source)
  foreach(kind static shared)
    set(suffix "")
    if(kind STREQUAL "shared")
      set(suffix _shared)
    endif()
    add_executable(${name}_${kind} ${source})
    target_link_libraries(${name}_${kind} PRIVATE ordseqval::ordval${suffix}
                                                  ordseqval::seqval${suffix})
  endforeach()
endfunction()
