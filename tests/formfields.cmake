# Fails when a submit of a forms file reads a field that no description of that file offers: the dialog would
# never send it. A read is a reader of ui/forms/formkit.h called on the submitted `values` with a fixed key; a field is
# offered by a describing call whose first argument (after the `env`) is that key, and "date" by docDateField.
# Usage: cmake -DSRC=<the src folder> -P formfields.cmake
cmake_minimum_required(VERSION 3.24)

set(_readers text rawText flag flagOr dateValue moneyValue moneyOrZero decimalValue decimalOrZero monthValue
    wholeNumber int32Value)
# Calls that take a key-like first argument but describe no field.
set(_others option insert value contains startsWith remove)

set(_faults "")
set(_reads_seen 0)
file(GLOB _files "${SRC}/ui/forms/*forms.cpp" "${SRC}/ui/forms/formdataimport.cpp")
foreach(_file ${_files})
    file(RELATIVE_PATH _rel "${SRC}" "${_file}")
    file(READ "${_file}" _content)
    string(REGEX MATCHALL "[a-zA-Z0-9_]+\\(values, QStringLiteral\\(\"[A-Za-z0-9_:]+\"\\)" _reads "${_content}")
    string(REGEX MATCHALL "[a-zA-Z0-9_]+\\((env, )?QStringLiteral\\(\"[A-Za-z0-9_:]+\"\\)" _calls "${_content}")
    set(_offered "")
    foreach(_c ${_calls})
        string(REGEX REPLACE "\\(.*$" "" _name "${_c}")
        if(_name IN_LIST _readers OR _name IN_LIST _others)
            continue()
        endif()
        string(REGEX REPLACE "^.*QStringLiteral\\(\"([A-Za-z0-9_:]+)\"\\)$" "\\1" _key "${_c}")
        list(APPEND _offered "${_key}")
    endforeach()
    if(_content MATCHES "docDateField\\(")
        list(APPEND _offered "date")
    endif()
    foreach(_r ${_reads})
        string(REGEX REPLACE "\\(.*$" "" _name "${_r}")
        if(NOT _name IN_LIST _readers)
            continue()
        endif()
        math(EXPR _reads_seen "${_reads_seen} + 1")
        string(REGEX REPLACE "^.*QStringLiteral\\(\"([A-Za-z0-9_:]+)\"\\)$" "\\1" _key "${_r}")
        if(NOT _key IN_LIST _offered)
            string(APPEND _faults "  ${_rel}: ${_name}(values, \"${_key}\") reads a field no form of the file offers\n")
        endif()
    endforeach()
endforeach()

if(_reads_seen LESS 100)
    message(FATAL_ERROR "Only ${_reads_seen} reads of submitted fields were found: the readers changed their shape, "
                        "and this test must read the new one.")
endif()
if(_faults)
    message(FATAL_ERROR "Submitted fields that no form offers:\n${_faults}")
endif()
message(STATUS "Every field a submit reads (${_reads_seen} reads) is offered by a form of its file.")
