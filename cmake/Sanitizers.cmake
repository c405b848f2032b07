# VUSKCOMP_SANITIZE=address,undefined or VUSKCOMP_SANITIZE=thread instruments everything built.
set(VUSKCOMP_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")

if(VUSKCOMP_SANITIZE)
    set(san_flags "-fsanitize=${VUSKCOMP_SANITIZE}" -fno-omit-frame-pointer -g)
    add_compile_options(${san_flags})
    add_link_options("-fsanitize=${VUSKCOMP_SANITIZE}")
    message(STATUS "Sanitizers: ${VUSKCOMP_SANITIZE}")
endif()
