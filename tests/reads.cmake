# Fails when code outside services and core reads a table of the company file by SQL of its own, except the reads
# listed here, and when a listed read is no longer in its file: the list only shrinks as reads move to services.
# A read is a table named after FROM or JOIN, or after a comma in the list of tables of a FROM, in the SQL as
# sourcetext.cmake gives it: comments left out, adjacent literals joined (a statement split as "… FROM " "table …",
# or QStringLiteral("… FROM ") + QStringLiteral("table …")), the words in any case and with any white space. A read
# whose table is not in the text (FROM " + table) is a fault too.
# Usage: cmake -DSRC=<the src folder> -P reads.cmake
# ALLOWED (comma-separated "file:table" entries) replaces the list below: the fence's own tests run it over folders of
# fixtures.
cmake_minimum_required(VERSION 3.24)
include(${CMAKE_CURRENT_LIST_DIR}/outsideservices.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sourcetext.cmake)

# The reads outside services and core: "file:table".
set(_allowed
    "app/appbackup.cpp:audit_log"
    "ui/forms/analysisforms.cpp:doc_types"
    "ui/forms/declarationforms.cpp:absences"
    "ui/forms/declarationsplitforms.cpp:employee_agreements"
    "ui/forms/stockforms.cpp:stock_items"
    "ui/forms/vatregimeforms.cpp:partners"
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

# The functions SQLite reads like a table after FROM or a comma: no table of the file.
set(_functions json_each json_tree pragma_table_info pragma_index_list generate_series)

set(_w "[ \t\r\n]+")
set(_name "[A-Za-z_][A-Za-z0-9_]*")
set(_table "\\\\?\"?${_name}")
sql_word(_from "FROM")
sql_word(_join "JOIN")
sql_word(_delete "DELETE")
sql_word(_as "AS")
# The tables after the first in the list of a FROM ("FROM accounts a, partners p") each get a FROM of their own.
set(_listed "(${_from}${_w}${_table}\\\\?\"?(${_w}(${_as}${_w})?${_name})?)[ \t\r\n]*,[ \t\r\n]*(${_table})")
set(_reads "(${_delete}${_w})?(${_from}|${_join})${_w}(${_table}|[\"%])")

set(_found "")
set(_faults "")
outside_services(_files)
foreach(_rel ${_files})
    file(READ "${SRC}/${_rel}" _content)
    sql_text(_content "${_content}")
    while(TRUE)
        set(_before "${_content}")
        string(REGEX REPLACE "${_listed}" "\\1 FROM \\4" _content "${_content}")
        if(_content STREQUAL _before)
            break()
        endif()
    endwhile()
    string(REGEX MATCHALL "${_reads}" _matched "${_content}")
    foreach(_r ${_matched})
        string(REGEX REPLACE "[ \t\r\n]+" " " _r "${_r}")
        if(_r MATCHES "^[Dd][Ee][Ll][Ee][Tt][Ee] ")
            continue()
        endif()
        if(_r MATCHES "[\"%]$")
            string(APPEND _faults "  ${_rel}: ${_r} (the table is not in the SQL text: name it there)\n")
            continue()
        endif()
        string(REGEX REPLACE "^[^ ]+ \\\\?\"?" "" _table "${_r}")
        string(TOLOWER "${_table}" _table)
        if(_table IN_LIST _functions)
            continue()
        endif()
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
