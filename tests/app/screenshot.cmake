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
