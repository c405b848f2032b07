# The factory presets' table (presets/factory-presets.json) becomes a C++ table in the build
# folder, which the shared code compiles in; every other form of the presets is generated from
# that, so they cannot drift apart. A change to the table reconfigures the build.

set(VUSKCOMP_PRESET_TABLE "${PROJECT_SOURCE_DIR}/presets/factory-presets.json")
set(VUSKCOMP_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VUSKCOMP_PRESET_TABLE}")

function(vuskcomp_preset_field out json index key)
    string(JSON value ERROR_VARIABLE error GET "${json}" presets ${index} ${key})
    if(error)
        message(FATAL_ERROR "${VUSKCOMP_PRESET_TABLE}: preset ${index} has no ${key}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A C++ string literal of the text: quotes and backslashes escaped, ASCII only so the table
# reads the same in every host's preset menu.
function(vuskcomp_cxx_literal out text)
    if(NOT text MATCHES "^[ -~]*$")
        message(FATAL_ERROR "${VUSKCOMP_PRESET_TABLE}: '${text}' holds a character outside printable ASCII")
    endif()
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

file(READ "${VUSKCOMP_PRESET_TABLE}" preset_json)
string(JSON preset_count LENGTH "${preset_json}" presets)
math(EXPR last_preset "${preset_count} - 1")
set(ratio_captions 4 8 12 20 ALL)
set(preset_rows "")
set(VUSKCOMP_PRESET_NAMES "")
set(VUSKCOMP_PRESET_MAN "")

foreach(i RANGE ${last_preset})
    foreach(key name purpose input output attack release ratio mix trim active)
        vuskcomp_preset_field(${key} "${preset_json}" ${i} ${key})
    endforeach()

    list(FIND ratio_captions "${ratio}" ratio_index)
    if(ratio_index LESS 0)
        message(FATAL_ERROR "${VUSKCOMP_PRESET_TABLE}: preset '${name}' has ratio '${ratio}', not one of ${ratio_captions}")
    endif()
    foreach(flag trim active)
        if(${flag})
            set(${flag} true)
        else()
            set(${flag} false)
        endif()
    endforeach()

    vuskcomp_cxx_literal(name_literal "${name}")
    vuskcomp_cxx_literal(purpose_literal "${purpose}")
    string(APPEND preset_rows "    { ${name_literal},\n      ${purpose_literal},\n"
        "      float (${input}), float (${output}), float (${attack}), float (${release}), ${ratio_index}, float (${mix}), ${trim}, ${active} },\n")
    list(APPEND VUSKCOMP_PRESET_NAMES "${name}")
    string(APPEND VUSKCOMP_PRESET_MAN ".TP\n.B ${name}\n${purpose}\n")
endforeach()

file(CONFIGURE OUTPUT "${VUSKCOMP_GENERATED_DIR}/FactoryPresetTable.inc"
    CONTENT "// Generated from presets/factory-presets.json by cmake/FactoryPresets.cmake; edit the table.\n@preset_rows@"
    @ONLY)
