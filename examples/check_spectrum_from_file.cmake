# The spectrum example on tone files written by the library: the strong
# tone's bin, frequency and level, for a real and a complex record; a file
# that is not there gives the usage line and exit 1.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${EMULATOR} ${SAMPLE} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the sample files failed")
endif()
foreach(case "tone.vec|0|strongest bin 100 of 513: frequency 781.25, level -6.02 dB\n"
             "ctone.vec|0|strongest bin -64 of 512: frequency -1000, level -12.04 dB\n"
             "missing.vec|1|")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 expect_rc)
  list(GET case 2 expect_out)
  execute_process(COMMAND ${EMULATOR} ${EXAMPLE} ${file} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc OR NOT out STREQUAL expect_out)
    message(FATAL_ERROR "spectrum_from_file ${file}: exit ${rc}, output:\n${out}${err}")
  endif()
endforeach()
