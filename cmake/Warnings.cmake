# Warning flags for the project's own targets (JUCE's module sources get JUCE's
# recommended set instead, through juce::juce_recommended_warning_flags).
function(tovin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual)
endfunction()
