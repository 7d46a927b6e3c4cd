# gloz4-edit.html: the editor's page beside the game's (make web), from the
# program gloz4-edit-web; its test run is the game's page script.
set(edit_source ${CMAKE_SOURCE_DIR}/tools/edit)
set_target_properties(gloz4-edit-web PROPERTIES OUTPUT_NAME gloz4-edit SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/edit)
target_link_options(gloz4-edit-web PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sSINGLE_FILE -sMODULARIZE -sEXPORT_NAME=createGloz4Edit
  -sENVIRONMENT=web -sFORCE_FILESYSTEM -sEXPORTED_RUNTIME_METHODS=FS -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=16777216)
set(edit_page ${CMAKE_BINARY_DIR}/web/gloz4-edit.html)
add_custom_command(OUTPUT ${edit_page}
  COMMAND ${CMAKE_COMMAND} -DPAGE=${edit_source}/editPage.html
          -DEDIT=$<TARGET_FILE:gloz4-edit-web> -DGAME=$<TARGET_FILE:gloz4-pc-web>
          -DWEB=${CMAKE_SOURCE_DIR}/platform/web -DOUT=${edit_page}
          -P ${edit_source}/makeEditPage.cmake
  DEPENDS gloz4-edit-web gloz4-pc-web ${edit_source}/editPage.html
          ${edit_source}/makeEditPage.cmake ${CMAKE_SOURCE_DIR}/platform/web/levelLink.js
          ${CMAKE_SOURCE_DIR}/platform/web/scanCodes.js ${CMAKE_SOURCE_DIR}/platform/web/includeScripts.cmake
  COMMENT "Page ${edit_page}"
  VERBATIM)
add_custom_target(web_edit DEPENDS ${edit_page})
add_dependencies(web web_edit)
