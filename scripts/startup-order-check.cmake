# Run after the Release link of the program: warns when static initialisers of the program, which every start runs,
# are missing from scripts/startup-order.txt. The link then spreads them and what else the start runs over the
# program's code, and a start maps most of its pages: the list wants writing anew with scripts/startup-order.
# Arguments: -DNM=<nm> -DPROGRAM=<program> -DORDER=<startup-order.txt>
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND ${NM} --defined-only ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    return()
endif()
string(REGEX MATCHALL "_GLOBAL__sub_I_[^\n]*" initialisers "${symbols}")
file(STRINGS ${ORDER} listed)
set(missing)
foreach(name IN LISTS initialisers)
    # The cold parts are not run by a start.
    if(NOT name MATCHES "\\.cold$" AND NOT name IN_LIST listed)
        list(APPEND missing ${name})
    endif()
endforeach()
list(LENGTH missing count)
if(count GREATER 0)
    list(JOIN missing " " names)
    message(WARNING "${count} static initialisers of the program are not in scripts/startup-order.txt (${names}): "
                    "a start maps more of the program's pages and takes longer; write the list anew with "
                    "`scripts/startup-order build-bench/orvexa` on a Release build.")
endif()
