# Building the web page with Emscripten (Debian package emscripten): its own toolchain file, found
# beside its emcc, as emcmake would pass it.
find_program(ROSETTE_EMCC emcc REQUIRED)
get_filename_component(emcc ${ROSETTE_EMCC} REALPATH)
get_filename_component(emscripten_root ${emcc} DIRECTORY)
include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
