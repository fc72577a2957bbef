# Fails when the program tells the user that a feature comes later: a notice naming a stage of a plan, a later
# version, or a command not available yet, in any source of src/ or qml/.
# Usage: cmake -DROOT=<the source tree> -P laterstage.cmake
cmake_minimum_required(VERSION 3.24)

file(GLOB_RECURSE _sources RELATIVE "${ROOT}" "${ROOT}/src/*.cpp" "${ROOT}/src/*.h" "${ROOT}/qml/*.qml"
    "${ROOT}/qml/*.js")
set(_found "")
foreach(_f ${_sources})
    file(STRINGS "${ROOT}/${_f}" _lines ENCODING UTF-8 REGEX "се добавя в етап|етап [0-9]+ от плана|следваща версия|още не е налич")
    foreach(_l ${_lines})
        string(STRIP "${_l}" _l)
        list(APPEND _found "${_f}: ${_l}")
    endforeach()
endforeach()
if(_found)
    list(JOIN _found "\n" _text)
    message(FATAL_ERROR "Notices of a feature that comes later:\n${_text}")
endif()
