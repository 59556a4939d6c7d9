# CPack runs this once the disk image is made, before it copies it to its place: the image is
# signed, and notarized and stapled when a notarization profile is given.
include(${CMAKE_CURRENT_LIST_DIR}/macos_signing.cmake)

if(NOT CPACK_PACKAGE_FILES)
  message(FATAL_ERROR "CPack made no disk image to sign.")
endif()
foreach(image IN LISTS CPACK_PACKAGE_FILES)
  zarpel_sign_and_notarize_image("${image}" "${CPACK_ZARPEL_CODESIGN_IDENTITY}"
                                 "${CPACK_ZARPEL_NOTARY_PROFILE}" "${CPACK_ZARPEL_NOTARY_KEYCHAIN}")
endforeach()
