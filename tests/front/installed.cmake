# The game installed under a prefix finds its content and font there, from any folder.
#   cmake -DBUILD=... -DPREFIX=... -DSCRIPT=... -DSOURCE=... [-DSHOT=FILE.png] -P installed.cmake
# With BUILD, the build is installed into PREFIX first; without it, PREFIX is a tree installed
# already (the Debian package unpacked: ROOT/usr), whose content and font the last checks spoil.
# SHOT: where the window's screenshot goes (PREFIX/shot.png by default).
if(NOT SHOT)
  set(SHOT ${PREFIX}/shot.png)
endif()
if(BUILD)
  file(REMOVE_RECURSE ${PREFIX})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
  endif()
endif()

# A PNG's width and height from its header ("" when the file is no PNG).
function(png_size file out)
  file(READ ${file} head LIMIT 24 HEX)
  string(LENGTH "${head}" length)
  if(length LESS 48)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 24 8 chunk)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${head}" 32 8 width)
  string(SUBSTRING "${head}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${out} "${width}x${height}" PARENT_SCOPE)
endfunction()

set(icon_sizes 16 32 48 64 128 256 512)
set(files bin/tigerhunt share/tigerhunt/content/hunting.json share/tigerhunt/content/layout.json
          share/tigerhunt/fonts/DejaVuSans.ttf share/tigerhunt/fonts/DejaVuSans.LICENSE
          share/tigerhunt/baked/sprites.json share/tigerhunt/baked/sprites.png
          share/tigerhunt/baked/sounds.json share/tigerhunt/baked/sounds.f32
          share/applications/io.github.tigerhunt.TigerHunt.desktop
          share/metainfo/io.github.tigerhunt.TigerHunt.metainfo.xml share/doc/tigerhunt/copyright
          share/doc/tigerhunt/changelog.gz)
foreach(size ${icon_sizes})
  list(APPEND files share/icons/hicolor/${size}x${size}/apps/tigerhunt.png)
endforeach()
foreach(file ${files})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Every icon in the theme is a PNG of the size its folder names.
file(GLOB icons RELATIVE ${PREFIX}/share/icons/hicolor ${PREFIX}/share/icons/hicolor/*/apps/*)
foreach(icon ${icons})
  string(REGEX MATCH "^[0-9]+x[0-9]+" folder "${icon}")
  png_size(${PREFIX}/share/icons/hicolor/${icon} size)
  if(NOT size STREQUAL folder)
    message(FATAL_ERROR "the icon ${icon} is not a ${folder} PNG: '${size}'")
  endif()
endforeach()

# Run from the prefix's parent, away from the source tree, with no content named.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TIGERHUNT_CONTENT ${PREFIX}/bin/tigerhunt run ${SCRIPT}
                WORKING_DIRECTORY ${PREFIX}/.. OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "1 passed, 0 failed")
  message(FATAL_ERROR "the installed game did not play ${SCRIPT}: ${status}\n${out}\n${err}")
endif()
file(REMOVE ${SHOT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TIGERHUNT_CONTENT SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                        ${PREFIX}/bin/tigerhunt play --mute --store ${PREFIX}/store.db --frames 30 --screenshot ${SHOT}
                        --window 640x360
                WORKING_DIRECTORY ${PREFIX}/.. OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${SHOT})
  message(FATAL_ERROR "the installed game did not open its window: ${status}\n${out}\n${err}")
endif()
png_size(${SHOT} size)
if(NOT size STREQUAL "640x360")
  message(FATAL_ERROR "the installed game's screenshot is not a 640x360 PNG: '${size}'")
endif()
# And it is the installed files it reads: without them it stops, naming what it misses.
file(REMOVE ${PREFIX}/share/tigerhunt/content/missions.json)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TIGERHUNT_CONTENT ${PREFIX}/bin/tigerhunt run ${SCRIPT}
                WORKING_DIRECTORY ${PREFIX}/.. OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(status EQUAL 0 OR NOT err MATCHES "missions.json")
  message(FATAL_ERROR "the installed game did not read its installed content: ${status}\n${out}\n${err}")
endif()
file(WRITE ${PREFIX}/share/tigerhunt/fonts/DejaVuSans.ttf "not a font")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TIGERHUNT_CONTENT SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                        ${PREFIX}/bin/tigerhunt play --mute --store ${PREFIX}/store.db --frames 1
                        --content ${SOURCE}/content
                WORKING_DIRECTORY ${PREFIX}/.. OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(status EQUAL 0 OR NOT err MATCHES "DejaVuSans.ttf")
  message(FATAL_ERROR "the installed game did not read its installed font: ${status}\n${out}\n${err}")
endif()
