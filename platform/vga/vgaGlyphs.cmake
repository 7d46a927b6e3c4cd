# gloz_vga_glyphs(OUT_VAR)
# Sets OUT_VAR to the generated glyph source for platform/vga, or to "" when the
# console fonts (Debian's console-setup-linux) are not there. The glyph tool is
# built for the host: as a target in a native build, and with GLOZ_HOST_CXX at
# configure time when cross-compiling (Emscripten), so both kinds of build can
# include this file.
set(GLOZ_VGA_FONT_DIR /usr/share/consolefonts CACHE PATH "Where the PSF console fonts are")
set(GLOZ_HOST_CXX c++ CACHE STRING "Host C++ compiler for the glyph tool when cross-compiling")

function(gloz_vga_glyphs OUT_VAR)
  set(vga_dir ${CMAKE_SOURCE_DIR}/platform/vga)
  # Preference order: the 512-glyph fonts draw the double lines and triangles
  # in their own shapes, where the smaller ones fold them onto near shapes.
  set(fonts)
  foreach(name FullGreek FullCyrSlav Lat15 Uni1 Uni2 Lat38 Lat7 Lat2 Greek CyrSlav CyrKoi Hebrew Arabic)
    if(EXISTS ${GLOZ_VGA_FONT_DIR}/${name}-VGA16.psf.gz)
      list(APPEND fonts ${GLOZ_VGA_FONT_DIR}/${name}-VGA16.psf.gz)
    endif()
  endforeach()
  if(NOT fonts)
    set(${OUT_VAR} "" PARENT_SCOPE)
    return()
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/vga/vgaGlyphs.cpp)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/vga)
  set(tool_sources ${vga_dir}/fontGen.cpp ${CMAKE_SOURCE_DIR}/platform/cp437.cpp)
  if(CMAKE_CROSSCOMPILING)
    set(tool ${CMAKE_BINARY_DIR}/generated/vga/fontGen)
    execute_process(COMMAND ${GLOZ_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR} ${tool_sources} -o ${tool}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot build the glyph tool with ${GLOZ_HOST_CXX}")
    endif()
    set(tool_dep ${tool_sources})
  else()
    if(NOT TARGET gloz_vga_fontgen)
      add_executable(gloz_vga_fontgen ${tool_sources})
      target_include_directories(gloz_vga_fontgen PRIVATE ${CMAKE_SOURCE_DIR})
    endif()
    set(tool $<TARGET_FILE:gloz_vga_fontgen>)
    set(tool_dep gloz_vga_fontgen)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DTOOL=${tool} -DOUT=${out} "-DFONTS=${fonts}" -P ${vga_dir}/makeGlyphs.cmake
    DEPENDS ${tool_dep} ${fonts} ${vga_dir}/makeGlyphs.cmake
    COMMENT "Glyphs of code page 437 from the console fonts"
    VERBATIM)
  set(${OUT_VAR} ${out} PARENT_SCOPE)
endfunction()
