# The small Express project made, type-checked and started under its
# "Start Backend" task on each Node.js line the generated projects are proven
# on: the machine's own (Node.js 20), the build the host-side checks run on
# (24) and the build of the node:latest stand-in (26); see tests/real/README.md
# for choosing others. Linux only, as root, with the npm registry.

if(PROJEKTSTART_REAL_TESTS)
  foreach(line machine host image)
    add_test(NAME real.node-line.${line}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/real/run.sh node-line ${line}
              $<TARGET_FILE:projektstart> ${CMAKE_BINARY_DIR})
    # Seconds at most (two cores, a cold npm cache).
    set_tests_properties(real.node-line.${line} PROPERTIES
      LABELS real
      TIMEOUT 1500)
  endforeach()
endif()
