# The Debian package vusk-zara-devaz: install rules that put everything where Linux hosts and
# desktops look for it, and CPack's DEB generator around them. The package is made from the
# files the build already has:
#
#   cmake --build build --target vuskcomp_package_contents
#   cpack --config build/CPackConfig.cmake -B build       (./build.sh --deb does both)
#
# Every rule belongs to the component "vuskcomp_deb", and CPack installs that component only,
# so install rules elsewhere in the tree (JUCE's, for instance) cannot slip into the package.

if(APPLE OR WIN32 OR NOT TARGET vuskcomp-render)
    if(NOT APPLE AND NOT WIN32)
        message(STATUS "Debian package left out: it needs the command-line tools (VUSKCOMP_BUILD_TOOLS)")
    endif()
    return()
endif()

find_program(VUSKCOMP_PYTHON3 python3 REQUIRED)

set(VUSKCOMP_DEB_NAME vusk-zara-devaz)
set(VUSKCOMP_DEB_FILE "${CMAKE_BINARY_DIR}/${VUSKCOMP_DEB_NAME}_${PROJECT_VERSION}_amd64.deb")
# Freedesktop's common application icon sizes, all drawn from the logo's own source.
set(VUSKCOMP_ICON_SIZES 16 22 24 32 48 64 128 256 512)

set(packaging_source "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_build "${CMAKE_BINARY_DIR}/packaging")
set(component COMPONENT vuskcomp_deb)

# ---------------------------------------------------------------------------------------------
# Files made at build time: icons, compressed manual pages and changelog, the user's README.

set(package_contents)

foreach(size ${VUSKCOMP_ICON_SIZES})
    set(icon "${packaging_build}/icons/${size}x${size}/apps/${VUSKCOMP_DEB_NAME}.png")
    add_custom_command(OUTPUT "${icon}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${packaging_build}/icons/${size}x${size}/apps"
        COMMAND "${VUSKCOMP_PYTHON3}" "${PROJECT_SOURCE_DIR}/resources/make_logo.py" --size ${size} "${icon}"
        DEPENDS "${PROJECT_SOURCE_DIR}/resources/make_logo.py"
        COMMENT "Drawing the ${size} px icon"
        VERBATIM)
    list(APPEND package_contents "${icon}")
    install(FILES "${icon}" DESTINATION "share/icons/hicolor/${size}x${size}/apps" ${component})
endforeach()

# gzip -n leaves the name and time out of the header, so the package is reproducible.
function(vuskcomp_gzip source target)
    add_custom_command(OUTPUT "${target}"
        COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh "${source}" "${target}"
        DEPENDS "${source}"
        VERBATIM)
endfunction()

# The render tool's page lists the factory presets from their table.
configure_file("${packaging_source}/man/vuskcomp-render.1" "${packaging_build}/man/vuskcomp-render.1" @ONLY)
configure_file("${packaging_source}/man/vusk-zara-devaz.1" "${packaging_build}/man/vusk-zara-devaz.1" COPYONLY)

foreach(page vuskcomp-render vusk-zara-devaz)
    vuskcomp_gzip("${packaging_build}/man/${page}.1" "${packaging_build}/${page}.1.gz")
    list(APPEND package_contents "${packaging_build}/${page}.1.gz")
    install(FILES "${packaging_build}/${page}.1.gz" DESTINATION share/man/man1 ${component})
endforeach()

# Version 1.0.0 has no Debian revision, which makes this a native package: its changelog is
# changelog.gz, not changelog.Debian.gz.
vuskcomp_gzip("${packaging_source}/changelog" "${packaging_build}/changelog.gz")
list(APPEND package_contents "${packaging_build}/changelog.gz")

set(user_readme "${packaging_build}/README.md")
add_custom_command(OUTPUT "${user_readme}"
    COMMAND "${VUSKCOMP_PYTHON3}" "${packaging_source}/user-readme.py" "${PROJECT_SOURCE_DIR}/README.md"
        "${user_readme}" "Installing the Debian package" "Rendering files from a shell"
    DEPENDS "${PROJECT_SOURCE_DIR}/README.md" "${packaging_source}/user-readme.py"
    VERBATIM)
list(APPEND package_contents "${user_readme}")

# Part of the default build, so that the release build is always ready to be packaged.
add_custom_target(vuskcomp_package_contents ALL DEPENDS ${package_contents})
add_dependencies(vuskcomp_package_contents VuskComp_VST3 VuskComp_LV2 VuskComp_Standalone vuskcomp-render
    vuskcomp_factory_presets)

# Every symbol resolved at load time and the relocations read-only afterwards, as Debian's
# hardening flags ask of packaged binaries (a link-time choice: nothing is compiled again).
foreach(target VuskComp_VST3 VuskComp_LV2 VuskComp_Standalone vuskcomp-render)
    target_link_options(${target} PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
endforeach()

# ---------------------------------------------------------------------------------------------
# Install rules. The bundles keep the names the hosts show; plug-in binaries are not programs.

set(library_permissions FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)

# The bundle paths are generator expressions themselves (they contain the configuration).
get_target_property(vst3_bundle VuskComp_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(lv2_bundle VuskComp_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
install(DIRECTORY "${vst3_bundle}" DESTINATION lib/vst3 ${library_permissions} ${component})
install(DIRECTORY "${lv2_bundle}" DESTINATION lib/lv2 ${library_permissions} ${component})
# The factory presets where VST3 hosts on Linux look for a plug-in's presets.
get_target_property(vuskcomp_company VuskComp JUCE_COMPANY_NAME)
get_target_property(vuskcomp_plugin_name VuskComp JUCE_PLUGIN_NAME)
install(DIRECTORY "${VUSKCOMP_VST3_PRESET_DIR}/" DESTINATION "share/vst3/presets/${vuskcomp_company}/${vuskcomp_plugin_name}"
    ${library_permissions} ${component})
install(PROGRAMS "$<TARGET_FILE:VuskComp_Standalone>" DESTINATION bin RENAME ${VUSKCOMP_DEB_NAME} ${component})
install(PROGRAMS "$<TARGET_FILE:vuskcomp-render>" DESTINATION bin ${component})
install(FILES "${packaging_source}/${VUSKCOMP_DEB_NAME}.desktop" DESTINATION share/applications ${component})
install(FILES "${packaging_source}/copyright" "${packaging_build}/changelog.gz" "${user_readme}"
    DESTINATION "share/doc/${VUSKCOMP_DEB_NAME}" ${component})

# Strip the installed binaries as Debian's own packaging does (CPACK_STRIP_FILES asks for it);
# the build tree keeps its symbols for the tests and for debugging.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(GLOB_RECURSE binaries \"\${root}/lib/vst3/*.so\" \"\${root}/lib/lv2/*.so\")
        list(APPEND binaries \"\${root}/bin/${VUSKCOMP_DEB_NAME}\" \"\${root}/bin/vuskcomp-render\")
        foreach(binary IN LISTS binaries)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                --strip-unneeded \"\${binary}\" RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR \"could not strip \${binary}\")
            endif()
        endforeach()
    endif()" ${component})

# ---------------------------------------------------------------------------------------------
# CPack: one Debian package, its dependencies computed from the binaries by dpkg-shlibdeps.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VUSKCOMP_DEB_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VUSK")
set(CPACK_PACKAGE_CONTACT "VUSK <support@vusk-audio.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FET-style compressor plug-in (VST3, LV2 and standalone)")
set(CPACK_PACKAGE_DESCRIPTION_FILE "${packaging_source}/description.txt")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};vuskcomp_deb;/")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vusk-audio.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The package is made from what the build made; installing must not start another build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

include(CPack)
