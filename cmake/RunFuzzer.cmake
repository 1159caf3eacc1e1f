# One bounded fuzz run: the seed corpus is copied (new finds stay in the build folder), the
# fuzzer runs for SECONDS, and its closing statistics show the number of executions.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
file(COPY ${CORPUS}/ DESTINATION ${WORK}/corpus)
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -print_final_stats=1
                        -max_len=65536 -timeout=10 -rss_limit_mb=4096
                        -artifact_prefix=${WORK}/ ${WORK}/corpus
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result ERROR_VARIABLE log)
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" runs "${log}")
message("${FUZZER}: ${runs}")
if(NOT result EQUAL 0)
  message("${log}")
  message(FATAL_ERROR "the fuzzer found a fault (exit ${result}); its input is in ${WORK}")
endif()
