# Installs the build into a scratch prefix, then configures and builds a
# small C consumer with find_package(<PACKAGE>) and with pkg-config, and
# runs it. PACKAGE defaults to dsp; for dsp the installed dspvec also runs
# on a file, for tarvik the installed simhost starts, each finding the
# installed libraries by its relative run path (the prefix is moved after
# the install to show that).
if(NOT PACKAGE)
  set(PACKAGE dsp)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/first
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
file(RENAME ${WORK_DIR}/first ${prefix})
if(PACKAGE STREQUAL "dsp")
  if(NOT EXISTS ${prefix}/bin/dspvec)
    message(FATAL_ERROR "dspvec was not installed")
  endif()
  file(WRITE ${WORK_DIR}/three.txt "#DSP delta = 0.5\n1 2 3\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/dspvec info ${WORK_DIR}/three.txt
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "\\[3/0.5\\] 1 2 3\n$")
    message(FATAL_ERROR "the installed dspvec does not run: exit ${rc}\n${out}${err}")
  endif()
endif()
if(PACKAGE STREQUAL "tarvik")
  # The reference host comes with the sequencer and starts from the prefix.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/simhost --version
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^simhost [0-9.]+ \\(libtarvik [0-9.]+, libdsp [0-9]+\\)\n$")
    message(FATAL_ERROR "the installed simhost does not start: exit ${rc}\n${out}${err}")
  endif()
endif()
# The libraries that an installed library needs are found in the scratch
# prefix (by the linker and at run time) as they would be in the system's
# library folder.
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib:${prefix}/lib64)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer configure failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer build failed")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer run failed: ${out}")
endif()
# pkg-config route: compile the same program with the flags <PACKAGE>.pc gives.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig:${prefix}/lib64/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ${PACKAGE} OUTPUT_VARIABLE flags RESULT_VARIABLE rc
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not find ${PACKAGE}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  execute_process(COMMAND ${CMAKE_C_COMPILER} ${SOURCE_DIR}/consumer.c ${flags} -o ${WORK_DIR}/consumer-pc
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config build failed")
  endif()
endif()
