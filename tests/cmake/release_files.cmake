# The release files (scripts/release) made twice from the checked-out commit
# and used as their users use them: the static programs in an empty root and
# under qemu, the Debian packages, the npm packages with the real npm on the
# host and in the real suite's node:latest stand-in. Linux only, as root,
# with the registry reachable; scripts/test-setup.d/real-tools.sh prepares
# the Node.js builds and the container store.
if(PROJEKTSTART_RELEASE_TESTS)
  add_test(NAME install.release_files
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/release_test.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(install.release_files PROPERTIES
    LABELS release
    TIMEOUT 3600)
endif()
