# A virtual X display (Xvfb) for the window tests, kept in a state folder: the number the server
# took, its process id, its log and the cookie its clients need. Xvfb picks a free number itself
# and tells it (-displayfd), so several build trees' tests can run at once.
#   cmake -DACTION=start|stop -DSTATE=FOLDER -P XvfbDisplay.cmake
# or include() it and call toyfront_xvfb_start / toyfront_xvfb_stop / toyfront_xvfb_use.

# The screen the window tests always had (what they asked xvfb-run for): their pictures are made
# on it.
set(TOYFRONT_XVFB_SCREEN 1280x1024x24)

# Stops the server whose process id the state folder holds (if that process is still Xvfb: a
# process id is reused once its process has ended) and empties the folder.
function(toyfront_xvfb_stop state)
  if(EXISTS ${state}/pid)
    file(READ ${state}/pid pid)
    string(STRIP "${pid}" pid)
    if(pid MATCHES "^[0-9]+$" AND EXISTS /proc/${pid}/cmdline)
      file(READ /proc/${pid}/cmdline cmdline)
      if(cmdline MATCHES "Xvfb")
        execute_process(COMMAND kill ${pid} OUTPUT_QUIET ERROR_QUIET)
        foreach(i RANGE 50)
          if(NOT EXISTS /proc/${pid}/cmdline)
            break()
          endif()
          execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
        endforeach()
        if(EXISTS /proc/${pid}/cmdline)
          execute_process(COMMAND kill -9 ${pid} OUTPUT_QUIET ERROR_QUIET)
        endif()
      endif()
    endif()
  endif()
  file(REMOVE_RECURSE ${state})
endfunction()

# Starts a server and waits until it accepts clients; sets DISPLAY_NUMBER in the caller.
function(toyfront_xvfb_start state)
  find_program(XVFB Xvfb)
  find_program(XAUTH xauth)
  if(NOT XVFB OR NOT XAUTH)
    message(FATAL_ERROR "window test: Xvfb or xauth not found; install the packages xvfb and xauth "
                        "(scripts/deps.sh lists them)")
  endif()
  # A server left over by a run that was interrupted before its cleanup.
  toyfront_xvfb_stop(${state})
  file(MAKE_DIRECTORY ${state})
  # As xvfb-run does: only clients holding the cookie may connect. The server takes every
  # cookie of its file whatever display the entry names; the clients' entry follows once the
  # number is known.
  file(READ /dev/urandom cookie LIMIT 16 HEX)
  set(auth ${state}/Xauthority)
  file(TOUCH ${auth})
  execute_process(COMMAND ${XAUTH} -q -f ${auth} add :0 . ${cookie} RESULT_VARIABLE rc
                  OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "window test: xauth failed: ${err}")
  endif()
  # In its own session, out of the test's process group and with none of its pipes, so that
  # the server outlives the command that started it.
  execute_process(
    COMMAND sh -c "setsid \"$0\" -displayfd 3 -screen 0 ${TOYFRONT_XVFB_SCREEN} -nolisten tcp \
-auth \"$1\" 3>\"$2/display\" </dev/null >\"$2/log\" 2>&1 & echo $! >\"$2/pid\""
            ${XVFB} ${auth} ${state}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "window test: cannot start Xvfb")
  endif()
  file(READ ${state}/pid pid)
  string(STRIP "${pid}" pid)
  # The number is written once the server listens.
  set(number "")
  foreach(i RANGE 300)
    file(READ ${state}/display text)
    if(text MATCHES "^([0-9]+)\n")
      set(number ${CMAKE_MATCH_1})
      break()
    endif()
    if(NOT EXISTS /proc/${pid})
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  if(number STREQUAL "")
    file(READ ${state}/log log)
    toyfront_xvfb_stop(${state})
    message(FATAL_ERROR "window test: Xvfb did not start\n${log}")
  endif()
  execute_process(COMMAND ${XAUTH} -q -f ${auth} add :${number} . ${cookie} RESULT_VARIABLE rc
                  OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    toyfront_xvfb_stop(${state})
    message(FATAL_ERROR "window test: xauth failed: ${err}")
  endif()
  set(DISPLAY_NUMBER ${number} PARENT_SCOPE)
endfunction()

# Points this process's environment (and so its children's) at the server of the state folder.
function(toyfront_xvfb_use state)
  if(NOT EXISTS ${state}/display)
    message(FATAL_ERROR "window test: no virtual display in ${state} (the test window.display_start "
                        "starts it)")
  endif()
  file(READ ${state}/display number)
  string(STRIP "${number}" number)
  if(NOT number MATCHES "^[0-9]+$")
    message(FATAL_ERROR "window test: the virtual display of ${state} did not start")
  endif()
  set(ENV{DISPLAY} :${number})
  set(ENV{XAUTHORITY} ${state}/Xauthority)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(ACTION STREQUAL "start")
    toyfront_xvfb_start(${STATE})
    message(STATUS "virtual display :${DISPLAY_NUMBER}")
  elseif(ACTION STREQUAL "stop")
    toyfront_xvfb_stop(${STATE})
  else()
    message(FATAL_ERROR "XvfbDisplay.cmake: -DACTION=start or -DACTION=stop")
  endif()
endif()
