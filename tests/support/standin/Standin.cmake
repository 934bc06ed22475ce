# quorvia_standin_library(<target> SOURCES <file>... [DEFINITIONS <NAME=VALUE>...]
#                         [OUTPUT_NAME <name>])
# A stand-in client library: a shared object exporting a vendor's entry
# points (those marked STANDIN_EXPORT) over the stand-in kit and SQLite. It is
# built for the tests only and never installed.
function(quorvia_standin_library target)
  cmake_parse_arguments(Q "" "OUTPUT_NAME" "SOURCES;DEFINITIONS" ${ARGN})
  add_library(${target} SHARED ${Q_SOURCES})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  if(Q_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${Q_OUTPUT_NAME})
  endif()
  target_compile_definitions(${target} PRIVATE ${Q_DEFINITIONS})
  target_include_directories(${target} PRIVATE
    ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/tests/support/standin)
  # The kit and SQLite stay inside: only the vendor's names are exported.
  target_link_libraries(${target} PRIVATE qv_standin_kit SQLite::SQLite3)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  # A vendor's library is C, whose entry points carry no C++ function type;
  # the stand-in's do, and its handle types are not the driver's own opaque
  # declarations of them, which clang's -fsanitize=function takes for a call
  # through a pointer of the wrong type.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -fno-sanitize=function)
  endif()
endfunction()
