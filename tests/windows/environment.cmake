# How the tests of a Windows build run: under Wine, on this machine. Included where the tests
# need it: by tests/ in the Windows build itself, before the figure's tests, and by this folder on
# an X11 desktop, where it checks a Windows build (windows_build names it).
if(WIN32)
    set(windows_build ${CMAKE_BINARY_DIR})
endif()

# Wine runs the Windows programs on this machine, in a prefix of the Windows build's own:
# - with its error lines but without its notes on what it leaves unimplemented, so that a
#   program that ends inside Wine before it prints anything still says why;
# - without offering to download .NET or a browser engine, which the program does not use;
# - without its menu builder, which would copy the installer's shortcuts into this machine's menus.
find_program(ROSETTE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(ROSETTE_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
if(NOT ROSETTE_WINE OR NOT ROSETTE_WINESERVER)
    message(FATAL_ERROR "The Windows tests run under Wine, which was not found: install the Debian package "
                        "'wine64', or configure with -DBUILD_TESTING=OFF")
endif()
list(APPEND ROSETTE_TEST_ENVIRONMENT WINEPREFIX=${windows_build}/wine WINEDEBUG=fixme-all
     "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=")
# Every Windows program of the tests, and Wine's own, starts through this launcher, which keeps
# the address space of Wine's processes free of chance (wine_launcher.sh.in says why).
set(wine ${CMAKE_CURRENT_BINARY_DIR}/wine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_launcher.sh.in ${wine} @ONLY)

# The tests share one Wine server, which the fixture wine_server_started alone starts and
# wine_server_stopped alone ends (wine_server.sh says why it stays). Starting it also sets the
# prefix up, alone: two programs started at once on a new prefix race each other there, and one
# can fail before it runs ("wine: chdir to /tmp/wine-.../server-...: No such file or directory").
set(wine_server sh ${CMAKE_CURRENT_LIST_DIR}/wine_server.sh)
add_test(NAME wine_server_started COMMAND ${wine_server} prepare ${wine} ${ROSETTE_WINESERVER})
add_test(NAME wine_server_stopped COMMAND ${wine_server} stop ${wine} ${ROSETTE_WINESERVER})
set_tests_properties(wine_server_started PROPERTIES FIXTURES_SETUP wine_server)
set_tests_properties(wine_server_stopped PROPERTIES FIXTURES_CLEANUP wine_server)
set_tests_properties(wine_server_started wine_server_stopped PROPERTIES
    ENVIRONMENT "${ROSETTE_TEST_ENVIRONMENT}" LABELS windows TIMEOUT 300)
set(ROSETTE_TEST_PROPERTIES FIXTURES_REQUIRED wine_server)
# In the Windows build itself, every test program runs through the launcher.
if(WIN32)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${wine})
endif()
