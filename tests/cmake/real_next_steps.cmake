# Real-tool test of the first minutes after a run: a project of each kind made
# with answer options and --git is one repository with one commit and nothing
# left over, and each command of the next steps it prints works as printed
# (tests/real/next-steps.sh). Part of the real suite: needs the npm registry,
# podman and code-server.
if(PROJEKTSTART_REAL_TESTS)
  set(REAL_NEXT_STEPS_TIMEOUT_a-express 2400)
  set(REAL_NEXT_STEPS_TIMEOUT_b-fastify 3600)
  set(REAL_NEXT_STEPS_TIMEOUT_c 1800)
  foreach(kind a-express b-fastify c)
    add_test(NAME real.next-steps.${kind}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/real/next-steps.sh ${kind}
              $<TARGET_FILE:projektstart> ${CMAKE_BINARY_DIR}/real-npm-cache ${CMAKE_BINARY_DIR}/real-logs)
    set_tests_properties(real.next-steps.${kind} PROPERTIES
      LABELS real
      TIMEOUT ${REAL_NEXT_STEPS_TIMEOUT_${kind}})
  endforeach()
endif()
