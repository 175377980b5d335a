# Runs an example program under Wine with a watchdog and checks its exit
# status and that its output holds each of the expected texts.
# Usage: cmake -DRUNNER=<wine-run.sh> -DTREE=<build tree> -DPROGRAM=<exe>
#              "-DARGUMENTS=a;b" -DSTATUS=<exit status> "-DEXPECT=text;text"
#              -DLIMIT=<seconds> -P run_example.cmake
foreach(var RUNNER TREE PROGRAM STATUS EXPECT LIMIT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
execute_process(COMMAND ${RUNNER} ${TREE} ${PROGRAM} ${ARGUMENTS}
  TIMEOUT ${LIMIT} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(shown "its output:\n${output}${errors}")
if(NOT result MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${PROGRAM} did not end by itself within ${LIMIT} s (${result}); ${shown}")
endif()
if(NOT result EQUAL STATUS)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}, not ${STATUS}; ${shown}")
endif()
foreach(text IN LISTS EXPECT)
  string(FIND "${output}${errors}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} did not say \"${text}\"; ${shown}")
  endif()
endforeach()
message(STATUS "${PROGRAM}: ${output}${errors}")
