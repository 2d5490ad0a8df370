# Our own targets build warning-free; third-party code is never compiled here.
function(z8_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
