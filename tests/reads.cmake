# Fails when code outside services and core reads a table of the company file by SQL of its own, except the reads
# listed here, and when a listed read is no longer in its file: the list only shrinks as reads move to services.
# A read is a table named after FROM or JOIN in the file's text.
# Usage: cmake -DSRC=<the src folder> -P reads.cmake
cmake_minimum_required(VERSION 3.24)

# The reads outside services and core: "file:table".
set(_allowed
    "app/appbackup.cpp:audit_log"
    "ui/documentvat.cpp:documents"
    "ui/documentvat.cpp:entries"
    "ui/formkit.cpp:accounts"
    "ui/forms.cpp:users"
    "ui/formsanalysis.cpp:doc_types"
    "ui/formsassets.cpp:employees"
    "ui/formsassets.cpp:tax_categories"
    "ui/formsattachments.cpp:documents"
    "ui/formsattachments.cpp:fixed_assets"
    "ui/formsattachments.cpp:partners"
    "ui/formsdeclarations.cpp:absences"
    "ui/formsdeclarationsplits.cpp:employee_agreements"
    "ui/formsledger.cpp:accounts"
    "ui/formsledger.cpp:dimension_values"
    "ui/formsloans.cpp:loan_schedule"
    "ui/formsnomenclature.cpp:doc_series"
    "ui/formsnomenclature.cpp:doc_types"
    "ui/formspartners.cpp:currencies"
    "ui/formspartners.cpp:price_lists"
    "ui/formspayrollstaff.cpp:dimensions"
    "ui/formssaft.cpp:accounts"
    "ui/formssaft.cpp:partners"
    "ui/formssaft.cpp:saft_accounts"
    "ui/formssales.cpp:accounts"
    "ui/formsstock.cpp:stock_items"
    "ui/formsstockmoves.cpp:documents"
    "ui/formsstockmoves.cpp:partners"
    "ui/formsstockmoves.cpp:stock_lots"
    "ui/formsstockmoves.cpp:stock_moves"
    "ui/formstax.cpp:documents"
    "ui/formstax.cpp:entries"
    "ui/formsvatregimes.cpp:partners"
    "ui/journalmodel.cpp:entries"
    "ui/journalmodelload.cpp:documents"
    "ui/journalmodelload.cpp:entries"
    "ui/journalmodelload.cpp:partners"
    "views/accountableview.cpp:documents"
    "views/accountableview.cpp:employees"
    "views/accountableview.cpp:entries"
    "views/ageingviews.cpp:partners"
    "views/analysisviews.cpp:accounts"
    "views/analysisviews.cpp:partners"
    "views/assetviews.cpp:documents"
    "views/assistantviews.cpp:report_schedules"
    "views/cardviews.cpp:accounts"
    "views/closingviews.cpp:periods"
    "views/currencyviews.cpp:exchange_rates"
    "views/documentprinting.cpp:stock_items"
    "views/help.cpp:legal_params"
    "views/nomenclatureviews.cpp:doc_series"
    "views/nomenclatureviews.cpp:doc_types"
    "views/nomenclatureviews.cpp:documents"
    "views/nomenclatureviews.cpp:partners"
    "views/nomenclatureviews.cpp:vat_deals"
    "views/salesviews.cpp:payment_orders"
    "views/statementpackage.cpp:documents"
    "views/stockviews.cpp:documents"
    "views/stockviews.cpp:entries"
    "views/stockviews.cpp:partners"
    "views/stockviews.cpp:stock_items"
    "views/tradeviews.cpp:documents"
    "views/tradeviews.cpp:partners"
    "views/tradeviews.cpp:trade_invoices"
    "views/vatviews.cpp:documents"
    "views/vatviews.cpp:partners"
    "views/vatviews.cpp:vat_entries")

set(_found "")
set(_faults "")
file(GLOB_RECURSE _files "${SRC}/*.h" "${SRC}/*.cpp")
foreach(_file ${_files})
    file(RELATIVE_PATH _rel "${SRC}" "${_file}")
    if(_rel MATCHES "^(core|services)/")
        continue()
    endif()
    file(READ "${_file}" _content)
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
