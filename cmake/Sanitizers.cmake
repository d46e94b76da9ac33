# Sanitizer builds of single test files: the DSP core's sources and the test
# file compiled together with -fsanitize into an executable of its own, run by
# CTest under a label of its own (ctest -L tsan, ctest -L asan). The
# allocation guard stays out: it replaces malloc, as the sanitizers do.
option(TOVIN_SANITIZER_TESTS "Build and run the sanitizer test executables" ON)

function(tovin_sanitized_test name sanitizer label test_source)
  file(GLOB dsp_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/engine/dsp/*.cpp")
  add_executable(${name} ${dsp_sources} ${test_source})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/engine")
  target_compile_options(${name} PRIVATE -fsanitize=${sanitizer} -fno-omit-frame-pointer -g -O1)
  target_link_options(${name} PRIVATE -fsanitize=${sanitizer})
  target_link_libraries(${name} PRIVATE GTest::gtest_main Threads::Threads)
  tovin_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  # Any report fails the test.
  set_tests_properties(${name} PROPERTIES LABELS ${label}
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1;ASAN_OPTIONS=halt_on_error=1 detect_leaks=1")
endfunction()
