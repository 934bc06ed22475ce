# Helpers shared by every folder of the tree.

# Adds a folder only once it has a CMakeLists.txt of its own, so a layer can be
# laid down before the code that fills it.
function(quorvia_optional_subdirectory dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
  endif()
endfunction()

# quorvia_library(<target> [DIRS <dir>...] [DEPS <target>...] [PUBLIC_DEPS ...])
# A static library made of every .cpp in the given folders (the current folder
# when none is named). Every unit includes headers by path from the roots
# platform/, src/ and the top of the tree ("rtl/SysUtils.h", "dbc/DsClasses.h").
function(quorvia_library target)
  cmake_parse_arguments(Q "" "" "DIRS;DEPS;PUBLIC_DEPS" ${ARGN})
  if(NOT Q_DIRS)
    set(Q_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(d ${Q_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # Headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE
      ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${Q_PUBLIC_DEPS} ${Q_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC
    ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${Q_PUBLIC_DEPS} PRIVATE ${Q_DEPS})
endfunction()

# quorvia_test(<name> DIRS <dir>... LIBS <target>...)
# One GoogleTest program for every .cpp in the folders, registered with CTest.
function(quorvia_test name)
  cmake_parse_arguments(Q "" "" "DIRS;LIBS;PROPERTIES" ${ARGN})
  if(NOT Q_DIRS)
    set(Q_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(d ${Q_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${Q_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${Q_PROPERTIES})
endfunction()
