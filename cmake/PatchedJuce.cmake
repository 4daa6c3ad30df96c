# JUCE comes from Debian's juce-modules-source, with mends of our own on its modules. The build
# copies the package's modules into the build tree, applies every patch under cmake/patches/ to the
# copy, and loads the package's own CMake config pointed at that copy; the system's modules are never
# touched, and juceaide and the CMake helpers stay the package's. Each patch says what it mends and
# goes once the platform's JUCE has the fix; with no patch left, a plain find_package (JUCE) does.
#
# The copy lives at a fixed place in the build folder, so that compiler caches see the same paths
# in every checkout, and is made anew only when a patch or the system's JUCE changes.

set (VORTANE_JUCE_VERSION 7.0.5)

find_file (VORTANE_SYSTEM_JUCE_CONFIG JUCEConfig.cmake
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake /usr/lib/cmake /usr/share/cmake
    PATH_SUFFIXES JUCE-${VORTANE_JUCE_VERSION}
    NO_DEFAULT_PATH
    DOC "The CMake config of Debian's juce-modules-source, whose modules the build copies and patches")

if (NOT VORTANE_SYSTEM_JUCE_CONFIG)
    message (FATAL_ERROR "JUCE ${VORTANE_JUCE_VERSION} was not found: install Debian's juce-modules-source (tools/setup-debian.sh)")
endif()

get_filename_component (vortane_juce_config_dir "${VORTANE_SYSTEM_JUCE_CONFIG}" DIRECTORY)
file (READ "${VORTANE_SYSTEM_JUCE_CONFIG}" vortane_juce_config)

if (NOT vortane_juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message (FATAL_ERROR "${VORTANE_SYSTEM_JUCE_CONFIG} does not say where JUCE's modules are")
endif()

set (vortane_system_modules "${CMAKE_MATCH_1}")

find_program (VORTANE_PATCH_PROGRAM patch)

if (NOT VORTANE_PATCH_PROGRAM)
    message (FATAL_ERROR "patch is needed to mend JUCE's modules: install Debian's patch (tools/setup-debian.sh)")
endif()

file (GLOB vortane_juce_patches "${CMAKE_CURRENT_LIST_DIR}/patches/*.patch")
list (SORT vortane_juce_patches)
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/patches" ${vortane_juce_patches})

# What the copy was made from: the patches, the system's JUCE config and modules' version, and the
# package's list of every file's checksum, which changes with any update of the package.
set (vortane_juce_fingerprint "${vortane_system_modules}\n${VORTANE_SYSTEM_JUCE_CONFIG}\n")

foreach (input IN LISTS vortane_juce_patches ITEMS "${VORTANE_SYSTEM_JUCE_CONFIG}" "${vortane_system_modules}/juce_core/juce_core.h")
    file (SHA256 "${input}" hash)
    string (APPEND vortane_juce_fingerprint "${input} ${hash}\n")
endforeach()

file (GLOB vortane_juce_package_sums "/var/lib/dpkg/info/juce-modules-source*.md5sums")
list (SORT vortane_juce_package_sums)

foreach (sums IN LISTS vortane_juce_package_sums)
    file (SHA256 "${sums}" hash)
    string (APPEND vortane_juce_fingerprint "${sums} ${hash}\n")
endforeach()

set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vortane_juce_package_sums})

set (vortane_juce_root "${CMAKE_BINARY_DIR}/patched-juce")
set (vortane_juce_modules "${vortane_juce_root}/modules")
set (vortane_juce_stamp "${vortane_juce_root}/made-from.txt")

set (vortane_juce_made_from "")

if (EXISTS "${vortane_juce_stamp}" AND IS_DIRECTORY "${vortane_juce_modules}")
    file (READ "${vortane_juce_stamp}" vortane_juce_made_from)
endif()

if (NOT vortane_juce_made_from STREQUAL vortane_juce_fingerprint)
    message (STATUS "Copying JUCE's modules from ${vortane_system_modules} and applying cmake/patches")

    set (staging "${vortane_juce_root}/modules.new")
    file (REMOVE_RECURSE "${staging}" "${vortane_juce_stamp}")
    file (MAKE_DIRECTORY "${staging}")
    file (COPY "${vortane_system_modules}/" DESTINATION "${staging}")

    # The copy keeps the system files' times, which may be older than objects built from an earlier
    # copy: a fresh copy is always newer, so everything built from it is built again.
    file (GLOB_RECURSE copied "${staging}/*")
    file (TOUCH_NOCREATE ${copied})

    foreach (patch IN LISTS vortane_juce_patches)
        # --binary: the wrapper's sources have CRLF line ends, and so do the patches' lines.
        execute_process (
            COMMAND "${VORTANE_PATCH_PROGRAM}" -p1 --forward --batch --binary --no-backup-if-mismatch -i "${patch}"
            WORKING_DIRECTORY "${staging}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if (NOT result EQUAL 0)
            file (REMOVE_RECURSE "${staging}")
            message (FATAL_ERROR "${patch} does not apply to the JUCE modules in ${vortane_system_modules}:\n${output}\n"
                                 "If the platform's JUCE has the fix now, delete the patch; otherwise make it anew against these modules.")
        endif()
    endforeach()

    file (REMOVE_RECURSE "${vortane_juce_modules}")
    file (RENAME "${staging}" "${vortane_juce_modules}")
    file (WRITE "${vortane_juce_stamp}" "${vortane_juce_fingerprint}")
endif()

# The package's config, pointed at the copy: the same targets, helpers and juceaide, other sources.
string (REPLACE "${vortane_system_modules}" "${vortane_juce_modules}" vortane_juce_config "${vortane_juce_config}")
string (REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${vortane_juce_config_dir}" vortane_juce_config "${vortane_juce_config}")

set (vortane_juce_config_out "${vortane_juce_root}/config")
set (written "")

if (EXISTS "${vortane_juce_config_out}/JUCEConfig.cmake")
    file (READ "${vortane_juce_config_out}/JUCEConfig.cmake" written)
endif()

if (NOT written STREQUAL vortane_juce_config)
    file (WRITE "${vortane_juce_config_out}/JUCEConfig.cmake" "${vortane_juce_config}")
endif()

configure_file ("${vortane_juce_config_dir}/JUCEConfigVersion.cmake" "${vortane_juce_config_out}/JUCEConfigVersion.cmake" COPYONLY)

# A build folder configured before remembers the system's config in JUCE_DIR, which find_package
# would take without looking further.
set (JUCE_DIR "${vortane_juce_config_out}" CACHE PATH "JUCE's CMake config, pointed at the patched modules" FORCE)
find_package (JUCE ${VORTANE_JUCE_VERSION} CONFIG REQUIRED)

if (NOT JUCE_MODULES_DIR STREQUAL vortane_juce_modules)
    message (FATAL_ERROR "JUCE's config did not take the patched modules (it uses ${JUCE_MODULES_DIR})")
endif()
