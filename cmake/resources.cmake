# zarpel_copy_resources(<target>): after <target> is built, its folder holds "resources/" with
# the program's resources, where the program looks for them beside its executable. The macOS
# bundle's own files stay out.
function(zarpel_copy_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources
            $<TARGET_FILE_DIR:${target}>/resources
    COMMAND ${CMAKE_COMMAND} -E remove_directory $<TARGET_FILE_DIR:${target}>/resources/macos
    VERBATIM)
endfunction()
