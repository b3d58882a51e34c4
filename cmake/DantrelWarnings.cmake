# Project code builds with every common warning turned into an error.
# Third-party code (whisper.cpp) is built on its own terms and never sees these.
function(dantrel_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
