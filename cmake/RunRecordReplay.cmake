# Records a play in a real window on a virtual X display, driven by xdotool, and replays the
# recording headless to the same final state (tests/window/record_replay.sh). Needs Xvfb
# (package xvfb), xauth, xdotool and Mesa's software GL.
#   -DTOYFRONT=... -DSCRIPT=... -DWORKDIR=...
# The display is this test's own, not the one the screenshot tests share: the pointer and the
# keyboard's focus belong to a whole display, and the window game pauses out of focus.
include(${CMAKE_CURRENT_LIST_DIR}/XvfbDisplay.cmake)
find_program(XDOTOOL xdotool)
if(NOT XDOTOOL)
  message(FATAL_ERROR "record test: xdotool not found; install the package xdotool "
                      "(scripts/deps.sh lists it)")
endif()
# As for the window scenarios: the GL driver's leaks cannot be told from ours.
if(DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
endif()
# The display's state sits beside the work folder, which the script empties.
set(state ${WORKDIR}-display)
toyfront_xvfb_start(${state})
toyfront_xvfb_use(${state})
execute_process(
  COMMAND bash ${SCRIPT} ${TOYFRONT} ${WORKDIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT 240)
toyfront_xvfb_stop(${state})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "record and replay failed (exit ${rc})\n${out}\n${err}")
endif()
message(STATUS "${out}")
