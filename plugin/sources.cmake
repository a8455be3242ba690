# The plug-in's own sources (processor, engine, editor).
set(UNDULOR_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Parameters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/State.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Bypass.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineKernelsBase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineKernelsAvx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Lfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModulationTargets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScopeCapture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaveformIcons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScopeView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScopeDurationEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Credits.cpp)
