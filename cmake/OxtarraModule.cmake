# A test program's own sources hold test bodies and tables of cases: they run little code, yet under the sanitizers
# the optimiser takes about three times as long over them as -O0 does. They are compiled at this level; the
# libraries they test keep the build type's. Empty: the build type's level for everything.
set(OXTARRA_TEST_PROGRAM_OPTIMIZE "-O0" CACHE STRING "Optimisation flag for the test programs' own sources")
function(oxtarra_test_program TARGET)
  if(OXTARRA_TEST_PROGRAM_OPTIMIZE)
    target_compile_options(${TARGET} PRIVATE ${OXTARRA_TEST_PROGRAM_OPTIMIZE})
  endif()
endfunction()

# One static library per module: Public/ is its include path, Private/ its sources, Tests/ its GoogleTest
# program (one CTest test per test case, so every test runs in a fresh process with fresh singletons).
function(oxtarra_module NAME)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE SOURCES CONFIGURE_DEPENDS ${ARG_DIR}/Private/*.cpp)
  add_library(${NAME} STATIC ${SOURCES})
  target_include_directories(${NAME} PUBLIC ${ARG_DIR}/Public PRIVATE ${ARG_DIR}/Private)
  target_link_libraries(${NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(OXTARRA_TESTS AND EXISTS ${ARG_DIR}/Tests)
    file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS ${ARG_DIR}/Tests/*.cpp)
    if(TEST_SOURCES)
      add_executable(${NAME}Tests ${TEST_SOURCES})
      oxtarra_test_program(${NAME}Tests)
      target_include_directories(${NAME}Tests PRIVATE ${ARG_DIR}/Tests ${ARG_DIR}/Private)
      target_link_libraries(${NAME}Tests PRIVATE ${NAME} ${ARG_TEST_DEPS} OxtarraTestMain GTest::gtest GTest::gmock)
      target_compile_definitions(${NAME}Tests PRIVATE
        OXTARRA_SHARED_DIR="${OXTARRA_SHARED_DIR}"
        OXTARRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        OXTARRA_BINARY_DIR="${CMAKE_BINARY_DIR}")
      gtest_discover_tests(${NAME}Tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "OXTARRA_TEST=1")
    endif()
  endif()
endfunction()
