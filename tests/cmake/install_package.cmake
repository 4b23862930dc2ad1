# Installing the built program as a user would: `cmake --install` into a
# fresh prefix and, on Linux, the Debian package that cpack makes, unpacked
# into a fresh root, which lintian must accept without error or warning. Both
# then run the installed program with stand-in tools.
# Both install from the same build tree, so they never run at the same time.

add_test(NAME install.cmake_install
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/prefix_test.sh
          ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
set(PROJEKTSTART_INSTALL_TESTS install.cmake_install)

# A Debian package holds an ELF program; a macOS build has none to package.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_test(NAME install.debian_package
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/package_test.sh
            ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  list(APPEND PROJEKTSTART_INSTALL_TESTS install.debian_package)
endif()

set_tests_properties(${PROJEKTSTART_INSTALL_TESTS} PROPERTIES
  RESOURCE_LOCK projektstart_install
  TIMEOUT 300)
