# quorvel_add_test(NAME <exe> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable and registers its cases with CTest. Cases
# are listed when ctest runs, so GUI tests are discovered under the X server.
# In the fuzz build the executable is only declared (left out of the build,
# not registered), so the test folders' own settings still apply to it.
# QUORVEL_TEST_TIMEOUT is the limit of one case (longer for sanitizer builds).
set(QUORVEL_TEST_TIMEOUT 120 CACHE STRING "Seconds one test case may run")
function(quorvel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(QUORVEL_FUZZ)
    set_property(DIRECTORY PROPERTY EXCLUDE_FROM_ALL ON)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/Testing/Common)
  # The shared helpers of Testing/Common use the widget toolkit's log.
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Quorvel::wx GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    QUORVEL_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/Testing/Data")
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${QUORVEL_TEST_TIMEOUT})
endfunction()
