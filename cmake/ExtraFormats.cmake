# The LV2 bundle and the standalone application, from the same shared code as the VST3 (the target
# Undulor). Included by the top-level CMakeLists.txt after juce_add_plugin when UNDULOR_EXTRA_FORMATS is
# on.
#
#   Undulor_LV2         Undulor.lv2: JUCE's LV2 client; JUCE's LV2 helper writes the bundle's Turtle
#                       files after the link, from the built library (parameters, ports, latency port,
#                       X11 UI)
#   Undulor_Standalone  undulor: JUCE's standalone holder (audio device and input selection, settings
#                       remembered in ~/.config/Undulor.settings) run by our own application class,
#                       which says so when there is no audio device and quits cleanly on SIGTERM

# The standalone holder needs the audio devices and juce_audio_utils; these modules join the shared
# code. ALSA and JACK (loaded at run time, so the program also runs where JACK is absent; PipeWire
# desktops provide it). Debian's JUCE leaves out the bundled FLAC and Ogg Vorbis code, which the
# plug-in never uses: juce_audio_utils brings juce_audio_formats, so they are switched off.
target_link_libraries(Undulor PRIVATE juce::juce_audio_devices juce::juce_audio_utils)
# The LV2 URI for the whole shared code too (JUCE's LV2 wrapper alone reads it from its generated
# header; without it Debian's JUCE puts the plug-in's name in its place elsewhere).
target_compile_definitions(Undulor PUBLIC
    JucePlugin_LV2URI="${UNDULOR_PRODUCT_URL}"
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)
if(NOT UNDULOR_WINDOWS)
    target_compile_definitions(Undulor PUBLIC JUCE_ALSA=1 JUCE_JACK=1)
endif()

# The program is `undulor` on Linux, `Undulor.exe` (the product's name) on Windows.
if(NOT UNDULOR_WINDOWS)
    set_target_properties(Undulor_Standalone PROPERTIES OUTPUT_NAME undulor)
endif()
undulor_add_own_sources(Undulor_Standalone "${PROJECT_SOURCE_DIR}/standalone/StandaloneApp.cpp")
target_compile_definitions(Undulor_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
# On Linux the program has its own main: --help and --version, and a missing display said in one line.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_compile_definitions(Undulor_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
    target_link_libraries(Undulor_Standalone PRIVATE ${CMAKE_DL_LIBS})
endif()

# JUCE's LV2 helper (run after the link) writes the stepped parameters' scale points on a 0 to 1 scale
# while their range is in the parameter's own units; the script puts them on the parameter's scale,
# so that a host choosing "Phase" sends the value the plug-in reads as Phase.
if(TARGET Undulor_LV2)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_custom_command(TARGET Undulor_LV2 POST_BUILD
        COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/lv2_scale_points.py"
                "$<TARGET_FILE_DIR:Undulor_LV2>/dsp.ttl"
        VERBATIM)
endif()
