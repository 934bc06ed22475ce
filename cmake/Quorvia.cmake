# Helpers shared by every folder of the tree.

# Build speed. Every unit of a library or test program starts from a
# precompiled header of the standard, Qt and GoogleTest headers that nearly
# every unit includes (they are most of what the compiler reads), and the units
# of a target are compiled in batches of QUORVIA_UNITY_BATCH (unity build).
# Units of one target share a batch, so their file-local helpers stay in an
# anonymous namespace under names of their own. Both can be switched off to
# check that each unit still builds alone.
if(QUORVIA_FUZZ)
  set(quorvia_speed_default OFF)
else()
  set(quorvia_speed_default ON)
endif()
option(QUORVIA_PCH "Precompile the standard, Qt and GoogleTest headers" ${quorvia_speed_default})
option(QUORVIA_UNITY "Compile the units of each target in batches" ${quorvia_speed_default})
set(QUORVIA_UNITY_BATCH 16 CACHE STRING "Units per batch of a unity build")
if(QUORVIA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch every unit is an included file, and GCC warns of a class
  # derived from one in an anonymous namespace (a test on its fixture) as it
  # would in a header, where that is a fault.
  add_compile_options(-Wno-subobject-linkage)
endif()

set(QUORVIA_PCH_STD <algorithm> <cmath> <cstdint> <cstdlib> <cstring> <functional> <map>
  <memory> <optional> <set> <stdexcept> <string> <string_view> <unordered_map> <utility> <vector>)
set(QUORVIA_PCH_QT <QApplication> <QEvent> <QFont> <QFontMetrics> <QImage> <QPainter>
  <QPixmap> <QString> <QStyle> <QWidget>)
set(QUORVIA_PCH_TEST <gtest/gtest.h>)

# The target whose precompiled header the targets of one kind share: "std"
# (the database stack), "qt" (windows, controls, reports, the application)
# and the same two for test programs ("std_test", "qt_test"). Its compile
# options are those of the targets that reuse it, so the header stays valid
# for them.
function(quorvia_pch_host kind)
  set(host qv_pch_${kind})
  if(TARGET ${host})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The unit that carries the shared precompiled header.\n")
  add_library(${host} OBJECT ${source})
  set(headers ${QUORVIA_PCH_STD})
  if(kind MATCHES "^qt")
    find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
    target_link_libraries(${host} PRIVATE Qt6::Widgets Qt6::PrintSupport)
    list(APPEND headers ${QUORVIA_PCH_QT})
  endif()
  if(kind MATCHES "_test$")
    target_link_libraries(${host} PRIVATE GTest::gtest)
    list(APPEND headers ${QUORVIA_PCH_TEST})
  endif()
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# quorvia_note_qt(<target> <dep>...): notes the target as one on Qt when it
# links Qt or a target on Qt.
function(quorvia_note_qt target)
  get_property(qt_targets GLOBAL PROPERTY QUORVIA_QT_TARGETS)
  foreach(dep ${ARGN})
    if(dep MATCHES "^Qt6::" OR dep IN_LIST qt_targets)
      set_property(GLOBAL APPEND PROPERTY QUORVIA_QT_TARGETS ${target})
      return()
    endif()
  endforeach()
endfunction()

# quorvia_build_speed(<target> [TEST] DEPS <target>...): the shared
# precompiled header and unity batches for a target that links DEPS.
function(quorvia_build_speed target)
  cmake_parse_arguments(Q "TEST" "" "DEPS" ${ARGN})
  quorvia_note_qt(${target} ${Q_DEPS})
  get_property(qt_targets GLOBAL PROPERTY QUORVIA_QT_TARGETS)
  set(kind std)
  if(target IN_LIST qt_targets)
    set(kind qt)
  endif()
  if(Q_TEST)
    string(APPEND kind _test)
  endif()
  if(QUORVIA_PCH)
    quorvia_pch_host(${kind})
    target_precompile_headers(${target} REUSE_FROM qv_pch_${kind})
  endif()
  if(QUORVIA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${QUORVIA_UNITY_BATCH})
  endif()
endfunction()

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
    quorvia_note_qt(${target} ${Q_PUBLIC_DEPS} ${Q_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC
    ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${Q_PUBLIC_DEPS} PRIVATE ${Q_DEPS})
  quorvia_build_speed(${target} DEPS ${Q_PUBLIC_DEPS} ${Q_DEPS})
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
  # The main function of every test program (tests/support/TestMain.cpp),
  # compiled once and outside the programs' batches.
  if(NOT TARGET qv_test_main)
    add_library(qv_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
    target_link_libraries(qv_test_main PUBLIC GTest::gtest)
    quorvia_build_speed(qv_test_main TEST)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${Q_LIBS} qv_test_main GTest::gtest)
  quorvia_build_speed(${name} TEST DEPS ${Q_LIBS})
  # A test that skips itself is reported skipped through the exit code of
  # tests/support/TestMain.cpp, whose output never holds the skip label that
  # CTest also looks for (gtest prints it for the tests of a suite whose
  # SetUpTestSuite failed, which must fail).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES
    SKIP_RETURN_CODE 77 ${Q_PROPERTIES})
endfunction()

# quorvia_fixture_tests(<name> <server> [DIRS <dir>...] [LIBS <target>...] [PROPERTIES ...])
# Like quorvia_test, for a program whose tests talk to a private database
# server that scripts/<server>-test-server starts and stops. CTest starts that
# server once before the first such test and stops it after the last (fixture
# "quorvia_<server>"), however many programs use it. The tests find the
# server's state file through the environment variable
# QUORVIA_<SERVER>_STATE (tests/support reads it).
function(quorvia_fixture_tests name server)
  cmake_parse_arguments(Q "" "" "DIRS;LIBS;PROPERTIES" ${ARGN})
  string(TOUPPER ${server} SERVER)
  set(fixture quorvia_${server})
  set(state ${CMAKE_BINARY_DIR}/${server}-test-server/server.env)
  get_property(defined GLOBAL PROPERTY QUORVIA_${SERVER}_FIXTURE)
  if(NOT defined)
    set_property(GLOBAL PROPERTY QUORVIA_${SERVER}_FIXTURE TRUE)
    set(script ${CMAKE_SOURCE_DIR}/scripts/${server}-test-server)
    add_test(NAME ${fixture}_start COMMAND ${script} start ${state})
    add_test(NAME ${fixture}_stop COMMAND ${script} stop ${state})
    set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 180)
    set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60)
  endif()
  if(NOT Q_DIRS)
    set(Q_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  # The tests of one program share its tables, so they run one at a time;
  # different programs (with tables of their own) run side by side.
  quorvia_test(${name} DIRS ${Q_DIRS} LIBS ${Q_LIBS} PROPERTIES
    FIXTURES_REQUIRED ${fixture}
    RESOURCE_LOCK ${name}
    ENVIRONMENT QUORVIA_${SERVER}_STATE=${state}
    ${Q_PROPERTIES})
  if(TARGET ${name})
    target_compile_definitions(${name} PRIVATE QUORVIA_${SERVER}_STATE_DEFAULT="${state}")
  endif()
endfunction()

# The private MariaDB server of scripts/mariadb-test-server; its state file
# holds HOST, PORT, SOCKET, USER, PASSWORD, DATABASE and URL lines.
function(quorvia_server_tests name)
  quorvia_fixture_tests(${name} mariadb ${ARGN})
endfunction()

# The private PostgreSQL server of scripts/postgresql-test-server.
function(quorvia_pg_server_tests name)
  quorvia_fixture_tests(${name} postgresql ${ARGN})
endfunction()

# The private Firebird server of scripts/firebird-test-server.
function(quorvia_firebird_server_tests name)
  quorvia_fixture_tests(${name} firebird ${ARGN})
endfunction()

# quorvia_fuzz_target(<name> SOURCES <file>... LIBS <target>...)
# A libFuzzer program (built only with QUORVIA_FUZZ, clang and
# AddressSanitizer); scripts/fuzz builds and runs every program named fuzz_*.
function(quorvia_fuzz_target name)
  cmake_parse_arguments(Q "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${Q_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# quorvia_clock_runs(<target> FILTER <gtest filter> [PROPERTIES ...])
# Runs the named tests of a program again with its clock (tests/support/
# TestClock.h) fixed at the last half second of June and of December, where a
# date read twice would change its semester or its year.
function(quorvia_clock_runs target)
  cmake_parse_arguments(Q "" "FILTER" "PROPERTIES" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(moment "2026-06-30 23:59:59.500" "2026-12-31 23:59:59.500")
    string(SUBSTRING "${moment}" 0 10 day)
    set(test "${target} at ${day} 23:59:59.5")
    add_test(NAME "${test}" COMMAND ${target} "--gtest_filter=${Q_FILTER}")
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT "QUORVIA_TEST_CLOCK=${moment};QT_QPA_PLATFORM=offscreen"
      ${Q_PROPERTIES})
  endforeach()
endfunction()
