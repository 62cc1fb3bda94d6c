# rosette.exe, and its installer, are 64-bit Windows programs that carry the program's icon, as
# packaging/icons/rosette.ico has it, and the version information of their Properties page:
# product name, description and version from the CMake project, the copyright line of LICENSE
# and the file's own name. rosette.exe also carries its application manifest: aware of display
# scaling per monitor, made for Windows 7 to 11, and asking for no elevation. All are read back
# from the built file with file and wrestool (icoutils).
#   cmake -DWRESTOOL=... -DPROGRAM=rosette.exe -DICON=rosette.ico -DLICENSE=LICENSE -DVERSION=...
#         -DDESCRIPTION=... -DWORK=dir [-DMANIFEST=ON] -P resources_test.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT EXISTS "${WRESTOOL}")
    message(FATAL_ERROR "wrestool was not found: install the Debian package 'icoutils'")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(file_name ${PROGRAM} NAME)

execute_process(COMMAND file -b ${PROGRAM} OUTPUT_VARIABLE type RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "file did not run: install the Debian package 'file'")
endif()
if(NOT type MATCHES "^PE32\\+ executable .*x86-64")
    message(FATAL_ERROR "${PROGRAM} is not a 64-bit Windows program: ${type}")
endif()

execute_process(COMMAND ${WRESTOOL} -x --type=14 ${PROGRAM} OUTPUT_FILE ${WORK}/icon.ico RESULT_VARIABLE failed)
file(SIZE ${WORK}/icon.ico size)
if(failed OR size EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} carries no icon")
endif()
# wrestool writes the icon file back as it was, but for the padding that follows the last image.
file(SIZE ${ICON} expected_size)
file(READ ${ICON} expected HEX)
file(READ ${WORK}/icon.ico carried LIMIT ${expected_size} HEX)
if(NOT carried STREQUAL expected)
    message(FATAL_ERROR "the icon ${PROGRAM} carries is not ${ICON}")
endif()

# The version information's strings, in UTF-16 as Windows keeps them: each name, then its value.
execute_process(COMMAND ${WRESTOOL} -x --raw --type=16 ${PROGRAM} OUTPUT_FILE ${WORK}/version.bin RESULT_VARIABLE failed)
execute_process(COMMAND strings -e l -n 1 ${WORK}/version.bin OUTPUT_VARIABLE text RESULT_VARIABLE unreadable)
if(failed OR unreadable OR NOT text)
    message(FATAL_ERROR "${PROGRAM} carries no version information")
endif()
string(REPLACE "\n" ";" lines "${text}")
file(STRINGS ${LICENSE} copyright REGEX "^Copyright" LIMIT_COUNT 1)
foreach(entry IN ITEMS "ProductName=rosette" "FileDescription=${DESCRIPTION}" "FileVersion=${VERSION}"
                       "ProductVersion=${VERSION}" "LegalCopyright=${copyright}" "OriginalFilename=${file_name}")
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} name)
    math(EXPR split "${split} + 1")
    string(SUBSTRING "${entry}" ${split} -1 value)
    list(FIND lines "${name}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${PROGRAM}'s version information has no ${name}")
    endif()
    math(EXPR at "${at} + 1")
    list(GET lines ${at} carried)
    if(NOT carried STREQUAL value)
        message(FATAL_ERROR "${PROGRAM}'s ${name} is \"${carried}\", expected \"${value}\"")
    endif()
    message(STATUS "${name}: ${carried}")
endforeach()

# The manifest, as Windows reads it when it starts the program: resource type 24, id 1.
if(MANIFEST)
    execute_process(COMMAND ${WRESTOOL} -x --raw --type=24 --name=1 ${PROGRAM} OUTPUT_VARIABLE manifest
                    RESULT_VARIABLE failed)
    if(failed OR NOT manifest)
        message(FATAL_ERROR "${PROGRAM} carries no application manifest")
    endif()
    foreach(declaration IN ITEMS
            ">PerMonitorV2, PerMonitor</dpiAwareness>" ">true/pm</dpiAware>" "level=\"asInvoker\""
            "uiAccess=\"false\"" "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")
        string(FIND "${manifest}" "${declaration}" at)
        if(at LESS 0)
            message(FATAL_ERROR "${PROGRAM}'s manifest does not declare ${declaration}")
        endif()
        message(STATUS "manifest: ${declaration}")
    endforeach()
endif()
file(REMOVE_RECURSE ${WORK})
