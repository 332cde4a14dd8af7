# Warnings apply to our own targets only, never to generated or third-party code outside them.
function(validators_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VALIDATORS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
