# A static library that compiles JUCE modules must link them PRIVATE (linking
# them PUBLIC would compile every module again in each consumer). The INTERFACE
# target made here lets consumers link the library and still see its include
# paths and compile definitions.
function(tovin_reexport library interface_target)
  add_library(${interface_target} INTERFACE)
  target_link_libraries(${interface_target} INTERFACE ${library})
  target_include_directories(${interface_target} INTERFACE
    $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${interface_target} INTERFACE
    $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()
