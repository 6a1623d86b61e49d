# Name lists and a shared library's dynamic symbols, for the library
# build and for the scripts that check what a library exports and imports.
include_guard(GLOBAL)

# read_name_list(<var> <file>): the C names of <file>, one a line (other
# lines, comments and blanks, are passed over).
function(read_name_list var file)
  file(STRINGS ${file} names REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
  set(${var} "${names}" PARENT_SCOPE)
endfunction()

# dynamic_symbols(<var> <library> DEFINED|UNDEFINED): the names, without
# version, of the dynamic symbols <library> defines (code and data; not the
# markers the linker adds) or takes from other libraries, read with ${NM}
# (default nm). Fails the script when nm fails.
function(dynamic_symbols var lib which)
  set(nm ${NM})
  if(NOT nm)
    set(nm nm)
  endif()
  if(which STREQUAL "DEFINED")
    set(option --defined-only)
    set(pattern "^[0-9a-fA-F]+ [TWiVDBR] ([^@ ]+)")
  elseif(which STREQUAL "UNDEFINED")
    set(option --undefined-only)
    set(pattern "U ([^@ ]+)")
  else()
    message(FATAL_ERROR "dynamic_symbols: DEFINED or UNDEFINED, not ${which}")
  endif()
  execute_process(COMMAND ${nm} -D ${option} ${lib} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${nm} failed on ${lib}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${pattern}")
      set(sym ${CMAKE_MATCH_1})
      if(which STREQUAL "DEFINED"
         AND sym MATCHES "^(_init|_fini|_edata|_end|__bss_start|__bss_start__|__bss_end__|_bss_end__|__end__)$")
        continue()
      endif()
      list(APPEND symbols ${sym})
    endif()
  endforeach()
  set(${var} "${symbols}" PARENT_SCOPE)
endfunction()

# names_outside(<var> <names> <of>): the items of the list <names> that are
# not in the list <of>, in their order.
function(names_outside var names of)
  set(outside "")
  foreach(name IN LISTS names)
    if(NOT name IN_LIST of)
      list(APPEND outside ${name})
    endif()
  endforeach()
  set(${var} "${outside}" PARENT_SCOPE)
endfunction()
