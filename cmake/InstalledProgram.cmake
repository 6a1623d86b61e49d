# install_program(<target>): installs an executable of this tree into the
# binary folder with a run path relative to itself ($ORIGIN/../lib), so the
# installed program finds the installed libraries wherever the prefix is
# (also after the prefix folder is moved) without LD_LIBRARY_PATH.
include_guard(GLOBAL)
include(GNUInstallDirs)

function(install_program target)
  file(RELATIVE_PATH to_libraries ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libraries}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
