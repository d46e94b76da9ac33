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

# The processor's threading tests under ThreadSanitizer: the plug-in's own
# sources (processor, editor, DSP core) and the JUCE modules they use, all
# compiled with -fsanitize=thread into one executable, so that a race inside
# the framework's calls is seen too. JUCE's sources get no warning flags of
# ours; the project's sources are checked in the ordinary build.
function(tovin_processor_tsan_test name)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(STATUS "${name}: ThreadSanitizer needs GCC or Clang; not built")
    return()
  endif()
  file(GLOB plugin_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/engine/*.cpp"
    "${CMAKE_SOURCE_DIR}/engine/dsp/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/views/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/controls/*.cpp")
  add_executable(${name} ${plugin_sources} ${ARGN} "${CMAKE_SOURCE_DIR}/tests/support/JuceTestMain.cpp")
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/engine")
  target_compile_definitions(${name} PRIVATE
    JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
  target_compile_options(${name} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -g1 -O1)
  target_link_options(${name} PRIVATE -fsanitize=thread)
  target_link_libraries(${name} PRIVATE juce::juce_audio_processors juce::juce_dsp juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    GTest::gtest Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  # Any report fails the test.
  set_tests_properties(${name} PROPERTIES LABELS tsan
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1;HOME=${CMAKE_CURRENT_BINARY_DIR}/home")
endfunction()
