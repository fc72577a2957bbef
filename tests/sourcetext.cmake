# What the fences read of a source file. source_text(<out> <text>) sets <out> to the text with its comments left out
# and adjacent string literals joined into one, every line where it was: "… FROM " "accounts", a literal continued on
# the next line, and QStringLiteral("… FROM ") + QStringLiteral("accounts") are each one literal. sql_text(<out>
# <text>) does the same, empties the messages of the log and turns the escapes \n, \r and \t into blanks, for the
# SQL of the literals.
# sql_word(<out> <WORDS>) sets <out> to a pattern of the words in any case, with any white space between them.
# Usage: include() it from a fence's script.

function(source_text out text)
    # A leading line end, so that a comment on the first line follows one; taken off again at the end.
    string(PREPEND text "\n")
    # Comments: a /* … */ on one line, and a // after a blank or a sign (so not the one of "https://").
    string(REGEX REPLACE "/\\*([^*\n]|\\*+[^*/\n])*\\*+/" " " text "${text}")
    string(REGEX REPLACE "([\n \t;{}(),])//[^\n]*" "\\1" text "${text}")
    # The end of a literal, white space (and a closing parenthesis, a + or % and the call of the next literal), and
    # the next literal: one literal, the white space moved after it so that every line end stays.
    set(_ws "[ \t\r\n]*")
    set(_body "(([^\"\\\\\n]|\\\\.)*)\"")
    set(_adjacent "([^\\\\])\"(${_ws})\"${_body}")
    set(_added "([^\\\\])\"(${_ws})\\)?(${_ws})[+%](${_ws})([A-Za-z_][A-Za-z_0-9:]*[ \t]*\\()?(${_ws})\"${_body}")
    while(TRUE)
        set(_before "${text}")
        string(REGEX REPLACE "${_adjacent}" "\\1\\3\"\\2" text "${text}")
        string(REGEX REPLACE "${_added}" "\\1\\7\"\\2\\3\\4\\6" text "${text}")
        if(text STREQUAL _before)
            break()
        endif()
    endwhile()
    string(SUBSTRING "${text}" 1 -1 text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(sql_text out text)
    source_text(text "${text}")
    # The messages of the log are English prose, never SQL ("… missing from the resources").
    string(REGEX REPLACE "(qWarning|qDebug|qInfo|qCritical|qFatal)\\(\"([^\"\\\\\n]|\\\\.)*\"" "\\1(\"\"" text
           "${text}")
    string(REGEX REPLACE "\\\\[nrt]" " " text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(sql_word out words)
    string(REPLACE " " ";" words "${words}")
    set(_pattern "")
    foreach(_word ${words})
        if(NOT _pattern STREQUAL "")
            string(APPEND _pattern "[ \t\r\n]+")
        endif()
        string(LENGTH "${_word}" _length)
        math(EXPR _last "${_length} - 1")
        foreach(_i RANGE ${_last})
            string(SUBSTRING "${_word}" ${_i} 1 _c)
            string(TOUPPER "${_c}" _upper)
            string(TOLOWER "${_c}" _lower)
            if(_upper STREQUAL _lower)
                string(APPEND _pattern "${_c}")
            else()
                string(APPEND _pattern "[${_upper}${_lower}]")
            endif()
        endforeach()
    endforeach()
    set(${out} "${_pattern}" PARENT_SCOPE)
endfunction()
