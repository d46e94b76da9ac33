# Warning flags for the project's own targets (JUCE's module sources get JUCE's
# recommended set instead, through juce::juce_recommended_warning_flags).
function(tovin_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual)
  endif()
endfunction()
