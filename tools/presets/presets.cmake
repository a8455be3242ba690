# Factory presets: presets/factory.txt (readable settings) becomes one VST3 preset file per preset
# in the build folder's presets/, at build time, through the plug-in's own code (in-process). The
# host tool lists them and loads them through JUCE's VST3 hosting.

undulor_add_own_sources(undulor_hosting host/Presets.cpp host/PresetCommand.cpp host/VstPresetFile.cpp)
target_compile_definitions(undulor_hosting PUBLIC UNDULOR_VENDOR="${UNDULOR_VENDOR}")

add_executable(undulor-make-presets)
undulor_add_own_sources(undulor-make-presets
    host/CommandLine.cpp
    host/ParameterSettings.cpp
    host/VstPresetFile.cpp
    presets/FactoryPresets.cpp
    presets/MakePresets.cpp)
target_include_directories(undulor-make-presets PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(undulor-make-presets PRIVATE undulor_core)

set(UNDULOR_PRESET_SOURCE "${PROJECT_SOURCE_DIR}/presets/factory.txt")
set(UNDULOR_PRESETS_DIR "${CMAKE_BINARY_DIR}/presets")
set(presets_stamp "${CMAKE_CURRENT_BINARY_DIR}/factory-presets.stamp")

add_custom_command(
    OUTPUT "${presets_stamp}"
    COMMAND undulor-make-presets "${UNDULOR_RUN_PATH_PREFIX}${UNDULOR_PRESET_SOURCE}"
            "${UNDULOR_RUN_PATH_PREFIX}${UNDULOR_PRESETS_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${presets_stamp}"
    DEPENDS undulor-make-presets "${UNDULOR_PRESET_SOURCE}"
    COMMENT "Writing the factory presets"
    VERBATIM)
add_custom_target(undulor_presets ALL DEPENDS "${presets_stamp}")
