# The Mac program's Objective-C++ built on Linux against Debian's GNUstep, with clang: the gcc
# Objective-C runtime (so no ARC), GNUstep's own defines, and the declarations of the test-only
# stand-ins (tests/gnustep_stand_ins/) included before every file. Nothing here is part of the Mac
# build.
enable_language(OBJCXX)
find_program(GNUSTEP_CONFIG gnustep-config REQUIRED)
execute_process(COMMAND ${GNUSTEP_CONFIG} --objc-flags OUTPUT_VARIABLE gnustep_objc_flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GNUSTEP_CONFIG} --gui-libs OUTPUT_VARIABLE gnustep_gui_libs
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gcc -print-file-name=include/objc/objc.h
                OUTPUT_VARIABLE objc_header OUTPUT_STRIP_TRAILING_WHITESPACE)
# gnustep-config answers nothing without make, and gcc the bare name without its Objective-C
# headers: either way nothing could be built as GNUstep builds it.
if(gnustep_objc_flags STREQUAL "" OR gnustep_gui_libs STREQUAL "")
  message(FATAL_ERROR "gnustep-config answered nothing (it runs make): scripts/install-deps macos-check")
endif()
if(NOT IS_ABSOLUTE "${objc_header}" OR NOT EXISTS "${objc_header}")
  message(FATAL_ERROR "gcc has no objc/objc.h (package libobjc-12-dev): scripts/install-deps macos-check")
endif()

# Only GNUstep's defines and include folders, not its warning or optimisation flags; its headers
# as system headers, so that the project's warnings apply to the project's code.
separate_arguments(gnustep_objc_flags UNIX_COMMAND "${gnustep_objc_flags}")
set(gnustep_defines "")
set(gnustep_includes "")
foreach(flag IN LISTS gnustep_objc_flags)
  if(flag MATCHES "^-D" OR flag MATCHES "^-fconstant-string-class")
    list(APPEND gnustep_defines ${flag})
  elseif(flag MATCHES "^-I(/.+)")
    list(APPEND gnustep_includes ${CMAKE_MATCH_1})
  endif()
endforeach()
get_filename_component(objc_include ${objc_header} DIRECTORY)
get_filename_component(objc_include ${objc_include} DIRECTORY)
if(gnustep_defines STREQUAL "" OR gnustep_includes STREQUAL "")
  message(FATAL_ERROR "gnustep-config --objc-flags named no defines or include folders: ${gnustep_objc_flags}")
endif()
list(REMOVE_DUPLICATES gnustep_defines)
separate_arguments(gnustep_gui_libs UNIX_COMMAND "${gnustep_gui_libs}")

add_library(gnustep_gui INTERFACE)
target_compile_options(gnustep_gui INTERFACE
  $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-runtime=gcc -fobjc-exceptions -fexceptions -fblocks
   ${gnustep_defines} -Wno-pedantic>
  "$<$<COMPILE_LANGUAGE:OBJCXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/tests/gnustep_stand_ins/stand_ins.h>")
# objc/blocks_runtime.h, which GNUstep's headers include for blocks, is empty there: clang
# provides blocks itself with -fblocks.
target_include_directories(gnustep_gui SYSTEM INTERFACE ${gnustep_includes} ${objc_include}
                           ${PROJECT_SOURCE_DIR}/tests/gnustep_stand_ins)
target_link_options(gnustep_gui INTERFACE ${gnustep_gui_libs})

# The stand-ins themselves, linked only by the executables that run the Mac code here (the GNUstep
# program and the tests), never by a library of the program. An object library, so that each of
# them gets all of it: the categories' methods are found by the runtime, not by the linker.
add_library(gnustep_stand_ins OBJECT ${PROJECT_SOURCE_DIR}/tests/gnustep_stand_ins/stand_ins.mm)
target_link_libraries(gnustep_stand_ins PUBLIC gnustep_gui)
