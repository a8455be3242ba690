# JUCE for the Windows build, found through JUCE_DIR (set by the toolchain file in this folder).
#
# Debian's JUCE (juce-modules-source) ships without the zlib, libpng and libjpeg code that JUCE
# compiles into Windows programs, and its juce_core.h forces that code off, expecting the system's
# libraries, which Debian has for Linux only. This configuration:
#   - copies Debian's modules into the build folder (<build>/juce-windows/modules) and lays over them
#     the files of JUCE 7.0.5 kept in third_party/juce-7.0.5 (those folders and JUCE's own
#     juce_core.h), so the modules compile that code as JUCE does on Windows;
#   - adds those modules with Debian's CMake functions and juceaide (which runs on the build machine);
#   - drops the link to the system's zlib that Debian's juce_core target carries.

set(undulor_debian_juce_cmake "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5")
set(undulor_debian_juce_modules "/usr/share/juce/modules")
get_filename_component(undulor_juce_third_party "${CMAKE_CURRENT_LIST_DIR}/../../third_party/juce-7.0.5" ABSOLUTE)
foreach(required IN ITEMS "${undulor_debian_juce_cmake}/JUCEUtils.cmake" "${undulor_debian_juce_modules}/juce_core"
                          "${undulor_juce_third_party}/modules/juce_core/juce_core.h")
    if(NOT EXISTS "${required}")
        message(FATAL_ERROR "The Windows build needs ${required} (juce-modules-source, and this repository's third_party)")
    endif()
endforeach()

set(JUCE_VERSION 7.0.5)
set(undulor_windows_modules "${CMAKE_BINARY_DIR}/juce-windows/modules")

# Copied again only when Debian's JUCE or the files laid over it changed.
file(GLOB_RECURSE undulor_overlay_files RELATIVE "${undulor_juce_third_party}/modules"
     "${undulor_juce_third_party}/modules/*")
set(undulor_fingerprint "${undulor_debian_juce_modules}")
foreach(file IN LISTS undulor_overlay_files)
    file(SHA256 "${undulor_juce_third_party}/modules/${file}" hash)
    string(APPEND undulor_fingerprint ";${file}=${hash}")
endforeach()
file(SHA256 "${undulor_debian_juce_modules}/juce_core/juce_core.h" hash)
string(APPEND undulor_fingerprint ";debian=${hash}")
string(SHA256 undulor_fingerprint "${undulor_fingerprint}")
set(undulor_stamp "${CMAKE_BINARY_DIR}/juce-windows/modules.stamp")
set(undulor_previous "")
if(EXISTS "${undulor_stamp}")
    file(READ "${undulor_stamp}" undulor_previous)
endif()
if(NOT undulor_previous STREQUAL undulor_fingerprint)
    file(REMOVE_RECURSE "${undulor_windows_modules}")
    file(GLOB undulor_module_dirs LIST_DIRECTORIES true "${undulor_debian_juce_modules}/juce_*")
    file(COPY ${undulor_module_dirs} DESTINATION "${undulor_windows_modules}")
    file(COPY "${undulor_juce_third_party}/modules/" DESTINATION "${undulor_windows_modules}")
    file(WRITE "${undulor_stamp}" "${undulor_fingerprint}")
endif()

if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "/usr/lib/x86_64-linux-gnu/juce/juceaide")
endif()

set(JUCE_MODULES_DIR "${undulor_windows_modules}" CACHE INTERNAL "The path to JUCE modules")
include("${undulor_debian_juce_cmake}/JUCEModuleSupport.cmake")
include("${undulor_debian_juce_cmake}/JUCEUtils.cmake")

if(NOT TARGET juce_core)
    file(GLOB undulor_module_dirs LIST_DIRECTORIES true "${undulor_windows_modules}/juce_*")
    foreach(module_dir IN LISTS undulor_module_dirs)
        juce_add_module("${module_dir}" ALIAS_NAMESPACE juce)
    endforeach()
    get_target_property(undulor_core_links juce_core INTERFACE_LINK_LIBRARIES)
    list(REMOVE_ITEM undulor_core_links z)
    set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${undulor_core_links}")
endif()
set(JUCE_FOUND TRUE)
