# Fixes to JUCE that the plug-in ships with, kept as patch files in the repository (patches/*.patch).
#
# JUCE stays the system's (Debian's) package. At configure time every JUCE module that a patch touches
# is copied whole into the build folder (<build>/juce-patched/modules/<module>), the patches are
# applied to the copies, and:
#   - every plug-in format's wrapper (juce_audio_plugin_client_<format>, whichever formats the plug-in
#     builds: VST3, LV2, Standalone...) compiles its sources from the copy of its module;
#   - the format targets of the plug-in, and any other target passed to undulor_use_patched_juce (a
#     test that compiles a wrapper itself), find the copied modules first on their include path, so
#     a wrapper's #include <juce_audio_processors/...> reaches the patched headers.
# The plug-in's shared code and the hosting build (tools, host tests) keep compiling Debian's JUCE,
# except the modules named after COPIED_MODULE_SOURCES: every target compiles those modules' own
# sources from the copies (for a patch to a module's internal source file, which only that module's
# sources include; its headers must stay unpatched, since other modules include Debian's).
#
# A patch that no longer applies exactly (no fuzz; JUCE changed) stops the configuration with a
# message naming it. Patches are unified diffs against JUCE's source tree with paths a/modules/...
# and b/modules/..., LF line endings (the copies are converted to LF before patching, since the
# Debian package ships some sources with CRLF), so that they can be sent upstream as they are.
#
#   undulor_patch_juce(<shared code target> PATCHES <patch file>... [COPIED_MODULE_SOURCES <module>...])
#   undulor_use_patched_juce(<target>)

function(undulor_patch_juce shared_code_target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PATCHES;COPIED_MODULE_SOURCES")
    find_program(UNDULOR_PATCH_PROGRAM patch)
    if(NOT UNDULOR_PATCH_PROGRAM)
        message(FATAL_ERROR "The program 'patch' is needed to apply the JUCE patches (apt-get install patch)")
    endif()

    set(overlay "${CMAKE_BINARY_DIR}/juce-patched")
    set(staging "${CMAKE_BINARY_DIR}/juce-patched-staging")
    set_property(GLOBAL PROPERTY UNDULOR_PATCHED_JUCE_MODULES "${overlay}/modules")

    # The modules and files each patch touches.
    set(modules "")
    set(patched_files "")
    set(fingerprint "${JUCE_MODULES_DIR};${JUCE_VERSION}")
    foreach(patch_file IN LISTS arg_PATCHES)
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
        file(READ "${patch_file}" text)
        string(APPEND fingerprint "${text}")
        string(REGEX MATCHALL "\n\\+\\+\\+ b/modules/[^\t\n]+" targets "\n${text}")
        if(NOT targets)
            message(FATAL_ERROR "JUCE patch ${patch_file} names no file under b/modules/")
        endif()
        foreach(entry IN LISTS targets)
            string(REGEX REPLACE "^\n\\+\\+\\+ b/modules/" "" file "${entry}")
            string(REGEX REPLACE "/.*" "" module "${file}")
            list(APPEND modules "${module}")
            list(APPEND patched_files "${file}")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES modules)
    list(REMOVE_DUPLICATES patched_files)
    string(SHA256 fingerprint "${fingerprint}")

    # Copied and patched again only when a patch or JUCE changed; unchanged files keep their times, so
    # nothing is rebuilt for nothing.
    set(stamp "${overlay}/patched.stamp")
    set(previous "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
    endif()

    if(NOT previous STREQUAL fingerprint)
        file(REMOVE_RECURSE "${staging}")
        foreach(module IN LISTS modules)
            if(NOT IS_DIRECTORY "${JUCE_MODULES_DIR}/${module}")
                message(FATAL_ERROR "A JUCE patch touches the module ${module}, which ${JUCE_MODULES_DIR} lacks")
            endif()
            file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${staging}/modules")
        endforeach()

        foreach(file IN LISTS patched_files)
            if(EXISTS "${staging}/modules/${file}")
                file(READ "${staging}/modules/${file}" content)
                string(REPLACE "\r\n" "\n" content "${content}")
                file(WRITE "${staging}/modules/${file}" "${content}")
            endif()
        endforeach()

        foreach(patch_file IN LISTS arg_PATCHES)
            execute_process(
                COMMAND "${UNDULOR_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                        --reject-file=- -i "${patch_file}"
                WORKING_DIRECTORY "${staging}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR
                    "The JUCE patch ${patch_file} no longer applies to JUCE ${JUCE_VERSION} in "
                    "${JUCE_MODULES_DIR}: JUCE changed. Check whether the new JUCE fixes the fault the "
                    "patch's header describes; then update the patch or remove it from the build.\n"
                    "${output}")
            endif()
            message(STATUS "JUCE patch applied: ${patch_file}")
        endforeach()

        # Copies of modules that no patch touches any more go.
        file(GLOB copied LIST_DIRECTORIES true RELATIVE "${overlay}/modules" "${overlay}/modules/*")
        foreach(module IN LISTS copied)
            if(NOT module IN_LIST modules)
                file(REMOVE_RECURSE "${overlay}/modules/${module}")
            endif()
        endforeach()

        file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/modules/*")
        foreach(file IN LISTS staged)
            get_filename_component(folder "${overlay}/${file}" DIRECTORY)
            file(MAKE_DIRECTORY "${folder}")
            file(COPY_FILE "${staging}/${file}" "${overlay}/${file}" ONLY_IF_DIFFERENT)
        endforeach()
        file(REMOVE_RECURSE "${staging}")
        file(WRITE "${stamp}" "${fingerprint}")
    endif()

    # Every plug-in format's wrapper compiles from the patched copy of its module.
    foreach(module IN LISTS modules)
        foreach(target IN ITEMS juce_audio_plugin_client_AAX juce_audio_plugin_client_AU
                                juce_audio_plugin_client_AUv3 juce_audio_plugin_client_LV2
                                juce_audio_plugin_client_Standalone juce_audio_plugin_client_Unity
                                juce_audio_plugin_client_VST juce_audio_plugin_client_VST3)
            if(TARGET ${target})
                get_target_property(sources ${target} INTERFACE_SOURCES)
                if(sources)
                    list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/${module}/" "${overlay}/modules/${module}/")
                    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
                endif()
            endif()
        endforeach()
    endforeach()

    # Modules whose own sources every target compiles from the patched copy.
    foreach(module IN LISTS arg_COPIED_MODULE_SOURCES)
        if(NOT module IN_LIST modules OR NOT TARGET ${module})
            message(FATAL_ERROR "COPIED_MODULE_SOURCES names ${module}, which no patch touches or JUCE lacks")
        endif()
        get_target_property(sources ${module} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/${module}/" "${overlay}/modules/${module}/")
        set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "${sources}")
    endforeach()

    get_target_property(formats ${shared_code_target} JUCE_FORMATS)
    foreach(format IN LISTS formats)
        if(TARGET ${shared_code_target}_${format})
            undulor_use_patched_juce(${shared_code_target}_${format})
        endif()
    endforeach()
endfunction()

# The patched modules first on a target's include path (a target that compiles a plug-in wrapper).
function(undulor_use_patched_juce target)
    get_property(modules GLOBAL PROPERTY UNDULOR_PATCHED_JUCE_MODULES)
    if(NOT modules)
        message(FATAL_ERROR "undulor_use_patched_juce(${target}) before undulor_patch_juce")
    endif()
    target_include_directories(${target} BEFORE PRIVATE "${modules}")
endfunction()
