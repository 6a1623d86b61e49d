# Runs dspvec on files written by the library: info, conversions both ways
# (the raw file comes back byte for byte), cat, and the errors.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run expect_rc)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected '${pattern}' in:\n${text}")
  endif()
endfunction()

run(0 ${SAMPLE})

run(0 ${DSPVEC} info real.vec)
expect_match("${out}" "real.vec: vector 1: raw layout 3, little-endian, 8-byte elements")
expect_match("${out}" "points  = 3\n  complex = 0\n  delta   = 0.001\n  \\[3/0.001\\] 1 2 12345\n")

run(0 ${DSPVEC} info both.vec)
expect_match("${out}" "vector 2: text\n  points  = 2\n  complex = 1\n  delta   = 0.5")
expect_match("${out}" "\\[2/0.5\\] -1,-0.75 -0.5,-0.25")
if(out MATCHES "vector 3")
  message(FATAL_ERROR "the final newline is not a vector:\n${out}")
endif()

# Raw to text and back gives the same bytes; text to raw to text too.
run(0 ${DSPVEC} convert --text real.vec real.txt)
run(0 ${DSPVEC} convert --raw real.txt real2.vec)
file(READ ${WORK_DIR}/real.vec a HEX)
file(READ ${WORK_DIR}/real2.vec b HEX)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "raw -> text -> raw changed the file")
endif()
run(0 ${DSPVEC} convert --raw cplx.txt cplx.vec)
run(0 ${DSPVEC} convert --text cplx.vec -)
file(READ ${WORK_DIR}/cplx.txt c)
if(NOT out STREQUAL c)
  message(FATAL_ERROR "text -> raw -> text changed the text:\n${out}")
endif()

# cat: the vectors of several files, read back as one stream.
execute_process(COMMAND ${DSPVEC} cat --raw real.vec both.vec cplx.txt OUTPUT_FILE all.vec
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cat --raw: exit ${rc}")
endif()
run(0 ${DSPVEC} info all.vec)
expect_match("${out}" "all.vec: vector 4: raw layout 3.*\\[2/0.5\\] -1,-0.75 -0.5,-0.25\n$")
if(out MATCHES "vector 5")
  message(FATAL_ERROR "cat gave more than four vectors:\n${out}")
endif()
run(0 ${DSPVEC} cat --summary both.vec)
if(NOT out STREQUAL "[3/0.001] 1 2 12345\n[2/0.5] -1,-0.75 -0.5,-0.25\n")
  message(FATAL_ERROR "cat --summary:\n${out}")
endif()

# Errors: missing, damaged and truncated input, wrong usage.
run(1 ${DSPVEC} info missing.vec)
expect_match("${err}" "dspvec: missing.vec: cannot open")
file(WRITE ${WORK_DIR}/bad.txt "1 2 three\n")
run(1 ${DSPVEC} convert --raw bad.txt out.vec)
expect_match("${err}" "bad.txt: vector 1 \\(at byte 0\\): not a readable vector")
execute_process(COMMAND head -c 30 real.vec OUTPUT_FILE short.vec WORKING_DIRECTORY ${WORK_DIR})
run(1 ${DSPVEC} cat short.vec)
expect_match("${err}" "short.vec: vector 1")
run(2 ${DSPVEC} convert --summary real.vec x)
run(2 ${DSPVEC} frobnicate)
run(2 ${DSPVEC})
