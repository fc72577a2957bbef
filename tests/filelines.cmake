# Fails when a source file (.cpp, .h, .qml under src, qml, tests, bench and fuzz) has more than 1,000 lines, except
# the files listed here, and when a listed file is no longer over: the list only shrinks as the files are split.
# Usage: cmake -DROOT=<the source folder> -P filelines.cmake
cmake_minimum_required(VERSION 3.24)

set(_max 1000)

# The files still over, relative to the source folder ("tests/x/tst_y.cpp"); none today.
set(_allowed)

set(_faults "")
set(_globs "")
foreach(_dir src qml tests bench fuzz)
    list(APPEND _globs "${ROOT}/${_dir}/*.cpp" "${ROOT}/${_dir}/*.h" "${ROOT}/${_dir}/*.qml")
endforeach()
file(GLOB_RECURSE _files ${_globs})
list(LENGTH _files _count)
if(_count LESS 100)
    message(FATAL_ERROR "Only ${_count} source files found under ${ROOT}: the folder is not the source folder.")
endif()

foreach(_file ${_files})
    file(RELATIVE_PATH _rel "${ROOT}" "${_file}")
    file(READ "${_file}" _content)
    # The lines are the line ends, as wc -l counts them, and a last line without one.
    string(LENGTH "${_content}" _all)
    string(REPLACE "\n" "" _joined "${_content}")
    string(LENGTH "${_joined}" _rest)
    math(EXPR _lines "${_all} - ${_rest}")
    if(_all GREATER 0 AND NOT _content MATCHES "\n$")
        math(EXPR _lines "${_lines} + 1")
    endif()
    list(FIND _allowed "${_rel}" _listed)
    if(_lines GREATER _max AND _listed LESS 0)
        string(APPEND _faults "  ${_rel}: ${_lines} lines\n")
    elseif(_lines LESS_EQUAL _max AND _listed GREATER_EQUAL 0)
        string(APPEND _faults "  ${_rel}: ${_lines} lines, no longer over: take it off the list of this test\n")
    endif()
endforeach()

foreach(_rel ${_allowed})
    if(NOT EXISTS "${ROOT}/${_rel}")
        string(APPEND _faults "  ${_rel}: listed but gone: take it off the list of this test\n")
    endif()
endforeach()

if(_faults)
    message(FATAL_ERROR "Source files over ${_max} lines:\n${_faults}")
endif()
message(STATUS "${_count} source files, none over ${_max} lines but the listed ones")
