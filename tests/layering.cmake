# Fails when a layer includes a file of a layer above it: core nothing from services/, views/, ui/ or app/;
# services nothing from views/, ui/ or app/; views nothing from ui/ or app/; app nothing from ui/.
# Usage: cmake -DSRC=<the src folder> -P layering.cmake
set(_rules
    "core:services|views|ui|app"
    "services:views|ui|app"
    "views:ui|app"
    "app:ui")

set(_faults "")
foreach(_rule ${_rules})
    string(REPLACE ":" ";" _parts "${_rule}")
    list(GET _parts 0 _layer)
    list(GET _parts 1 _above)
    file(GLOB_RECURSE _files "${SRC}/${_layer}/*.h" "${SRC}/${_layer}/*.cpp")
    foreach(_file ${_files})
        file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(_line ${_includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" _path "${_line}")
            # A path that climbs out of the layer's folder, "../ui/x.h", names its layer after the climb.
            string(REGEX REPLACE "^(\\.\\./)+" "" _path "${_path}")
            if(_path MATCHES "^(${_above})/")
                file(RELATIVE_PATH _rel "${SRC}" "${_file}")
                string(APPEND _faults "  ${_rel}: ${_line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(_faults)
    message(FATAL_ERROR "A layer includes a file of a layer above it:\n${_faults}")
endif()
message(STATUS "Layers include only the layers below them.")
