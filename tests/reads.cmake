# Fails when code outside services and core reads a table of the company file by SQL of its own, except the reads
# listed here, and when a listed read is no longer in its file: the list only shrinks as reads move to services.
# A read is a table named after FROM or JOIN in the file's text, adjacent string literals joined first (a
# statement split as "… FROM " "table …" reads that table).
# Usage: cmake -DSRC=<the src folder> -P reads.cmake
# ALLOWED (comma-separated "file:table" entries) replaces the list below: the fence's own test runs it over a
# folder of fixtures.
cmake_minimum_required(VERSION 3.24)
include(${CMAKE_CURRENT_LIST_DIR}/outsideservices.cmake)

# The reads outside services and core: "file:table".
set(_allowed
    "app/appbackup.cpp:audit_log"
    "ui/formkit.cpp:accounts"
    "ui/forms.cpp:users"
    "ui/formsanalysis.cpp:doc_types"
    "ui/formsdeclarations.cpp:absences"
    "ui/formsdeclarationsplits.cpp:employee_agreements"
    "ui/formssales.cpp:accounts"
    "ui/formsstock.cpp:stock_items"
    "ui/formsvatregimes.cpp:partners"
    "views/ageingviews.cpp:partners"
    "views/assistantviews.cpp:report_schedules"
    "views/cardviews.cpp:accounts"
    "views/closingviews.cpp:periods"
    "views/currencyviews.cpp:exchange_rates"
    "views/documentprinting.cpp:stock_items"
    "views/help.cpp:legal_params"
    "views/salesviews.cpp:payment_orders")
if(DEFINED ALLOWED)
    string(REPLACE "," ";" _allowed "${ALLOWED}")
endif()

set(_found "")
set(_faults "")
outside_services(_files)
foreach(_rel ${_files})
    file(READ "${SRC}/${_rel}" _content)
    # The end of one literal, blanks and line ends, the start of the next: one literal.
    string(REGEX REPLACE "\"[ \t\r\n]*\"" "" _content "${_content}")
    string(REGEX MATCHALL "(DELETE )?(FROM|JOIN) \\\\?\"?[a-z_]+" _reads "${_content}")
    foreach(_r ${_reads})
        if(_r MATCHES "^DELETE")
            continue()
        endif()
        string(REGEX REPLACE "^(FROM|JOIN) \\\\?\"?" "" _table "${_r}")
        list(APPEND _found "${_rel}:${_table}")
        if(NOT "${_rel}:${_table}" IN_LIST _allowed)
            string(APPEND _faults "  ${_rel}: ${_r} (a read outside services and core: ask the service that owns it)\n")
        endif()
    endforeach()
endforeach()

foreach(_a ${_allowed})
    if(NOT _a IN_LIST _found)
        string(APPEND _faults "  ${_a} is listed but read no more: take it off the list\n")
    endif()
endforeach()

if(_faults)
    message(FATAL_ERROR "Reads outside services and core:\n${_faults}")
endif()
message(STATUS "Outside services and core, only the listed reads.")
