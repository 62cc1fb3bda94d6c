# The Windows installer, rosette-<version>-win64-setup.exe, made by CPack's NSIS generator beside
# the zip: a 64-bit installer (NSIS's amd64-unicode stubs) that puts rosette.exe, the README for
# Windows users and the licence into Program Files\rosette, makes a Start-menu shortcut named
# "rosette" and registers an uninstaller under "Installed apps". It runs silently with /S and
# shows the licence when run by hand. The uninstaller removes all that it wrote.
set(icon ${PROJECT_SOURCE_DIR}/packaging/icons/rosette.ico)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright" LIMIT_COUNT 1)

set(CPACK_PACKAGE_INSTALL_DIRECTORY rosette)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY rosette)
set(CPACK_NSIS_PACKAGE_NAME rosette)
set(CPACK_NSIS_DISPLAY_NAME rosette)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_EXECUTABLES rosette rosette)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME rosette.exe)
set(CPACK_NSIS_MUI_ICON ${icon})
set(CPACK_NSIS_MUI_UNIICON ${icon})

# NSIS script lines placed before the installer's pages:
# - a 64-bit installer, so that 64-bit Windows and Wine run it without their 32-bit layer;
# - no file times kept, so that two builds of one commit give the same installer;
# - the version information of its Properties page;
# - once the uninstaller has removed the vendor's key for rosette, the vendor's key itself if
#   nothing else is in it.
set(version_keys ProductName=rosette "FileDescription=${PROJECT_DESCRIPTION}, installer"
    ProductVersion=${PROJECT_VERSION} FileVersion=${PROJECT_VERSION} "CompanyName=${CPACK_PACKAGE_VENDOR}"
    "LegalCopyright=${copyright}" OriginalFilename=rosette-${PROJECT_VERSION}-win64-setup.exe)
set(defines "Target amd64-unicode" "SetDateSave off" "VIProductVersion ${PROJECT_VERSION}.0")
foreach(entry IN LISTS version_keys)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 key)
    list(GET pair 1 value)
    list(APPEND defines "VIAddVersionKey /LANG=1033 ${key} \"${value}\"")
endforeach()
list(APPEND defines "Function un.onUninstSuccess" "  DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\""
    "FunctionEnd")
list(JOIN defines "\n" CPACK_NSIS_DEFINES)

# The installer takes its files one by one in the order of their names, and its uninstaller
# removes them so. CPack's default, NSIS's File /r and a list of the staged files, follows the
# order in which the file system lists them, which differs between machines and folders.
set(CPACK_NSIS_FULL_INSTALL "")
set(CPACK_NSIS_DELETE_FILES "")
foreach(file IN LISTS windows_files)
    string(APPEND CPACK_NSIS_FULL_INSTALL "File \"\${INST_DIR}\\${file}\"\n")
    string(APPEND CPACK_NSIS_DELETE_FILES "  Delete \"\$INSTDIR\\${file}\"\n")
endforeach()

# The zip and the installer share the package's name but for the installer's "-setup".
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/generator.cmake)
