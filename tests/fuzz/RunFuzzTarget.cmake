# Runs one fuzz target for SECONDS on its seeds: a fresh corpus folder of its
# own first (libFuzzer adds what it finds to the first folder), the seeds
# second, and a failing input kept under fuzz-artifacts/.
set(corpus ${WORK}/fuzz-corpus/${NAME})
file(REMOVE_RECURSE ${corpus})
file(MAKE_DIRECTORY ${corpus} ${WORK}/fuzz-artifacts)
set(max_len)
if(MAX_LEN)
  set(max_len -max_len=${MAX_LEN})
endif()
execute_process(
    COMMAND ${TARGET} ${max_len} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=3072 -print_final_stats=1
            -artifact_prefix=${WORK}/fuzz-artifacts/${NAME}- ${corpus} ${SEEDS}
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzz_${NAME} failed (exit ${rc}); the input is under ${WORK}/fuzz-artifacts")
endif()
