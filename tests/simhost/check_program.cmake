# The built simhost from the command line (under the emulator when
# cross-built): --version, --help, a bad option (one line, exit 2), and
# the defaults into a folder: the summary and both files.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(SIMHOST ${EMULATOR} ${SIMHOST})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run expect_rc)
  execute_process(COMMAND ${SIMHOST} ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "simhost ${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected '${pattern}' in:\n${text}")
  endif()
endfunction()

run(0 --version)
expect_match("${out}" "^simhost [0-9]+\\.[0-9]+\\.[0-9]+ \\(libtarvik [0-9.]+, libdsp [0-9]+\\)\n$")
run(0 --help)
expect_match("${out}" "^usage: simhost \\[OPTION\\]")
run(2 --rbw fast)
expect_match("${err}" "^simhost: --rbw: [^\n]*'fast'[^\n]*\n$")

run(0)
foreach(line "^simhost: simulated receiver, 1 tone: 101 MHz at -20.00 dB"
             "\nsettings  centre 100 MHz, span 5 MHz, RBW 50 kHz, 137 points"
             "\nplan      record length [0-9]+ samples"
             "\npeak      100.993 MHz at -20.0"
             "\nsweep     1 sweep in "
             "\nfiles     out/trace.csv  out/trace.svg\n$")
  expect_match("${out}" "${line}")
endforeach()
foreach(file trace.csv trace.svg)
  if(NOT EXISTS ${WORK_DIR}/out/${file})
    message(FATAL_ERROR "simhost wrote no out/${file}")
  endif()
endforeach()
