# rosette.exe is one self-contained file: the only DLLs it imports are Windows' own (OpenGL and
# GLU among them), not freeglut, the C++ runtime or the thread library of MinGW-w64.
#   cmake -DOBJDUMP=... -DPROGRAM=rosette.exe -P imports_test.cmake
cmake_minimum_required(VERSION 3.16)
set(windows_own ADVAPI32.DLL GDI32.DLL GLU32.DLL KERNEL32.DLL MSVCRT.DLL OPENGL32.DLL USER32.DLL WINMM.DLL)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot read the imports of ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
string(REPLACE "DLL Name: " "" imported "${lines}")
string(TOUPPER "${imported}" imported)
foreach(dll IN LISTS imported)
    if(NOT dll IN_LIST windows_own)
        message(FATAL_ERROR "${PROGRAM} imports ${dll}, which Windows does not have")
    endif()
endforeach()
foreach(needed IN ITEMS OPENGL32.DLL GLU32.DLL)
    if(NOT needed IN_LIST imported)
        message(FATAL_ERROR "${PROGRAM} does not import ${needed}")
    endif()
endforeach()
message(STATUS "${PROGRAM} imports only: ${imported}")
