find_package(GTest REQUIRED)
include(GoogleTest)

# vellora_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS unit|golden|e2e ...])
# One executable per call; every test case is its own process, so process-wide state starts fresh.
function(vellora_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vellora_options GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE VELLORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             VELLORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME} PROPERTIES LABELS "${T_LABELS}" DISCOVERY_TIMEOUT 60)
endfunction()
