# add_c_interface_library: a shared library with a C interface over C++
# internals, built the one way every library of this tree is built.
#
#   add_c_interface_library(<name>
#     VERSION <major.minor.patch>
#     SOURCES <file>...
#     PUBLIC_HEADERS <dir>            # installed; the consumers' include folder
#     EXPORTS <file>                  # the exported C names, one a line
#     [DESCRIPTION <text>]            # for the pkg-config file
#     [INTERNAL_INCLUDE_DIRS <dir>...]  # private to the library and its white-box tests
#     [LINK_INTERNAL <target>...]     # static helpers linked in (not installed)
#     [DEPENDS <library>...]          # libraries of this tree it links against
#     [PARTIAL_EXPORTS])              # not all names built yet: report missing ones
#
# Targets made:
#   <name>_internal_headers  INTERFACE: internal include folders, the
#                            <NAME>_BUILDING_LIBRARY definition and the
#                            LINK_INTERNAL/DEPENDS links.
#                            Link it to compile the library's sources
#                            elsewhere (instrumented builds).
#   <name>_objects           OBJECT: the sources, compiled once, hidden visibility.
#   <name>, <name>::<name>   SHARED: exports exactly the listed names (a version
#                            script generated from the list keeps the rest local).
#   <name>_internal          STATIC: the same objects with the internal headers,
#                            for white-box tests and benchmarks; never installed.
# The test <name>.exports checks the shared library's dynamic symbols against
# the list: a name outside the list fails; a listed name not defined fails
# unless PARTIAL_EXPORTS, where the missing names are reported. Installed:
# the headers, the library, the CMake package (find_package(<name>) gives
# <name>::<name>) and <name>.pc.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/DynamicSymbols.cmake)

set(C_INTERFACE_LIBRARY_DIR ${CMAKE_CURRENT_LIST_DIR})

function(add_c_interface_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PARTIAL_EXPORTS"
    "VERSION;PUBLIC_HEADERS;EXPORTS;DESCRIPTION"
    "SOURCES;INTERNAL_INCLUDE_DIRS;LINK_INTERNAL;DEPENDS")
  foreach(required VERSION SOURCES PUBLIC_HEADERS EXPORTS)
    if(NOT arg_${required})
      message(FATAL_ERROR "add_c_interface_library(${name}): ${required} is required")
    endif()
  endforeach()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_c_interface_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "add_c_interface_library(${name}): VERSION must be major.minor.patch")
  endif()
  set(major ${CMAKE_MATCH_1})
  if(NOT arg_DESCRIPTION)
    set(arg_DESCRIPTION "${name} library")
  endif()
  string(TOUPPER ${name} upper)
  get_filename_component(headers ${arg_PUBLIC_HEADERS} ABSOLUTE)
  get_filename_component(exports ${arg_EXPORTS} ABSOLUTE)

  add_library(${name}_internal_headers INTERFACE)
  target_include_directories(${name}_internal_headers INTERFACE ${headers} ${arg_INTERNAL_INCLUDE_DIRS})
  target_compile_definitions(${name}_internal_headers INTERFACE ${upper}_BUILDING_LIBRARY)
  target_link_libraries(${name}_internal_headers INTERFACE ${arg_LINK_INTERNAL} ${arg_DEPENDS} m)

  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_link_libraries(${name}_objects PRIVATE ${name}_internal_headers)
  set_target_properties(${name}_objects PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  # The version script: the listed names global, everything else (also
  # instantiated standard-library templates) local.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exports})
  read_name_list(names ${exports})
  list(JOIN names ";\n    " lines)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${lines};\n  local: *;\n};\n")

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  add_library(${name}::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${headers}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PRIVATE ${arg_LINK_INTERNAL} ${arg_DEPENDS} m)
  set_target_properties(${name} PROPERTIES
    VERSION ${arg_VERSION} SOVERSION ${major} LINK_DEPENDS ${map})
  # Installed side by side, a library finds the libraries of this tree it
  # depends on in its own folder, wherever the prefix is.
  if(arg_DEPENDS)
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  # The sanitizer runtimes leave symbols for the executable to provide.
  if(NOT RFCORE_SANITIZE)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()

  add_library(${name}_internal STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name}_internal PUBLIC ${name}_internal_headers)

  set(partial OFF)
  if(arg_PARTIAL_EXPORTS)
    set(partial ON)
  endif()
  add_test(NAME ${name}.exports
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${name}> -DLIST=${exports} -DNM=${CMAKE_NM}
            -DPARTIAL=${partial} -P ${C_INTERFACE_LIBRARY_DIR}/check_exports.cmake)

  # Installation: headers, library, CMake package and pkg-config file.
  install(TARGETS ${name} EXPORT ${name}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(DIRECTORY ${headers}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${package_dir})
  set(CONFIG_NAME ${name})
  set(CONFIG_DEPENDENCIES "")
  foreach(dep IN LISTS arg_DEPENDS)
    string(APPEND CONFIG_DEPENDENCIES "find_dependency(${dep})\n")
  endforeach()
  configure_package_config_file(${C_INTERFACE_LIBRARY_DIR}/CInterfaceConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    VERSION ${arg_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    DESTINATION ${package_dir})
  set(PC_NAME ${name})
  set(PC_DESCRIPTION "${arg_DESCRIPTION}")
  set(PC_VERSION ${arg_VERSION})
  set(PC_REQUIRES "")
  if(arg_DEPENDS)
    list(JOIN arg_DEPENDS " " deps)
    set(PC_REQUIRES "Requires.private: ${deps}\n")
  endif()
  configure_file(${C_INTERFACE_LIBRARY_DIR}/CInterface.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
