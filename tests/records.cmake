# Fails when a service operation writes in a transaction and leaves no business record: every function of
# services/*.cpp whose body holds a transact( must call writeAudit( itself, or call one of the recorders below (a
# helper or another operation that writes the record inside the caller's transaction), or be one of the few listed
# exemptions, each with its reason. A recorder that is not defined, or that records nothing, fails too, and so does
# an exemption that no longer holds. The sources are read as sourcetext.cmake gives them (comments left out); a
# function is a definition at the left margin with its braces on lines of their own, and a call is told by the
# name of the function called.
# Usage: cmake -DSRC=<the src folder> -P records.cmake
# RECORDERS and EXEMPT (comma-separated) replace the lists below: the fence's own test runs it over fixtures.
cmake_minimum_required(VERSION 3.24)
include(${CMAKE_CURRENT_LIST_DIR}/sourcetext.cmake)

# The functions that write the record of the operation that calls them. Only names that nothing else bears: a call
# of a save( or a write( could be any other's.
set(_recorders
    # A document saved or posted: its record names it.
    DocumentService::saveLines DocumentService::postInTransaction writeAndPost saveDocument postDocument
    saveStockDocument postMoveValue issueOne TradeService::saveInTransaction
    # Operations of their own, joined in the caller's transaction.
    ChartService::openNeeded CashAccountService::orderBudgetPayment CurrencyService::revalue TemplateService::use
    Warehousing::issue Warehousing::takeIn AssetLife::mark)
# "file:function" and why it writes no record of its own.
set(_exempt
    # Recorded by what they call, whose name is too common to list above: ChartService::write writes the record of
    # an account saved, and importCsv saves each row through save(); DocumentService::save that of a sale in
    # another country; the demo company's writer its one record; OpeningBalanceService::set that of a balance
    # removed.
    chart.cpp:ChartService::save chart.cpp:ChartService::importCsv oss.cpp:OssService::sell
    demo.cpp:CompanyService::createDemo openings.cpp:OpeningBalanceService::remove
    # Each row is saved by a service operation of its own (the `take` of the caller), which writes its record.
    exchangecsv.cpp:eachRow
    # The program's own housekeeping: it clears the side store of the content whose destruction was recorded; the
    # company file is not written.
    attachmentkeeping.cpp:AttachmentService::removeLeftovers
    # The new key waits aside until confirmAppCode switches the code on and writes the record; the key itself
    # never reaches the trail.
    signin.cpp:UserService::startAppCode)
if(DEFINED RECORDERS)
    string(REPLACE "," ";" _recorders "${RECORDERS}")
endif()
if(DEFINED EXEMPT)
    string(REPLACE "," ";" _exempt "${EXEMPT}")
endif()

# Every function of the services: _fn_<i>_file, _fn_<i>_name (as defined, Class::name) and _fn_<i>_body.
set(_faults "")
set(_count 0)
file(GLOB _files "${SRC}/services/*.cpp")
list(SORT _files)
foreach(_path ${_files})
    get_filename_component(_file "${_path}" NAME)
    file(READ "${_path}" _rest)
    source_text(_rest "\n${_rest}")
    string(REGEX MATCHALL "transact\\(" _all "${_rest}")
    list(LENGTH _all _inFile)
    set(_inBodies 0)
    while(TRUE)
        string(FIND "${_rest}" "\n{\n" _open)
        if(_open EQUAL -1)
            break()
        endif()
        string(SUBSTRING "${_rest}" 0 ${_open} _head)
        math(EXPR _from "${_open} + 3")
        string(SUBSTRING "${_rest}" ${_from} -1 _rest)
        string(FIND "${_rest}" "\n}\n" _close)
        string(SUBSTRING "${_rest}" 0 ${_close} _body)
        if(_close EQUAL -1)
            set(_rest "")
        else()
            math(EXPR _from "${_close} + 2")
            string(SUBSTRING "${_rest}" ${_from} -1 _rest)
        endif()
        # The signature: its last line at the left margin and the indented lines after it.
        set(_signature "")
        while(TRUE)
            string(FIND "${_head}" "\n" _line REVERSE)
            math(EXPR _from "${_line} + 1")
            string(SUBSTRING "${_head}" ${_from} -1 _text)
            string(PREPEND _signature "${_text}")
            if(_line LESS 0 OR NOT _text MATCHES "^[ \t]")
                break()
            endif()
            string(SUBSTRING "${_head}" 0 ${_line} _head)
        endwhile()
        string(REGEX MATCH "([A-Za-z_~][A-Za-z0-9_:~]*)\\(" _name "${_signature}")
        set(_name "${CMAKE_MATCH_1}")
        set(_fn_${_count}_file "${_file}")
        set(_fn_${_count}_name "${_name}")
        set(_fn_${_count}_body "${_body}")
        math(EXPR _count "${_count} + 1")
        string(REGEX MATCHALL "transact\\(" _here "${_body}")
        list(LENGTH _here _n)
        math(EXPR _inBodies "${_inBodies} + ${_n}")
    endwhile()
    if(NOT _inBodies EQUAL _inFile)
        string(APPEND _faults "  ${_file}: a transact( outside any function this test can read\n")
    endif()
endforeach()
if(_count EQUAL 0)
    message(FATAL_ERROR "No function of ${SRC}/services could be read.")
endif()
math(EXPR _last "${_count} - 1")

# True in <out> when the body calls one of the recorders, other than `self`.
function(calls_recorder out body self)
    string(REGEX REPLACE "^.*::" "" self "${self}")
    foreach(_r ${_recorders})
        string(REGEX REPLACE "^.*::" "" _short "${_r}")
        if(NOT _short STREQUAL self AND body MATCHES "[^A-Za-z0-9_]${_short}\\(")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

foreach(_r ${_recorders})
    set(_defined FALSE)
    foreach(_i RANGE ${_last})
        if(_fn_${_i}_name STREQUAL _r)
            set(_defined TRUE)
            calls_recorder(_via "${_fn_${_i}_body}" "${_r}")
            if(NOT _fn_${_i}_body MATCHES "writeAudit\\(" AND NOT _via)
                string(APPEND _faults "  ${_fn_${_i}_file}: ${_r} is listed as a recorder and records nothing\n")
            endif()
        endif()
    endforeach()
    if(NOT _defined)
        string(APPEND _faults "  ${_r} is listed as a recorder and is not defined in the services\n")
    endif()
endforeach()

set(_used "")
set(_writes 0)
foreach(_i RANGE ${_last})
    if(NOT _fn_${_i}_body MATCHES "transact\\(")
        continue()
    endif()
    math(EXPR _writes "${_writes} + 1")
    if(_fn_${_i}_body MATCHES "writeAudit\\(")
        continue()
    endif()
    calls_recorder(_via "${_fn_${_i}_body}" "${_fn_${_i}_name}")
    if(_via)
        continue()
    endif()
    set(_key "${_fn_${_i}_file}:${_fn_${_i}_name}")
    if(_key IN_LIST _exempt)
        list(APPEND _used "${_key}")
    else()
        string(APPEND _faults "  ${_fn_${_i}_file}: ${_fn_${_i}_name} writes and leaves no record (writeAudit)\n")
    endif()
endforeach()
foreach(_e ${_exempt})
    if(NOT _e IN_LIST _used)
        string(APPEND _faults "  ${_e} is exempt and needs it no more: take it off the list\n")
    endif()
endforeach()

if(_faults)
    message(FATAL_ERROR "Service writes without their record:\n${_faults}")
endif()
message(STATUS "Each of the ${_writes} service functions that write in a transaction leaves its record.")
