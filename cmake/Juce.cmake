# JUCE 8 source tree, unpacked by scripts/setup.sh into a version-keyed cache
# folder outside the checkout.
set(TOVIN_JUCE_VERSION 8.0.6)
if(DEFINED ENV{TOVIN_JUCE_DIR})
  set(_juce_default "$ENV{TOVIN_JUCE_DIR}")
elseif(DEFINED ENV{TOVIN_CACHE_DIR})
  set(_juce_default "$ENV{TOVIN_CACHE_DIR}/juce-${TOVIN_JUCE_VERSION}")
else()
  set(_juce_default "$ENV{HOME}/.cache/tovin/juce-${TOVIN_JUCE_VERSION}")
endif()
set(TOVIN_JUCE_DIR "${_juce_default}" CACHE PATH "JUCE source tree")

if(NOT EXISTS "${TOVIN_JUCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "JUCE not found in ${TOVIN_JUCE_DIR}: run scripts/setup.sh first")
endif()
add_subdirectory("${TOVIN_JUCE_DIR}" juce EXCLUDE_FROM_ALL)
