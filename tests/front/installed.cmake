# The game installed under a prefix finds its content and font there, from any folder.
#   cmake -DBUILD=... -DPREFIX=... -DSCRIPT=... -P installed.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/tigerhunt share/tigerhunt/content/hunting.json share/tigerhunt/content/layout.json
             share/tigerhunt/fonts/DejaVuSans.ttf share/tigerhunt/fonts/DejaVuSans.LICENSE
             share/tigerhunt/baked/sprites.json share/tigerhunt/baked/sprites.png
             share/tigerhunt/baked/sounds.json share/tigerhunt/baked/sounds.f32
             share/applications/tigerhunt.desktop share/icons/hicolor/256x256/apps/tigerhunt.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Run from the prefix's parent, away from the source tree, with no content named.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TIGERHUNT_CONTENT ${PREFIX}/bin/tigerhunt run ${SCRIPT}
                WORKING_DIRECTORY ${PREFIX}/.. OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "1 passed, 0 failed")
  message(FATAL_ERROR "the installed game did not play ${SCRIPT}: ${status}\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TIGERHUNT_CONTENT SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                        ${PREFIX}/bin/tigerhunt play --mute --store ${PREFIX}/store.db --frames 30 --screenshot ${PREFIX}/shot.png
                WORKING_DIRECTORY ${PREFIX}/.. OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${PREFIX}/shot.png)
  message(FATAL_ERROR "the installed game did not open its window: ${status}\n${out}\n${err}")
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
