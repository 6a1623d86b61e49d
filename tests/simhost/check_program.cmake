# The built simhost from the command line (under the emulator when
# cross-built): --version, --help, a bad option (one line, exit 2), and
# the defaults into a folder: the summary and both files.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(SIMHOST ${EMULATOR} ${SIMHOST})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../common/program_checks.cmake)

run(0 ${SIMHOST} --version)
expect_match("${out}" "^simhost [0-9]+\\.[0-9]+\\.[0-9]+ \\(libtarvik [0-9.]+, libdsp [0-9]+\\)\n$")
run(0 ${SIMHOST} --help)
expect_match("${out}" "^usage: simhost \\[OPTION\\]")
run(2 ${SIMHOST} --rbw fast)
expect_match("${err}" "^simhost: --rbw: [^\n]*'fast'[^\n]*\n$")

run(0 ${SIMHOST})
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
