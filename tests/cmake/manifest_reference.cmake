# The written form of package.json checked byte for byte against a second
# encoder, written in Python from the same rules, on generated documents.

add_executable(manifest_reencode ${CMAKE_CURRENT_LIST_DIR}/../reference/reencode_main.cpp)
target_link_libraries(manifest_reencode PRIVATE projektstart_core)
# Built with the unit tests, so that building them is enough to run this.
add_dependencies(unit_tests manifest_reencode)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME manifest_reference_written_form
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/../reference/written_form.py
                   $<TARGET_FILE:manifest_reencode> --count 400)
else()
  # Without Python the check cannot run, and that is a failure, not a skip.
  set(missing_python_script ${CMAKE_CURRENT_BINARY_DIR}/manifest_reference_no_python.cmake)
  file(WRITE ${missing_python_script}
       "message(FATAL_ERROR \"python3 was not found when the build was configured: the written form \"\n"
       "        \"cannot be checked against tests/reference/written_form.py. Install python3 and configure again.\")\n")
  add_test(NAME manifest_reference_written_form COMMAND ${CMAKE_COMMAND} -P ${missing_python_script})
endif()
