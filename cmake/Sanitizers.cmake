# VUSKCOMP_SANITIZE=address,undefined or VUSKCOMP_SANITIZE=thread instruments everything built,
# JUCE included. VUSKCOMP_BUILD_FUZZERS=ON (clang only) adds libFuzzer's coverage
# instrumentation and the fuzz targets.
set(VUSKCOMP_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")
option(VUSKCOMP_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)

if(VUSKCOMP_SANITIZE)
    add_compile_options("-fsanitize=${VUSKCOMP_SANITIZE}" -fno-omit-frame-pointer)
    if(VUSKCOMP_SANITIZE MATCHES "thread")
        add_compile_options(-fno-sanitize-recover=all)
    endif()
    # UndefinedBehaviorSanitizer stays recoverable, so that tests/ubsan.supp can silence a
    # report inside JUCE; UBSAN_OPTIONS=halt_on_error=1 still makes every other one fatal.
    add_link_options("-fsanitize=${VUSKCOMP_SANITIZE}")
    message(STATUS "Sanitizers: ${VUSKCOMP_SANITIZE}")
endif()

if(VUSKCOMP_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VUSKCOMP_BUILD_FUZZERS needs clang (CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
endif()
