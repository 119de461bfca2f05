# A script played in the offscreen window gives the same trace as played headless, and its
# screenshot lines leave pictures of the road behind.
#   cmake -DGAME=... -DSCRIPT=... -DWORK=... -P same_trace.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GAME} run --trace ${SCRIPT}
                WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE headless RESULT_VARIABLE headless_status)
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                        ${GAME} play --mute --trace --window 1280x720 --script ${SCRIPT}
                WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE windowed ERROR_VARIABLE windowed_errors
                RESULT_VARIABLE windowed_status)
if(NOT headless_status EQUAL 0 OR NOT windowed_status EQUAL 0)
  message(FATAL_ERROR "the script failed: headless ${headless_status}, in the window ${windowed_status}\n${windowed_errors}")
endif()
if(NOT headless STREQUAL windowed)
  file(WRITE ${WORK}/headless.trace "${headless}")
  file(WRITE ${WORK}/windowed.trace "${windowed}")
  message(FATAL_ERROR "the traces differ: compare ${WORK}/headless.trace and ${WORK}/windowed.trace")
endif()
string(REGEX MATCHALL "\n" lines "${headless}")
list(LENGTH lines count)
if(count LESS 100)
  message(FATAL_ERROR "a trace of ${count} lines is too short to compare")
endif()
string(REPLACE "," ";" pictures "${PICTURES}")
foreach(picture ${pictures})
  if(NOT EXISTS ${WORK}/${picture})
    message(FATAL_ERROR "no ${picture} was taken")
  endif()
  file(SIZE ${WORK}/${picture} size)
  if(size LESS 10000)
    message(FATAL_ERROR "${picture} is only ${size} bytes")
  endif()
endforeach()
message(STATUS "${count} trace lines alike; pictures in ${WORK}")
