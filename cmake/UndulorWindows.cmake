# Settings of the Windows build (cross-compiled with MinGW-w64: cmake/windows/ holds the toolchain file
# and the JUCE configuration; scripts/build-windows.sh builds and packages).
#
#   - xsimd is header-only: its headers are reached through a folder of their own in the build folder
#     (a link to Debian's), never through /usr/include, whose C library headers are not Windows'.
#   - Programs of the build run under Wine, in a private prefix in the build folder
#     (scripts/wine-run.sh): the factory presets are written at build time by a program of the build,
#     and ctest runs the Windows tests the same way.

set(UNDULOR_WINDOWS ON)

# Paths of the build machine compiled into the Windows tests: Wine shows the build machine's / as
# drive Z:.
set(UNDULOR_RUN_PATH_PREFIX "Z:")

find_path(UNDULOR_XSIMD_HEADERS xsimd/xsimd.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT UNDULOR_XSIMD_HEADERS)
    message(FATAL_ERROR "xsimd's headers are missing (apt-get install libxsimd-dev)")
endif()
set(undulor_xsimd_include "${CMAKE_BINARY_DIR}/xsimd-include")
file(MAKE_DIRECTORY "${undulor_xsimd_include}")
file(CREATE_LINK "${UNDULOR_XSIMD_HEADERS}/xsimd" "${undulor_xsimd_include}/xsimd" SYMBOLIC)
include_directories(SYSTEM "${undulor_xsimd_include}")

set(UNDULOR_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "The Wine prefix the Windows programs of the build run in")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;WINEPREFIX=${UNDULOR_WINEPREFIX};${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")

# The icon of the standalone application and of the VST3 bundle, made when CMake runs from the
# logo's emblem (tools/make_icon.py, then juceaide's Windows icon maker). The bundle's folder shows it
# in the Explorer as Steinberg's bundle layout provides: PlugIn.ico beside Contents, named by
# desktop.ini. (JUCE's own way, an ICON_BIG, marks those files with the Windows attrib command after
# the link, which a Linux build machine does not have.)
function(undulor_add_windows_icons shared_code_target)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    get_target_property(juceaide juce::juceaide IMPORTED_LOCATION)
    set(folder "${CMAKE_BINARY_DIR}/packaging")
    set(svg "${folder}/undulor.svg")
    set(ico "${folder}/Undulor.ico")
    file(MAKE_DIRECTORY "${folder}")
    execute_process(
        COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/make_icon.py" "${PROJECT_SOURCE_DIR}/resources/logo.svg" "${svg}"
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${juceaide}" winicon "${ico}" "${svg}" "${svg}" COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${PROJECT_SOURCE_DIR}/tools/make_icon.py" "${PROJECT_SOURCE_DIR}/resources/logo.svg")
    set_target_properties(${shared_code_target} PROPERTIES JUCE_ICON_FILE "${ico}")

    set(desktop_ini "${folder}/desktop.ini")
    file(WRITE "${desktop_ini}" "[.ShellClassInfo]\r\nIconResource=PlugIn.ico,0\r\n")
    set(bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:${shared_code_target}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    add_custom_command(TARGET ${shared_code_target}_VST3 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy "${ico}" "${bundle}/PlugIn.ico"
        COMMAND "${CMAKE_COMMAND}" -E copy "${desktop_ini}" "${bundle}/desktop.ini"
        VERBATIM)
endfunction()
