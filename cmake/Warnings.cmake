# Our own code compiles with JUCE's recommended warnings, as errors. JUCE's module sources,
# compiled into the same targets, keep JUCE's own flags; outside libraries' headers come in
# as system headers and are not ours to warn about.
#
# JUCE's list holds generator expressions that span several entries (flags for C++ only),
# so it is passed on whole, never taken apart.
get_target_property(VUSKCOMP_WARNING_FLAGS juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
if(NOT VUSKCOMP_WARNING_FLAGS)
    message(FATAL_ERROR "JUCE's juce_recommended_warning_flags has no flags for ${CMAKE_CXX_COMPILER_ID}")
endif()
if(MSVC)
    list(APPEND VUSKCOMP_WARNING_FLAGS /WX)
else()
    list(APPEND VUSKCOMP_WARNING_FLAGS -Werror)
endif()

# For targets whose every source is ours.
add_library(vuskcomp_warnings INTERFACE)
target_compile_options(vuskcomp_warnings INTERFACE ${VUSKCOMP_WARNING_FLAGS})

# For targets that also compile JUCE's module sources: our files only.
function(vuskcomp_add_warnings_to_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${VUSKCOMP_WARNING_FLAGS})
endfunction()
