# rosette_npm_ci(TARGET FOLDER COMMENT FILE...)
# Copies the files (package.json, package-lock.json and any scripts that use the packages) into
# FOLDER, and adds TARGET, which installs there with npm ci the packages at the versions that
# package-lock.json pins.
function(rosette_npm_ci target folder comment)
    find_program(ROSETTE_NPM npm)
    if(NOT ROSETTE_NPM)
        message(FATAL_ERROR "${comment} needs npm: install the Debian package 'npm'")
    endif()
    foreach(file IN LISTS ARGN)
        configure_file(${file} ${folder}/${file} COPYONLY)
    endforeach()
    add_custom_command(OUTPUT ${folder}/node_modules/.package-lock.json
        COMMAND ${ROSETTE_NPM} ci --no-audit --no-fund --loglevel=error
        DEPENDS ${folder}/package-lock.json
        WORKING_DIRECTORY ${folder}
        COMMENT "${comment}: installing from npm")
    add_custom_target(${target} ALL DEPENDS ${folder}/node_modules/.package-lock.json)
endfunction()
