# Locates JUCE 8 and adds it to the build.
#
# By default JUCE comes from Debian's `juce` source package (fetched once by
# scripts/fetch-juce.sh into the git-ignored .deps folder). A developer with a JUCE 8
# checkout of their own (on macOS, for instance) points VUSKCOMP_JUCE_DIR at it.

set(VUSKCOMP_JUCE_DIR "" CACHE PATH "A JUCE 8 checkout to use instead of Debian's source package")

if(VUSKCOMP_JUCE_DIR)
    set(juce_dir "${VUSKCOMP_JUCE_DIR}")
else()
    execute_process(
        COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-juce.sh" "${PROJECT_SOURCE_DIR}/.deps"
        OUTPUT_VARIABLE juce_dir
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch JUCE 8 (scripts/fetch-juce.sh failed)")
    endif()
    set(VUSKCOMP_USES_DEBIAN_JUCE ON)
    # A patch added or changed is applied at the next build, through a new configure.
    file(GLOB juce_patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/juce-patches/*.patch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${juce_patches})
endif()

if(NOT EXISTS "${juce_dir}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR "No JUCE checkout at '${juce_dir}'")
endif()

file(STRINGS "${juce_dir}/modules/juce_core/juce_core.h" juce_version_line REGEX "^[ ]*version:")
if(NOT juce_version_line MATCHES "version:[ ]+8\\.")
    message(FATAL_ERROR "JUCE 8 is required, '${juce_dir}' has: ${juce_version_line}")
endif()

message(STATUS "JUCE: ${juce_dir} (${juce_version_line})")
add_subdirectory("${juce_dir}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
