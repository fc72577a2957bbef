# Fails when code outside services and core writes to the company file by SQL of its own, except the writes listed
# here, and when a listed write is on a table the audit capture of core/audit.cpp does not watch.
# Usage: cmake -DSRC=<the src folder> -P writes.cmake
cmake_minimum_required(VERSION 3.24)
include(${CMAKE_CURRENT_LIST_DIR}/outsideservices.cmake)

# The writes outside services and core: "file:table". None now: a form that saves through several services joins
# them in one transaction and leaves the SQL to them.
set(_allowed "")

# The tables under the audit capture.
file(READ "${SRC}/core/audit.cpp" _audit)
string(REGEX MATCHALL "(all|updatesOnly|noInserts)\\(QStringLiteral\\(\"[a-z_]+\"\\)" _captured "${_audit}")
set(_tables "")
foreach(_c ${_captured})
    string(REGEX REPLACE "^.*\\(\"([a-z_]+)\"\\)$" "\\1" _c "${_c}")
    list(APPEND _tables "${_c}")
endforeach()
list(LENGTH _tables _count)
if(_count LESS 10)
    message(FATAL_ERROR "The audited tables of core/audit.cpp could not be read (${_count} found): the list changed "
                        "its shape, and this test must read the new one.")
endif()

set(_faults "")
outside_services(_files)
foreach(_rel ${_files})
    file(READ "${SRC}/${_rel}" _content)
    string(REGEX MATCHALL "(INSERT( OR [A-Z]+)? INTO|REPLACE INTO|DELETE FROM) \\\\?\"?[a-z_]+|UPDATE \\\\?\"?[a-z_]+\\\\?\"? SET|(CREATE|DROP|ALTER) (TABLE|INDEX|TRIGGER|VIEW)"
           _writes "${_content}")
    foreach(_w ${_writes})
        if(_w MATCHES "^(CREATE|DROP|ALTER)")
            string(APPEND _faults "  ${_rel}: ${_w} (a change of the schema belongs to a migration)\n")
            continue()
        endif()
        string(REGEX REPLACE " SET$" "" _table "${_w}")
        string(REGEX REPLACE "^.* \\\\?\"?([a-z_]+)\\\\?\"?$" "\\1" _table "${_table}")
        if(NOT "${_rel}:${_table}" IN_LIST _allowed)
            string(APPEND _faults "  ${_rel}: ${_w} (a write outside services and core: call the service that owns it)\n")
        elseif(NOT _table IN_LIST _tables)
            string(APPEND _faults "  ${_rel}: ${_w} (the table is not under the audit capture)\n")
        endif()
    endforeach()
endforeach()

if(_faults)
    message(FATAL_ERROR "Writes outside services and core:\n${_faults}")
endif()
message(STATUS "Outside services and core, only the listed writes on audited tables.")
