# Real-tool test of the command line: a web project of each kind made with
# its answers as options and --yes has the files of the same answers piped
# in (tests/real/options-match.sh). Part of the real suite: needs the npm
# registry.
if(PROJEKTSTART_REAL_TESTS)
  foreach(kind a-express b-express)
    add_test(NAME real.options.${kind}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/real/options-match.sh ${kind}
              $<TARGET_FILE:projektstart> ${CMAKE_BINARY_DIR}/real-npm-cache ${CMAKE_BINARY_DIR}/real-logs)
    set_tests_properties(real.options.${kind} PROPERTIES LABELS real TIMEOUT 3000)
  endforeach()
endif()
