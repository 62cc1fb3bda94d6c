# How the tests of the Emscripten build run: Node.js runs the test programs, which need more
# memory than its default 16 MiB. Node.js 18 and later would fetch a test's .wasm as a web page
# does, instead of reading the file. Included by tests/ in that build, before the figure's tests.
find_program(ROSETTE_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ROSETTE_NODE} --no-experimental-fetch)
add_link_options(-sALLOW_MEMORY_GROWTH=1)
