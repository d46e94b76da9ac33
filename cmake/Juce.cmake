# JUCE 8 source tree, unpacked by scripts/setup.sh into a version-keyed cache
# folder outside the checkout (scripts/build.sh passes the folder it printed).
# Without one given, the pinned version's folder, else the newest JUCE 8
# folder setup.sh unpacked because the pinned version had left the archive.
set(TOVIN_JUCE_VERSION 8.0.6)
if(DEFINED ENV{TOVIN_JUCE_DIR})
  set(_juce_default "$ENV{TOVIN_JUCE_DIR}")
else()
  # The user's cache folder: HOME is usually unset on Windows.
  if(DEFINED ENV{TOVIN_CACHE_DIR})
    set(_juce_cache "$ENV{TOVIN_CACHE_DIR}")
  elseif(DEFINED ENV{HOME})
    set(_juce_cache "$ENV{HOME}/.cache/tovin")
  elseif(DEFINED ENV{LOCALAPPDATA})
    set(_juce_cache "$ENV{LOCALAPPDATA}/tovin")
  elseif(DEFINED ENV{USERPROFILE})
    set(_juce_cache "$ENV{USERPROFILE}/.cache/tovin")
  endif()
  if(DEFINED _juce_cache)
    cmake_path(SET _juce_cache "${_juce_cache}")
    set(_juce_default "${_juce_cache}/juce-${TOVIN_JUCE_VERSION}")
    if(NOT EXISTS "${_juce_default}/CMakeLists.txt")
      file(GLOB _juce_others LIST_DIRECTORIES true "${_juce_cache}/juce-8.*")
      list(FILTER _juce_others INCLUDE REGEX "/juce-8\\.[0-9.]+$")
      if(_juce_others)
        list(SORT _juce_others COMPARE NATURAL ORDER DESCENDING)
        list(GET _juce_others 0 _juce_default)
      endif()
    endif()
  endif()
endif()
set(TOVIN_JUCE_DIR "${_juce_default}" CACHE PATH "JUCE source tree")

if(NOT EXISTS "${TOVIN_JUCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "JUCE not found in \"${TOVIN_JUCE_DIR}\" (TOVIN_JUCE_DIR): pass -DTOVIN_JUCE_DIR=<JUCE 8 source tree>, "
    "or on Debian run scripts/setup.sh, which installs one")
endif()
message(STATUS "Tovin: JUCE from ${TOVIN_JUCE_DIR}")
add_subdirectory("${TOVIN_JUCE_DIR}" juce EXCLUDE_FROM_ALL)

# Debian's JUCE links the system's libpng and libjpeg: juce_add_* targets get
# them automatically, a plain target that compiles JUCE's modules has to ask.
# Upstream JUCE bundles them and has no such target.
function(tovin_link_juce_image_libraries target)
  if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  endif()
endfunction()
