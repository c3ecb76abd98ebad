# Warnings every target of the project compiles with. Targets of core/ and
# app/ pass WERROR: with TOLLGARD_WERROR on (the asan and optimised presets,
# which CI builds) any warning there fails the build.
function(tollgard_warnings target)
    cmake_parse_arguments(ARG "WERROR" "" "" ${ARGN})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    if(ARG_WERROR AND TOLLGARD_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
