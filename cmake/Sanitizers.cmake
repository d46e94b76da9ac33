include_guard(GLOBAL)

# GCC and Clang take -fsanitize; MSVC's own AddressSanitizer is not wired up here.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
  set(TOVIN_HAS_SANITIZERS ON)
else()
  set(TOVIN_HAS_SANITIZERS OFF)
endif()

# The whole project (JUCE's modules included) built with sanitizers, e.g.
# -DTOVIN_SANITIZE=address,undefined. Every report ends the process that made
# it: scripts/test.sh sets the runtime options, and the build makes UBSan
# reports fatal.
set(TOVIN_SANITIZE "" CACHE STRING "Sanitizers for the whole build (e.g. address,undefined); empty for none")
if(TOVIN_SANITIZE)
  if(NOT TOVIN_HAS_SANITIZERS)
    message(FATAL_ERROR "TOVIN_SANITIZE needs GCC or Clang")
  endif()
  add_compile_options(-fsanitize=${TOVIN_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TOVIN_SANITIZE})
  # The plug-in is a shared module linked with --no-undefined, so it needs the
  # runtime as a shared library, shared with the executables (GCC's default).
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
      OUTPUT_VARIABLE _tovin_sanitizer_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_link_options(-shared-libsan "LINKER:-rpath,${_tovin_sanitizer_runtime_dir}")
  endif()
  message(STATUS "Tovin: the whole build runs under -fsanitize=${TOVIN_SANITIZE}")
endif()

# Sanitizer builds of single test files: the DSP core's sources and the test
# file compiled together with -fsanitize into an executable of its own, run by
# CTest under a label of its own (ctest -L tsan, ctest -L asan). The
# allocation guard stays out: it replaces malloc, as the sanitizers do. They
# cannot be mixed with a whole-build sanitizer, which covers them anyway.
if(TOVIN_HAS_SANITIZERS AND NOT TOVIN_SANITIZE)
  set(_tovin_sanitizer_tests_default ON)
else()
  set(_tovin_sanitizer_tests_default OFF)
endif()
option(TOVIN_SANITIZER_TESTS "Build and run the sanitizer test executables" ${_tovin_sanitizer_tests_default})
if(TOVIN_SANITIZER_TESTS AND (TOVIN_SANITIZE OR NOT TOVIN_HAS_SANITIZERS))
  message(STATUS "Tovin: sanitizer test executables skipped (they need GCC or Clang and no whole-build sanitizer)")
  set(TOVIN_SANITIZER_TESTS OFF)
endif()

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
  file(GLOB plugin_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/engine/*.cpp"
    "${CMAKE_SOURCE_DIR}/engine/dsp/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/views/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/controls/*.cpp")
  add_executable(${name} ${plugin_sources} ${ARGN} "${CMAKE_SOURCE_DIR}/tests/support/JuceTestMain.cpp")
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/engine" "${CMAKE_SOURCE_DIR}/tests/support")
  target_compile_definitions(${name} PRIVATE
    JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
  target_compile_options(${name} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -g1 -O1)
  target_link_options(${name} PRIVATE -fsanitize=thread)
  target_link_libraries(${name} PRIVATE juce::juce_audio_processors juce::juce_dsp GTest::gtest Threads::Threads)
  tovin_link_juce_image_libraries(${name})
  add_test(NAME ${name} COMMAND ${name})
  # Any report fails the test.
  set_tests_properties(${name} PROPERTIES LABELS tsan
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1;HOME=${CMAKE_CURRENT_BINARY_DIR}/home")
endfunction()
