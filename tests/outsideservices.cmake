# The sources outside services and core, which the reads and writes tests fence: outside_services(<out>) sets
# <out> to the path of every header and source file under SRC but core/ and services/, relative to SRC.
# Usage: include() it from a script run with -DSRC=<the src folder>.
function(outside_services _out)
    file(GLOB_RECURSE _files "${SRC}/*.h" "${SRC}/*.cpp")
    set(_result "")
    foreach(_file ${_files})
        file(RELATIVE_PATH _rel "${SRC}" "${_file}")
        if(NOT _rel MATCHES "^(core|services)/")
            list(APPEND _result "${_rel}")
        endif()
    endforeach()
    set(${_out} "${_result}" PARENT_SCOPE)
endfunction()
