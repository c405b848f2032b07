# Sources of the shared-code library, one line per file.
set(VUSKCOMP_SOURCES
    "${PROJECT_SOURCE_DIR}/source/Parameters.cpp"
    "${PROJECT_SOURCE_DIR}/source/PluginProcessor.cpp"
    "${PROJECT_SOURCE_DIR}/source/HalfBandDesign.cpp"
    "${PROJECT_SOURCE_DIR}/source/lv2/HostDescription.cpp"
    "${PROJECT_SOURCE_DIR}/source/lv2/InlineMeter.cpp"
    "${PROJECT_SOURCE_DIR}/source/state/StateCodec.cpp"
    "${PROJECT_SOURCE_DIR}/source/state/StateXml.cpp"
    "${PROJECT_SOURCE_DIR}/source/presets/FactoryPresets.cpp"
    "${PROJECT_SOURCE_DIR}/source/PluginEditor.cpp"
    "${PROJECT_SOURCE_DIR}/source/gui/Faceplate.cpp"
    "${PROJECT_SOURCE_DIR}/source/gui/LookAndFeel.cpp"
    "${PROJECT_SOURCE_DIR}/source/gui/VuMeter.cpp"
    "${PROJECT_SOURCE_DIR}/source/gui/PowerSwitch.cpp"
    "${PROJECT_SOURCE_DIR}/source/gui/StatusLink.cpp"
    "${PROJECT_SOURCE_DIR}/source/update/BrowserLauncher.cpp"
    "${PROJECT_SOURCE_DIR}/source/update/StrictJson.cpp"
    "${PROJECT_SOURCE_DIR}/source/update/UpdateChecker.cpp"
)

# Sources of our Standalone application, compiled into the Standalone target only.
set(VUSKCOMP_STANDALONE_SOURCES
    "${PROJECT_SOURCE_DIR}/source/standalone/StandaloneApp.cpp"
    "${PROJECT_SOURCE_DIR}/source/standalone/FixedSizeWindow.cpp"
    "${PROJECT_SOURCE_DIR}/source/standalone/QuitSignals.cpp"
    "${PROJECT_SOURCE_DIR}/source/standalone/WindowScale.cpp"
    "${PROJECT_SOURCE_DIR}/source/standalone/OptionsMenu.cpp"
)
if(UNIX AND NOT APPLE)
    list(APPEND VUSKCOMP_STANDALONE_SOURCES "${PROJECT_SOURCE_DIR}/source/standalone/X11WindowWatch.cpp")
endif()
