# The Debian package, made by CPack from the install rules below: `scripts/package.sh` builds the
# Release configuration and runs `cpack -G DEB` there, giving undulor_<version>_amd64.deb.
#
#   /usr/lib/vst3/Undulor.vst3                              the VST3 bundle
#   /usr/lib/lv2/Undulor.lv2                                the LV2 bundle, when the build makes one
#   /usr/bin/undulor, its desktop entry and icon            the standalone, when the build makes one
#   /usr/share/vst3/presets/<vendor>/<plug-in>/*.vstpreset  the factory presets (with the tools)
#   /usr/share/doc/undulor/{copyright,changelog.gz}         licences (Debian's format) and changes
#
# The version has no Debian revision: the package is made here, from this source, not from a Debian
# source package, so it is a native package and its changelog is changelog.gz.
#
# Binaries are stripped when installed for the package; dependencies come from the binaries
# (dpkg-shlibdeps, from dpkg-dev).

set(UNDULOR_MAINTAINER "Velmor Hesk <undulor@velmorhesk.com>" CACHE STRING "Maintainer of the Debian package")
set(UNDULOR_PACKAGE_NAME "undulor")
set(UNDULOR_DEB_VERSION "${PROJECT_VERSION}")
set(undulor_doc_dir "share/doc/${UNDULOR_PACKAGE_NAME}")

# Plain files 0644 and folders 0755, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(undulor_file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(undulor_program_permissions ${undulor_file_permissions} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Undulor_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/vst3
        FILE_PERMISSIONS ${undulor_file_permissions})

if(TARGET Undulor_LV2)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Undulor_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION lib/lv2
            FILE_PERMISSIONS ${undulor_file_permissions})
endif()

if(TARGET Undulor_Standalone)
    install(PROGRAMS "$<GENEX_EVAL:$<TARGET_PROPERTY:Undulor_Standalone,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION bin
            RENAME "${UNDULOR_PACKAGE_NAME}"
            PERMISSIONS ${undulor_program_permissions})
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/undulor.desktop"
            DESTINATION share/applications
            PERMISSIONS ${undulor_file_permissions})
    # The square application icon made from the logo's emblem, as the first command installs it.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(undulor_icon "${CMAKE_BINARY_DIR}/packaging/undulor.svg")
    add_custom_command(OUTPUT "${undulor_icon}"
                       COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/make_icon.py"
                               "${PROJECT_SOURCE_DIR}/resources/logo.svg" "${undulor_icon}"
                       DEPENDS "${PROJECT_SOURCE_DIR}/tools/make_icon.py" "${PROJECT_SOURCE_DIR}/resources/logo.svg")
    add_custom_target(undulor_package_icon ALL DEPENDS "${undulor_icon}")
    install(FILES "${undulor_icon}"
            DESTINATION share/icons/hicolor/scalable/apps
            RENAME "${UNDULOR_PACKAGE_NAME}.svg"
            PERMISSIONS ${undulor_file_permissions})
endif()

if(TARGET undulor_presets)
    install(DIRECTORY "${CMAKE_BINARY_DIR}/presets/"
            DESTINATION "share/vst3/presets/${UNDULOR_VENDOR}/${UNDULOR_PRODUCT_NAME}"
            FILE_PERMISSIONS ${undulor_file_permissions}
            FILES_MATCHING PATTERN "*.vstpreset")
endif()

# Every target whose output an install rule above takes, in one: scripts/package.sh builds it before
# running cpack, so that the package can be made in any build folder, whatever was built there before.
add_custom_target(undulor_package_contents)
add_dependencies(undulor_package_contents Undulor_VST3)
foreach(target IN ITEMS Undulor_LV2 Undulor_Standalone undulor_package_icon undulor_presets)
    if(TARGET ${target})
        add_dependencies(undulor_package_contents ${target})
    endif()
endforeach()

# Debian wants the changelog in its own format, compressed with gzip -9n (no name or time stamp inside).
configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in" "${CMAKE_BINARY_DIR}/packaging/changelog"
               @ONLY)
find_program(UNDULOR_GZIP gzip REQUIRED)
execute_process(COMMAND "${UNDULOR_GZIP}" -9nf "${CMAKE_BINARY_DIR}/packaging/changelog"
                RESULT_VARIABLE undulor_gzip_result)
if(NOT undulor_gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the Debian changelog")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright" "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION "${undulor_doc_dir}"
        PERMISSIONS ${undulor_file_permissions})

# The bundles' libraries are installed as folders, which CMake never strips: strip every ELF file
# that the package carries.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB_RECURSE undulor_binaries
             \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst3/*.so\"
             \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/lv2/*.so\"
             \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/*\")
        foreach(binary IN LISTS undulor_binaries)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                    --remove-section=.note \"\${binary}\" RESULT_VARIABLE stripped)
            if(NOT stripped EQUAL 0)
                message(FATAL_ERROR \"cannot strip \${binary}\")
            endif()
        endforeach()
    endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${UNDULOR_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${UNDULOR_VENDOR}")
set(CPACK_PACKAGE_VERSION "${UNDULOR_DEB_VERSION}")
set(CPACK_PACKAGE_CONTACT "${UNDULOR_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME "${UNDULOR_PACKAGE_NAME}")
set(CPACK_DEBIAN_PACKAGE_VERSION "${UNDULOR_DEB_VERSION}")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${UNDULOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${UNDULOR_PRODUCT_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LFO modulation effect plug-in: tremolo, vibrato, auto-pan, phase")
set(CPACK_PACKAGE_DESCRIPTION
    "Undulor is a modulation effect by ${UNDULOR_VENDOR}. One low-frequency
oscillator drives Volume (tremolo), Phase (a moving delay between the
channels), Pitch (vibrato) or Pan, free running or locked to the host's
tempo, with six waveforms.

This package holds the VST3 plug-in and its factory presets, which VST3 hosts
show in their preset browsers, and the LV2 plug-in and the standalone
application where the build makes them.")

include(CPack)

# The package of this build, checked: its file list, lintian's verdict and the unpacked bundle
# loaded through JUCE's hosting. Plain configuration only (a sanitizer's runtime cannot be packaged).
if(UNDULOR_BUILD_TESTS AND UNDULOR_BUILD_TOOLS AND UNDULOR_SANITIZER STREQUAL "")
    add_test(NAME debian_package
             COMMAND "${PROJECT_SOURCE_DIR}/tests/package/check-package.sh" "${CMAKE_BINARY_DIR}"
                     "$<TARGET_FILE:undulor-host>" "${PROJECT_SOURCE_DIR}/presets/factory.txt"
                     "$<IF:$<TARGET_EXISTS:Undulor_LV2>,with-extra-formats,vst3-only>")
    set_tests_properties(debian_package PROPERTIES TIMEOUT 600 LABELS package)
endif()

# What scripts/package.sh builds makes every file the install rules take (it builds nothing itself).
if(UNDULOR_BUILD_TESTS AND CMAKE_GENERATOR STREQUAL "Ninja")
    add_test(NAME package_inputs_built
             COMMAND "${PROJECT_SOURCE_DIR}/tests/package/check-package-inputs.sh" "${CMAKE_BINARY_DIR}")
    set_tests_properties(package_inputs_built PROPERTIES TIMEOUT 60 LABELS package)
endif()
