# In the sanitizer build every test runs with the libraries it loads kept mapped (keep_loaded.cpp),
# and with the leak checker told which leaks inside Mesa are Mesa's own (lsan.supp). Set
# here for every test folder below tests/.
add_library(keep_loaded MODULE ${CMAKE_CURRENT_LIST_DIR}/keep_loaded.cpp)
set_target_properties(keep_loaded PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_compile_options(keep_loaded PRIVATE -fno-sanitize=all)
target_link_options(keep_loaded PRIVATE -fno-sanitize=all)
set(ROSETTE_TEST_ENVIRONMENT
    LD_PRELOAD=${CMAKE_CURRENT_BINARY_DIR}/${CMAKE_SHARED_MODULE_PREFIX}keep_loaded${CMAKE_SHARED_MODULE_SUFFIX}
    LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1)
