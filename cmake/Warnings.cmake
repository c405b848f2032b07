# Warnings for our own code only: JUCE's module sources, compiled into the same library,
# keep JUCE's own flags.
set(VUSKCOMP_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-unused-parameter)

add_library(vuskcomp_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(vuskcomp_warnings INTERFACE
        $<$<COMPILE_LANGUAGE:CXX>:${VUSKCOMP_WARNING_FLAGS}>)
endif()

function(vuskcomp_add_warnings_to_sources)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${VUSKCOMP_WARNING_FLAGS}")
    endif()
endfunction()
