# The plug-in's own sources, by layer: parameters, the engine, the scope capture, the state, the
# processor that joins them to the host, and the editor.
set(UNDULOR_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/params/Parameters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/params/LimitedParameter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/params/DepthText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/params/TypedText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/Engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/Lfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/ModulationTargets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/Bypass.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/EngineKernelsBase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/EngineKernelsAvx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scope/ScopeCapture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scope/ScopeWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/SafeXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/State.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginProcessorState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui/PluginEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui/WaveformIcons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui/ScopeView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui/TraceKernelsBase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui/TraceKernelsAvx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui/ScopeDurationEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui/Credits.cpp)
