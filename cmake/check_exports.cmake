# Checks the dynamic symbols of a shared library against its export list.
#   cmake -DLIB=<library> -DLIST=<names file> [-DNM=<nm>] [-DPARTIAL=ON] -P check_exports.cmake
# A defined name outside the list fails. A listed name that is not defined
# fails, unless PARTIAL (a library still being built), where the missing
# names are reported.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/DynamicSymbols.cmake)
dynamic_symbols(defined ${LIB} DEFINED)
read_name_list(listed ${LIST})
names_outside(extra "${defined}" "${listed}")
names_outside(missing "${listed}" "${defined}")
list(LENGTH listed total)
list(LENGTH missing nmissing)
math(EXPR found "${total} - ${nmissing}")
if(extra)
  message(FATAL_ERROR "exported outside the C interface: ${extra}")
endif()
if(missing AND NOT PARTIAL)
  message(FATAL_ERROR "listed but not exported: ${missing}")
endif()
if(missing)
  message(STATUS "${found} of ${total} listed routines exported; not built yet: ${missing}")
endif()
