# The UI kit. It depends on JUCE only.
set(VELMOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/InstanceHue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HoverFade.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Knob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SegmentSelector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InfoButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Links.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Logo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AboutPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SizeBadge.cpp)
