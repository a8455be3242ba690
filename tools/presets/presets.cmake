# Factory presets: presets/factory.txt (readable settings) becomes one VST3 preset file per preset
# in the build folder's presets/, at build time, through the plug-in's own code (in-process). The
# host tool lists them and loads them through JUCE's VST3 hosting. Where the build makes the LV2
# bundle, the same presets go into it as LV2 presets (Undulor.lv2/presets/*.ttl, listed in its
# manifest.ttl), so that they travel with the bundle wherever it is installed.

undulor_add_own_sources(undulor_hosting host/Presets.cpp host/PresetCommand.cpp host/VstPresetFile.cpp)
target_compile_definitions(undulor_hosting PUBLIC UNDULOR_VENDOR="${UNDULOR_VENDOR}")

add_executable(undulor-make-presets)
undulor_add_own_sources(undulor-make-presets
    host/CommandLine.cpp
    host/ParameterSettings.cpp
    host/VstPresetFile.cpp
    presets/FactoryPresets.cpp
    presets/Lv2Presets.cpp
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
set(presets_outputs "${presets_stamp}")

# JUCE's LV2 helper writes the bundle's manifest.ttl anew after every link of the LV2 library, so the
# presets are listed again whenever the library changes.
if(TARGET Undulor_LV2)
    set(lv2_presets_stamp "${CMAKE_CURRENT_BINARY_DIR}/lv2-factory-presets.stamp")
    set(lv2_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Undulor_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
    add_custom_command(
        OUTPUT "${lv2_presets_stamp}"
        COMMAND undulor-make-presets --lv2 "${UNDULOR_PRESET_SOURCE}" "${lv2_bundle}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${lv2_presets_stamp}"
        DEPENDS undulor-make-presets "${UNDULOR_PRESET_SOURCE}" Undulor_LV2 "$<TARGET_FILE:Undulor_LV2>"
        COMMENT "Writing the factory presets into the LV2 bundle"
        VERBATIM)
    list(APPEND presets_outputs "${lv2_presets_stamp}")
endif()

add_custom_target(undulor_presets ALL DEPENDS ${presets_outputs})
