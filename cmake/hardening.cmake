# Hardening of the shipped programs in Release builds: position-independent executables (so
# that address-space layout randomisation covers the program text), full RELRO (relocations
# resolved at start-up and their tables made read-only), a stack protector on every function
# with a local array or an address-taken local, and glibc's fortified checks (_FORTIFY_SOURCE,
# which only has an effect with optimisation). Included after the program directories: it
# applies to each program and to every static library of this project that it links.
#
# Sanitizer and fuzzing builds are left alone: _FORTIFY_SOURCE fights the sanitizers'
# interceptors, and those builds are not shipped.
option(ORDSEQVAL_HARDEN "Harden the programs in Release builds" ON)

set(ordseqval_hardened_programs "")  # the programs hardened here
set(ordseqval_hardened_targets "")   # those programs and the libraries they link

if(ORDSEQVAL_HARDEN AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND NOT ORDSEQVAL_SANITIZE AND NOT ORDSEQVAL_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)

  # The target and the libraries of this project that it links, directly or not.
  function(ordseqval_own_link_closure target out)
    set(seen "")
    set(todo ${target})
    while(todo)
      list(POP_FRONT todo t)
      if(NOT TARGET ${t} OR t IN_LIST seen)
        continue()
      endif()
      get_target_property(imported ${t} IMPORTED)
      if(imported)
        continue()
      endif()
      list(APPEND seen ${t})
      get_target_property(deps ${t} LINK_LIBRARIES)
      if(deps)
        list(APPEND todo ${deps})
      endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
  endfunction()

  foreach(program ordval seqval)
    if(NOT TARGET ${program})
      continue()
    endif()
    ordseqval_own_link_closure(${program} parts)
    foreach(part ${parts})
      if(NOT part STREQUAL program)
        set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      endif()
      target_compile_options(${part} PRIVATE
        -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    endforeach()
    # A static position-independent executable: no dynamic loader and no shared C++ runtime to
    # map and relocate at every start, which a caller running the validator once per input feels.
    # CMake's own PIE flags would end the link with -pie, which undoes -static-pie, so the
    # program sets its flags itself.
    target_compile_options(${program} PRIVATE -fPIE)
    target_link_options(${program} PRIVATE -static-pie LINKER:-z,relro,-z,now)
    list(APPEND ordseqval_hardened_programs ${program})
    list(APPEND ordseqval_hardened_targets ${parts})
  endforeach()
endif()
