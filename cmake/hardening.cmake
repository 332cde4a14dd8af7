# Hardening of the shipped programs in Release builds: position-independent executables (so
# that address-space layout randomisation covers the program text), full RELRO (relocations
# resolved at start-up and their tables made read-only), a stack protector on every function
# with a local array or an address-taken local, and glibc's fortified checks (_FORTIFY_SOURCE,
# which only has an effect with optimisation). Two INTERFACE targets carry it:
# ordseqval_hardening, the compile options of every unit that goes into a program, and
# ordseqval_hardened_program, those and the program's own flags. Both are empty when hardening
# is off.
#
# Sanitizer and fuzzing builds are left alone: _FORTIFY_SOURCE fights the sanitizers'
# interceptors, and those builds are not shipped.
option(ORDSEQVAL_HARDEN "Harden the programs in Release builds" ON)

add_library(ordseqval_hardening INTERFACE)
add_library(ordseqval_hardened_program INTERFACE)
target_link_libraries(ordseqval_hardened_program INTERFACE ordseqval_hardening)

set(ordseqval_hardened OFF)
if(ORDSEQVAL_HARDEN AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND NOT ORDSEQVAL_SANITIZE AND NOT ORDSEQVAL_FUZZ)
  set(ordseqval_hardened ON)
  target_compile_options(ordseqval_hardening INTERFACE
    -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  # A static position-independent executable: no dynamic loader and no shared C++ runtime to
  # map and relocate at every start, which a caller running the validator once per input feels.
  # CMake's own PIE flags would end the link with -pie, which undoes -static-pie, so the
  # program takes its flags from here.
  target_compile_options(ordseqval_hardened_program INTERFACE -fPIE)
  target_link_options(ordseqval_hardened_program INTERFACE -static-pie LINKER:-z,relro,-z,now)
endif()

# Hardens `program` and `library`, the library of this project that it links. The global
# properties ordseqval_hardened_programs and ordseqval_hardened_targets list what was hardened,
# for the test that checks it.
function(ordseqval_harden program library)
  target_link_libraries(${program} PRIVATE ordseqval_hardened_program)
  # Build-tree only: the installed library owes its callers no hardening flags.
  target_link_libraries(${library} PRIVATE $<BUILD_INTERFACE:ordseqval_hardening>)
  if(ordseqval_hardened)
    set_property(GLOBAL APPEND PROPERTY ordseqval_hardened_programs ${program})
    set_property(GLOBAL APPEND PROPERTY ordseqval_hardened_targets ${program} ${library})
  endif()
endfunction()
