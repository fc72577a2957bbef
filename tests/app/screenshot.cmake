# Runs orvexa --screenshot and checks the PNG it writes, its message and its exit codes.
# Usage: cmake -DORVEXA=<program> -DOUT=<scratch folder> -P screenshot.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(shot "${OUT}/shot.png")

execute_process(COMMAND "${ORVEXA}" --screenshot "${shot}"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "exit code ${code}, expected 0\n${out}${err}")
endif()
if(NOT out STREQUAL "Screenshot saved to ${shot}\n")
    message(FATAL_ERROR "unexpected output: ${out}")
endif()
if(NOT EXISTS "${shot}")
    message(FATAL_ERROR "no file written")
endif()
file(READ "${shot}" magic LIMIT 8 HEX)
if(NOT magic STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "not a PNG file: ${magic}")
endif()

# With the smoke test as well only the screenshot is taken: an unwritable file ends with 2, never 3.
set(bad "${OUT}/missing-folder/shot.png")
execute_process(COMMAND "${ORVEXA}" --smoke-test --screenshot "${bad}"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 2)
    message(FATAL_ERROR "exit code ${code}, expected 2\n${out}${err}")
endif()
string(FIND "${err}" "Cannot save screenshot to ${bad}\n" pos)
if(pos LESS 0)
    message(FATAL_ERROR "unexpected error output: ${err}")
endif()
if(out MATCHES "Smoke test")
    message(FATAL_ERROR "the smoke test ran as well: ${out}")
endif()

# The user's zoom scales the window, except in runs started with exactly "--screenshot" or
# "--smoke-test" and when QT_SCALE_FACTOR is already set. The PNG width tells the scale.
set(config "${OUT}/config")
file(WRITE "${config}/OV/Orvexa.conf" "[ui]\nzoom=130\n")
function(check_width expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "XDG_CONFIG_HOME=${config}" "QT_SCALE_FACTOR=" ${ARGN}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${ARGN}: exit code ${code}\n${out}${err}")
    endif()
    file(READ "${shot}" width OFFSET 16 LIMIT 4 HEX)
    if(NOT width STREQUAL "${expected}")
        message(FATAL_ERROR "${ARGN}: PNG width 0x${width}, expected 0x${expected}")
    endif()
    file(REMOVE "${shot}")
endfunction()
check_width(00000680 "${ORVEXA}" "--screenshot=${shot}")                        # 1280 * 1.30
check_width(00000500 "${ORVEXA}" --screenshot "${shot}")
check_width(00000500 "${ORVEXA}" --smoke-test "--screenshot=${shot}")
check_width(00000500 "QT_SCALE_FACTOR=1" "${ORVEXA}" "--screenshot=${shot}")
file(WRITE "${config}/OV/Orvexa.conf" "[ui]\nzoom=120\n")
check_width(00000500 "${ORVEXA}" "--screenshot=${shot}")
