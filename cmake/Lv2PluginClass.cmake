# The LV2 class that hosts file the plug-in under. JUCE 8's LV2 manifest helper writes every
# effect as plain lv2:Plugin (only synths get a class of their own) and has no setting for it,
# so a step after JUCE's adds the class to the plug-in's entry in dsp.ttl.

set(VUSKCOMP_LV2_CLASS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/Lv2PluginClass.cmake")

# Adds lv2:<class> to the LV2 plug-in target's dsp.ttl after every build of the target.
function(vuskcomp_set_lv2_plugin_class target class)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
            "-DDSP_TTL=$<TARGET_FILE_DIR:${target}>/dsp.ttl"
            "-DLV2_CLASS=${class}"
            -P "${VUSKCOMP_LV2_CLASS_SCRIPT}"
        VERBATIM)
endfunction()

# Script mode: rewrite the one type line of the plug-in's entry. Fails when JUCE's output no
# longer has exactly one such line, so a JUCE update cannot drop the class unnoticed.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED DSP_TTL)
    if(NOT LV2_CLASS MATCHES "^[A-Za-z]+$")
        message(FATAL_ERROR "Bad LV2 class name '${LV2_CLASS}'")
    endif()
    file(READ "${DSP_TTL}" ttl)
    set(plain_line "\ta lv2:Plugin ;\n")
    set(class_line "\ta lv2:Plugin , lv2:${LV2_CLASS} ;\n")

    string(FIND "${ttl}" "${class_line}" already)
    if(already GREATER_EQUAL 0)
        return()
    endif()

    string(FIND "${ttl}" "${plain_line}" first)
    string(FIND "${ttl}" "${plain_line}" last REVERSE)
    if(first LESS 0 OR NOT first EQUAL last)
        message(FATAL_ERROR "${DSP_TTL}: expected exactly one 'a lv2:Plugin ;' line")
    endif()
    string(REPLACE "${plain_line}" "${class_line}" ttl "${ttl}")
    file(WRITE "${DSP_TTL}" "${ttl}")
endif()
