# The Mac build made on Linux as a Mac makes it: Apple's macOS SDK as the system root, clang for a
# Darwin target, ld64.lld for Mach-O, llvm's Mach-O tools for universal files. scripts/check-macos
# configures the macos-cross-* presets with it. What the SDK lacks (the stubs of libSystem and
# libc++) is stood in for by stubs that name those libraries and export nothing, so every
# executable links with -undefined dynamic_lookup; tools/macos-check/check_mach_o then proves
# that only those two libraries' names were left to be looked up.
#
#   ZARPEL_MACOS_SDK   the SDK (a cache variable, else the environment's, else ../shared/macos-sdk
#                      beside the project)
#   ZARPEL_LLVM        the version suffix of clang, lld and llvm's tools (default 16)
set(CMAKE_SYSTEM_NAME Darwin)
# Darwin 21 is macOS 12, the oldest macOS the program runs on.
set(CMAKE_SYSTEM_VERSION 21.0)
if(NOT CMAKE_SYSTEM_PROCESSOR)
  set(CMAKE_SYSTEM_PROCESSOR arm64)
endif()

if(NOT ZARPEL_MACOS_SDK)
  if(DEFINED ENV{ZARPEL_MACOS_SDK} AND NOT "$ENV{ZARPEL_MACOS_SDK}" STREQUAL "")
    set(ZARPEL_MACOS_SDK "$ENV{ZARPEL_MACOS_SDK}")
  else()
    get_filename_component(ZARPEL_MACOS_SDK "${CMAKE_CURRENT_LIST_DIR}/../../shared/macos-sdk" ABSOLUTE)
  endif()
endif()
if(NOT EXISTS "${ZARPEL_MACOS_SDK}/System/Library/Frameworks/AppKit.framework")
  message(FATAL_ERROR "No macOS SDK at ${ZARPEL_MACOS_SDK}: set ZARPEL_MACOS_SDK to one.")
endif()
if(NOT ZARPEL_LLVM)
  set(ZARPEL_LLVM 16)
endif()
# try_compile reads this file again in a project of its own: these come along.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZARPEL_MACOS_SDK ZARPEL_LLVM)

set(CMAKE_OSX_SYSROOT "${ZARPEL_MACOS_SDK}" CACHE PATH "The macOS SDK" FORCE)
set(CMAKE_C_COMPILER /usr/bin/clang-${ZARPEL_LLVM})
set(CMAKE_CXX_COMPILER /usr/bin/clang++-${ZARPEL_LLVM})
# A full path: CMake looks for no Objective-C++ compiler by name.
set(CMAKE_OBJCXX_COMPILER /usr/bin/clang++-${ZARPEL_LLVM})
# The architecture comes from CMAKE_OSX_ARCHITECTURES (-arch), which overrides the target's; the
# target makes the driver a Darwin one.
foreach(lang C CXX OBJCXX)
  set(CMAKE_${lang}_COMPILER_TARGET x86_64-apple-macos12.0)
endforeach()
set(CMAKE_INSTALL_NAME_TOOL llvm-install-name-tool-${ZARPEL_LLVM})
set(CMAKE_AR llvm-ar-${ZARPEL_LLVM})
set(CMAKE_RANLIB llvm-ranlib-${ZARPEL_LLVM})

# A folder of tools under the names the Darwin driver calls them by (lipo joins a universal
# file's slices, ld64.lld links), and the stubs of the two libraries every Mac executable links.
set(darwin_tools "${CMAKE_BINARY_DIR}/darwin-tools")
file(MAKE_DIRECTORY "${darwin_tools}/lib")
file(CREATE_LINK "/usr/bin/llvm-lipo-${ZARPEL_LLVM}" "${darwin_tools}/lipo" SYMBOLIC)
file(CREATE_LINK "/usr/lib/llvm-${ZARPEL_LLVM}/bin/ld64.lld" "${darwin_tools}/ld64.lld" SYMBOLIC)
foreach(stub "System.B:/usr/lib/libSystem.B.dylib" "c++.1:/usr/lib/libc++.1.dylib")
  string(REPLACE ":" ";" stub "${stub}")
  list(GET stub 0 name)
  list(GET stub 1 install_name)
  string(REGEX REPLACE "\\..*$" "" short "${name}")
  set(text "--- !tapi-tbd\ntbd-version: 4\ntargets: [ x86_64-macos, arm64-macos ]\n"
           "install-name: '${install_name}'\n...\n")
  string(JOIN "" text ${text})
  file(WRITE "${darwin_tools}/lib/lib${name}.tbd" "${text}")
  file(WRITE "${darwin_tools}/lib/lib${short}.tbd" "${text}")
endforeach()

set(flags "-B${darwin_tools}")
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags} -stdlib=libc++")
set(CMAKE_OBJCXX_FLAGS_INIT "${flags} -stdlib=libc++")
# -fuse-ld=lld (found under -B) rather than a path, so that the driver knows to pass ld64.lld the
# platform's version the way it takes it.
set(link_flags "-fuse-ld=lld -L${darwin_tools}/lib -Wl,-undefined,dynamic_lookup")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")
# llvm-ar cannot index an archive of universal objects; llvm-libtool-darwin makes a universal
# archive of them, as Apple's libtool does.
foreach(lang C CXX OBJCXX)
  set(CMAKE_${lang}_CREATE_STATIC_LIBRARY
      "llvm-libtool-darwin-${ZARPEL_LLVM} -static -o <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Headers and libraries from the SDK only, never Linux's; packages (GoogleTest, built for Darwin)
# where the configure names them.
set(CMAKE_FIND_ROOT_PATH "${ZARPEL_MACOS_SDK}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Nothing built here runs here: GoogleTest's tests are listed when ctest runs them (on a Mac), not
# by running each test program after it is linked.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
