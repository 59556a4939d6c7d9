# CPack runs this after its install step has staged the files (that step rewrites the executable,
# which would break an earlier signature) and before it makes the disk image: every app bundle
# staged is signed there, so the image carries the signed app.
include(${CMAKE_CURRENT_LIST_DIR}/macos_signing.cmake)

file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "\\.app$")
list(FILTER staged EXCLUDE REGEX "\\.app/")
if(NOT staged)
  message(FATAL_ERROR "No app bundle was staged in “${CPACK_TEMPORARY_DIRECTORY}” to sign.")
endif()
foreach(bundle IN LISTS staged)
  zarpel_sign_bundle("${bundle}" "${CPACK_ZARPEL_CODESIGN_IDENTITY}" "${CPACK_ZARPEL_ENTITLEMENTS}")
endforeach()
