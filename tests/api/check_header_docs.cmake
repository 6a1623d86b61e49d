# Every declaration of the public header carries a comment: the lines
# above it, back to the comment, are only other declarations of its group.
file(READ ${HEADER} text)
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(undocumented "")
# What the last line was: a comment, a documented or an undocumented
# declaration, or something else.
set(state "other")
foreach(line IN LISTS lines)
  if(line MATCHES "^DSP_API ")
    if(state STREQUAL "comment" OR state STREQUAL "documented")
      set(state "documented")
    else()
      string(REPLACE "<semicolon>" ";" line "${line}")
      string(APPEND undocumented "\n  ${line}")
      set(state "undocumented")
    endif()
  elseif(line MATCHES "\\*/$")
    set(state "comment")
  elseif(line MATCHES "^ +[^ *]" AND state MATCHES "documented$")
    # the continuation of a long declaration
  else()
    set(state "other")
  endif()
endforeach()
if(undocumented)
  message(FATAL_ERROR "declarations of ${HEADER} without a comment:${undocumented}")
endif()
