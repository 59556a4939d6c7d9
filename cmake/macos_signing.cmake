# Signs the Mac app bundle and its disk image, and notarizes the image. CPack calls it through
# cmake/cpack_sign_bundle.cmake (on the staged bundle, after its install step, which rewrites the
# executable) and cmake/cpack_sign_image.cmake (on the finished .dmg). Each step also runs alone:
#
#   cmake -D ACTION=bundle -D BUNDLE=<app> -D IDENTITY=<identity> -D ENTITLEMENTS=<plist> -P cmake/macos_signing.cmake
#   cmake -D ACTION=image -D IMAGE=<dmg> -D IDENTITY=<identity> [-D NOTARY_PROFILE=<profile>]
#         [-D NOTARY_KEYCHAIN=<keychain>] -P cmake/macos_signing.cmake
#
# IDENTITY "-" signs ad hoc: the app still runs in the App Sandbox with the hardened runtime, as
# users run it, but only on the machine that trusts it. A Developer ID identity ("Developer ID
# Application: …") signs with a secure timestamp, which notarization requires. NOTARY_PROFILE is
# a keychain profile made by `xcrun notarytool store-credentials`; without one nothing is
# submitted.

cmake_policy(VERSION 3.25)

# Mach-O files start with one of these, in either byte order, thin or universal ("fat").
set(zarpel_macho_magics feedface feedfacf cefaedfe cffaedfe cafebabe bebafeca cafebabf bfbafeca)
# Folders that are code of their own and carry their own signature.
set(zarpel_nested_bundle_pattern "\\.(app|appex|bundle|framework|plugin|xpc)$")

function(zarpel_require_tool variable name)
  find_program(${variable} ${name})
  if(NOT ${variable})
    message(FATAL_ERROR "Signing needs “${name}”, which comes with Xcode's command-line tools, and it was not found.")
  endif()
endfunction()

function(zarpel_run)
  string(JOIN " " shown ${ARGN})
  message(STATUS "${shown}")
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "“${shown}” failed (${result}).")
  endif()
endfunction()

# The options every signature here carries: a secure timestamp unless the signature is ad hoc
# (Apple's timestamp service answers only for a real identity).
function(zarpel_signing_options identity out)
  if(identity STREQUAL "")
    message(FATAL_ERROR "No signing identity given: “-” signs ad hoc, or name a Developer ID Application identity.")
  endif()
  set(options --force --sign "${identity}")
  if(identity STREQUAL "-")
    list(APPEND options --timestamp=none)
  else()
    list(APPEND options --timestamp)
  endif()
  set(${out} "${options}" PARENT_SCOPE)
endfunction()

function(zarpel_is_macho path out)
  file(READ "${path}" head LIMIT 4 HEX)
  if(head IN_LIST zarpel_macho_magics)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(zarpel_bundle_executable bundle out)
  set(plist "${bundle}/Contents/Info.plist")
  if(NOT EXISTS "${plist}")
    message(FATAL_ERROR "“${bundle}” is not an app bundle: it has no Contents/Info.plist.")
  endif()
  file(READ "${plist}" text)
  if(NOT text MATCHES "<key>CFBundleExecutable</key>[ \t\r\n]*<string>([^<]+)</string>")
    message(FATAL_ERROR "“${plist}” names no CFBundleExecutable.")
  endif()
  set(executable "${bundle}/Contents/MacOS/${CMAKE_MATCH_1}")
  if(NOT EXISTS "${executable}")
    message(FATAL_ERROR "The bundle's executable “${executable}” does not exist.")
  endif()
  set(${out} "${executable}" PARENT_SCOPE)
endfunction()

# Every piece of code inside the bundle that is signed on its own (nested bundles, libraries,
# helper executables), the deepest first, so that nothing is signed before what it contains.
function(zarpel_nested_code bundle executable out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${bundle}/Contents/*")
  set(found)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}" OR entry STREQUAL executable OR entry MATCHES "/_CodeSignature(/|$)")
      continue()
    endif()
    if(IS_DIRECTORY "${entry}")
      if(entry MATCHES "${zarpel_nested_bundle_pattern}")
        list(APPEND found "${entry}")
      endif()
      continue()
    endif()
    zarpel_is_macho("${entry}" macho)
    if(macho)
      list(APPEND found "${entry}")
    endif()
  endforeach()
  # Sort by depth (number of "/"), deepest first; alphabetically within a depth.
  set(keyed)
  foreach(path IN LISTS found)
    string(REGEX REPLACE "[^/]" "" slashes "${path}")
    string(LENGTH "${slashes}" depth)
    math(EXPR inverse "1000 - ${depth}")
    list(APPEND keyed "${inverse}|${path}")
  endforeach()
  list(SORT keyed COMPARE NATURAL)
  list(TRANSFORM keyed REPLACE "^[0-9]+\\|" "")
  set(${out} "${keyed}" PARENT_SCOPE)
endfunction()

# Inside out: each nested piece of code, then the bundle with the entitlements (the App Sandbox
# is in force only through them), then a strict check of the whole.
function(zarpel_sign_bundle bundle identity entitlements)
  if(NOT IS_DIRECTORY "${bundle}")
    message(FATAL_ERROR "The app bundle “${bundle}” does not exist.")
  endif()
  if(NOT EXISTS "${entitlements}")
    message(FATAL_ERROR "The entitlements file “${entitlements}” does not exist.")
  endif()
  get_filename_component(bundle "${bundle}" ABSOLUTE)
  zarpel_signing_options("${identity}" options)
  # Code in the bundle runs with the hardened runtime, which notarization requires.
  list(APPEND options --options runtime)
  zarpel_require_tool(codesign_tool codesign)
  zarpel_bundle_executable("${bundle}" executable)
  zarpel_nested_code("${bundle}" "${executable}" nested)
  foreach(code IN LISTS nested)
    zarpel_run("${codesign_tool}" ${options} "${code}")
  endforeach()
  zarpel_run("${codesign_tool}" ${options} --entitlements "${entitlements}" "${bundle}")
  zarpel_run("${codesign_tool}" --verify --deep --strict --verbose=2 "${bundle}")
endfunction()

function(zarpel_sign_image image identity)
  if(NOT EXISTS "${image}")
    message(FATAL_ERROR "The disk image “${image}” does not exist.")
  endif()
  zarpel_signing_options("${identity}" options)
  zarpel_require_tool(codesign_tool codesign)
  zarpel_run("${codesign_tool}" ${options} "${image}")
  zarpel_run("${codesign_tool}" --verify --strict --verbose=2 "${image}")
endfunction()

# `notarytool submit --wait` exits with 0 whatever Apple's verdict, so the verdict is read from
# its answer: only "Accepted" goes on to stapling; any other prints Apple's log and fails.
function(zarpel_notarize image profile keychain)
  zarpel_require_tool(xcrun_tool xcrun)
  set(credentials --keychain-profile "${profile}")
  if(NOT keychain STREQUAL "")
    list(APPEND credentials --keychain "${keychain}")
  endif()
  message(STATUS "Submitting “${image}” for notarization and waiting for the answer")
  execute_process(
    COMMAND "${xcrun_tool}" notarytool submit "${image}" ${credentials} --wait --output-format json
    OUTPUT_VARIABLE answer RESULT_VARIABLE result)
  message(STATUS "${answer}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Submitting “${image}” for notarization failed (${result}).")
  endif()
  string(JSON status ERROR_VARIABLE unreadable GET "${answer}" status)
  if(unreadable)
    message(FATAL_ERROR "The notary service's answer for “${image}” could not be read: ${unreadable}")
  endif()
  if(NOT status STREQUAL "Accepted")
    string(JSON id ERROR_VARIABLE no_id GET "${answer}" id)
    if(NOT no_id)
      execute_process(COMMAND "${xcrun_tool}" notarytool log "${id}" ${credentials})
    endif()
    message(FATAL_ERROR "Notarization of “${image}” ended with the status “${status}”.")
  endif()
  zarpel_run("${xcrun_tool}" stapler staple "${image}")
  zarpel_run("${xcrun_tool}" stapler validate "${image}")
endfunction()

function(zarpel_sign_and_notarize_image image identity profile keychain)
  if(NOT profile STREQUAL "" AND identity STREQUAL "-")
    message(FATAL_ERROR "Notarization needs a Developer ID signature, and “${image}” would be signed ad hoc.")
  endif()
  zarpel_sign_image("${image}" "${identity}")
  if(profile STREQUAL "")
    message(STATUS "No notarization profile given: “${image}” is signed, not notarized.")
    return()
  endif()
  zarpel_notarize("${image}" "${profile}" "${keychain}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(ACTION STREQUAL "bundle")
    zarpel_sign_bundle("${BUNDLE}" "${IDENTITY}" "${ENTITLEMENTS}")
  elseif(ACTION STREQUAL "image")
    zarpel_sign_and_notarize_image("${IMAGE}" "${IDENTITY}" "${NOTARY_PROFILE}" "${NOTARY_KEYCHAIN}")
  else()
    message(FATAL_ERROR "ACTION must be “bundle” or “image”, not “${ACTION}”.")
  endif()
endif()
