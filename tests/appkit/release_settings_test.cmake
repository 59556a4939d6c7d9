# A release configure refuses placeholder settings, naming them, and takes real ones or an
# explicit preview. Run as: cmake -DSOURCE=<project> -DWORK=<folder> -P release_settings_test.cmake
cmake_minimum_required(VERSION 3.25)
set(real "-DsupportAddress=help@zarpel.com^-DhelpPageURL=https://zarpel.com/powerpoint^-DbundleIdentifier=com.zarpel.setup")
# Each case: its name, whether the configure must succeed, the names its message must give, then
# its arguments, apart by "^".
set(cases
  "placeholders|FAIL|supportAddress, helpPageURL, bundleIdentifier|"
  "one placeholder left|FAIL|helpPageURL|-DsupportAddress=help@zarpel.com^-DbundleIdentifier=com.zarpel.setup"
  "a reserved domain of another form|FAIL|supportAddress, helpPageURL, bundleIdentifier|-DsupportAddress=a@b.example.org^-DhelpPageURL=https://www.example.com/powerpoint^-DbundleIdentifier=com.example.setup"
  "real settings|OK||${real}"
  "a preview|OK||-DZARPEL_PREVIEW=ON"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 verdict)
  list(GET fields 2 named)
  list(GET fields 3 arguments)
  string(REPLACE "^" ";" arguments "${arguments}")
  file(REMOVE_RECURSE "${WORK}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}" -G Ninja -DZARPEL_RELEASE=ON
            -DZARPEL_BUILD_GUI=OFF -DZARPEL_BUILD_TESTS=OFF ${arguments}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  if(verdict STREQUAL "OK" AND NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: the release configure failed: ${output}")
  elseif(verdict STREQUAL "FAIL")
    if(result EQUAL 0)
      message(FATAL_ERROR "${name}: the release configure accepted placeholder settings")
    endif()
    string(FIND "${output}" "still has placeholder settings: ${named}." at)
    if(at EQUAL -1 OR NOT output MATCHES "ZARPEL_PREVIEW=ON")
      message(FATAL_ERROR "${name}: the message does not name ${named} and the preview: ${output}")
    endif()
  endif()
  message(STATUS "${name}: ${verdict}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
