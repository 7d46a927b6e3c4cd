# The game's pages, gloz4-pc.html and gloz4-palm.html, from the programs
# gloz4-pc-web and gloz4-palm-web (included by the root CMakeLists after them).
set(web_source ${CMAKE_SOURCE_DIR}/platform/web)
set(web_build ${CMAKE_BINARY_DIR}/platform/web)

# What the pages carry: the level list and every level beside it, as they
# stand when the page is built.
set(levels_dir ${CMAKE_SOURCE_DIR}/levels)
file(GLOB shipped CONFIGURE_DEPENDS ${levels_dir}/*.glz)
set(shipped ${levels_dir}/gloz.dat ${shipped})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${levels_dir}/gloz.dat)
file(STRINGS ${levels_dir}/gloz.dat listed)
foreach(name IN LISTS listed)
  string(STRIP "${name}" name)
  if(name AND EXISTS ${levels_dir}/${name}.glz)
    list(APPEND shipped ${levels_dir}/${name}.glz)
  endif()
endforeach()
list(REMOVE_DUPLICATES shipped)
set(embed)
foreach(file IN LISTS shipped)
  file(RELATIVE_PATH rel ${levels_dir} ${file})
  # In a folder of the page's own, where no player's file name meets the
  # folders of the page's file system (/tmp, /dev, ...).
  list(APPEND embed "SHELL:--embed-file ${file}@/gloz4/${rel}")
endforeach()

set(web_out ${CMAKE_BINARY_DIR}/web)
set(pages)
foreach(BUILD pc palm)
  set_target_properties(gloz4-${BUILD}-web PROPERTIES
    OUTPUT_NAME gloz4-${BUILD} SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${web_build}
    LINK_DEPENDS "${shipped}")
  target_link_options(gloz4-${BUILD}-web PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sSINGLE_FILE -sMODULARIZE -sEXPORT_NAME=createGloz4
    -sENVIRONMENT=web -sFORCE_FILESYSTEM -sEXPORTED_RUNTIME_METHODS=FS -sALLOW_MEMORY_GROWTH=0
    -sINITIAL_MEMORY=16777216 ${embed})

  set(page ${web_out}/gloz4-${BUILD}.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DSHELL=${web_source}/shell.html
            -DSCRIPT=$<TARGET_FILE:gloz4-${BUILD}-web> -DOUT=${page} -DBUILD=${BUILD}
            -DDEVICES=${web_source}/devices.js
            -DTITLE=gloz4-${BUILD} -P ${web_source}/makePage.cmake
    DEPENDS gloz4-${BUILD}-web ${web_source}/shell.html ${web_source}/makePage.cmake ${web_source}/includeScripts.cmake
            ${web_source}/devices.js
    COMMENT "Page ${page}"
    VERBATIM)
  list(APPEND pages ${page})
endforeach()

add_custom_command(OUTPUT ${web_out}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${web_source}/index.html ${web_out}/index.html
  DEPENDS ${web_source}/index.html
  VERBATIM)
add_custom_target(web DEPENDS ${pages} ${web_out}/index.html)

# The page's own scripts, which makePage.cmake puts into the pages.
file(GLOB page_scripts CONFIGURE_DEPENDS ${web_source}/*.js)
foreach(page IN LISTS pages)
  add_custom_command(OUTPUT ${page} APPEND DEPENDS ${page_scripts})
endforeach()

# Installable and offline: a web app manifest per page, the icon in the sizes
# phones want (gloz4.svg drawn by rsvg-convert) and a service worker that keeps
# every file of the folder.
find_program(GLOZ_RSVG_CONVERT rsvg-convert)
if(NOT GLOZ_RSVG_CONVERT)
  message(FATAL_ERROR "the web pages' icons need rsvg-convert (package librsvg2-bin)")
endif()
set(icon_svg ${CMAKE_SOURCE_DIR}/builds/install/gloz4.svg)
set(kept_files index.html)
foreach(BUILD pc palm)
  list(APPEND kept_files gloz4-${BUILD}.html)
endforeach()
# The level editor's page (tools/edit), so an author can work offline too.
list(APPEND kept_files gloz4-edit.html)
set(kept_outputs)
foreach(size 180 192 512)
  set(icon ${web_out}/gloz4-${size}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${GLOZ_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${icon_svg}
    DEPENDS ${icon_svg}
    VERBATIM)
  list(APPEND kept_files gloz4-${size}.png)
  list(APPEND kept_outputs ${icon})
endforeach()
foreach(BUILD pc palm)
  set(APP_NAME "Gloz IV")
  set(APP_SHORT_NAME "Gloz IV")
  if(BUILD STREQUAL "palm")
    set(APP_NAME "Gloz IV palmtop")
    set(APP_SHORT_NAME "Gloz palm")
  endif()
  configure_file(${web_source}/manifest.webmanifest.in ${web_out}/gloz4-${BUILD}.webmanifest @ONLY)
  list(APPEND kept_files gloz4-${BUILD}.webmanifest)
endforeach()
list(JOIN kept_files "," kept_list)
set(worker ${web_out}/gloz4-sw.js)
list(TRANSFORM kept_files PREPEND ${web_out}/ OUTPUT_VARIABLE kept_paths)
add_custom_command(OUTPUT ${worker}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${web_source}/serviceWorker.js.in
          -DDIR=${web_out} -DFILES=${kept_list} -DOUT=${worker}
          -P ${web_source}/makeWorker.cmake
  DEPENDS ${kept_paths} ${web_source}/serviceWorker.js.in
          ${web_source}/makeWorker.cmake
  COMMENT "Service worker ${worker}"
  VERBATIM)
add_custom_target(web_offline DEPENDS ${worker} ${kept_outputs})
add_dependencies(web_offline web_edit)
add_dependencies(web web_offline)
