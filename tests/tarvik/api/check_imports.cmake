# The sequencer calls the vector library only through its ten imported
# routines: every undefined symbol of the shared library that the vector
# library exports must be one of them.
#   cmake -DLIB=<libtarvik> -DDSP_EXPORTS=<dsp export list> [-DNM=<nm>] -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/DynamicSymbols.cmake)
set(allowed dspi_window dspi_swap_halves dspi_zpad dspi_rtoc dspi_rdft dspi_dft dspi_irdft
            dspi_orecon dspb_div dsp_free_internal)
dynamic_symbols(undefined ${LIB} UNDEFINED)
read_name_list(dsp_names ${DSP_EXPORTS})
set(imported "")
foreach(sym IN LISTS undefined)
  if(sym IN_LIST dsp_names)
    list(APPEND imported ${sym})
  endif()
endforeach()
names_outside(extra "${imported}" "${allowed}")
if(extra)
  message(FATAL_ERROR "imports vector routines outside the ten: ${extra}")
endif()
names_outside(unused "${allowed}" "${imported}")
list(LENGTH imported n)
if(unused)
  message(STATUS "${n} of the ten vector routines imported; not used yet: ${unused}")
else()
  message(STATUS "exactly the ten vector routines imported")
endif()
