# A whole medium-project run of the built program under valgrind's memcheck:
# every answer through the dialogue (some rejected first), all six commands
# through stand-in tools, every file written. Any invalid access, use of an
# uninitialised value, or definite or indirect leak fails the test.
#
# This one file serves twice: included by tests/CMakeLists.txt it registers
# the test; run with `cmake -P` by that test it makes the stand-ins and the
# project folder and runs the program.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  # AddressSanitizer and valgrind cannot watch the same process.
  if(PROJEKTSTART_SANITIZE)
    return()
  endif()
  find_program(PROJEKTSTART_VALGRIND valgrind)
  if(NOT PROJEKTSTART_VALGRIND)
    message(STATUS "valgrind not found: the memcheck run of the program is not registered")
    return()
  endif()
  add_test(NAME valgrind_medium_project
           COMMAND ${CMAKE_COMMAND}
                   -DPROGRAM=$<TARGET_FILE:projektstart>
                   -DVALGRIND=${PROJEKTSTART_VALGRIND}
                   -DCOMPILER_ID=${CMAKE_CXX_COMPILER_ID}
                   -DOBJCOPY=${CMAKE_OBJCOPY}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/valgrind_medium_project
                   -DSTANDIN=${CMAKE_CURRENT_SOURCE_DIR}/support/standin.sh
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(valgrind_medium_project PROPERTIES TIMEOUT 300)
  return()
endif()

# ---- the run itself (cmake -P)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/tools ${WORK_DIR}/project)

# The stand-in tools of tests/support; npx, asked for create-react-app, lays
# down a manifest with texts the written form must escape. Nothing they do is
# watched: valgrind does not follow children.
foreach(tool npm npx rm)
  file(COPY_FILE ${STANDIN} ${WORK_DIR}/tools/${tool})
  file(CHMOD ${WORK_DIR}/tools/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
endforeach()
file(WRITE ${WORK_DIR}/manifest.json
  [=[{"name":"frontend","private":true,"scripts":{"start":"react-scripts start","build":"react-scripts build && echo <done>"},"files":["build"]}
]=])

# valgrind 3.19 cannot read the DWARF 5 forms that clang 14 writes and
# gives up; a copy without debug information still names the functions.
if(COMPILER_ID MATCHES "Clang" AND OBJCOPY)
  execute_process(COMMAND ${OBJCOPY} --strip-debug ${PROGRAM} ${WORK_DIR}/projektstart RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "objcopy --strip-debug failed for ${PROGRAM}")
  endif()
  set(PROGRAM ${WORK_DIR}/projektstart)
endif()

# A rejected menu answer, a rejected name, a rejected server, a port that
# is no number, then the defaults.
file(WRITE ${WORK_DIR}/answers.txt "x\nb\nShop App\nshop-app\nkoa\n Express \nabc\n\n\n\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=LD_PRELOAD
          PATH=${WORK_DIR}/tools STANDIN_LOG=${WORK_DIR}/commands.log LANG=C.UTF-8
          "STANDIN_SCRIPT_npx=/bin/cp ${WORK_DIR}/manifest.json frontend/package.json"
          ${VALGRIND} --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite,indirect
                      --error-exitcode=99 --trace-children=no --track-origins=yes
                      ${PROGRAM}
  WORKING_DIRECTORY ${WORK_DIR}/project
  INPUT_FILE ${WORK_DIR}/answers.txt
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)

if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program under valgrind ended with ${status} (99: memcheck found errors)\n${err}\n${out}")
endif()
if(NOT out MATCHES "Mittleres Projekt erfolgreich initialisiert\\.\n$")
  message(FATAL_ERROR "the run did not complete:\n${out}\n${err}")
endif()
if(NOT err MATCHES "ERROR SUMMARY: 0 errors")
  message(FATAL_ERROR "memcheck did not report a clean run:\n${err}")
endif()
file(STRINGS ${WORK_DIR}/commands.log commands)
list(LENGTH commands count)
if(NOT count EQUAL 6)
  message(FATAL_ERROR "expected the six commands of a medium project, got ${count}:\n${commands}")
endif()
foreach(file backend/tsconfig.json backend/src/index.ts Dockerfile docker-compose.yml frontend/package.json
             frontend/tsconfig.json .gitignore .dockerignore .vscode/tasks.json .vscode/launch.json)
  if(NOT EXISTS ${WORK_DIR}/project/${file})
    message(FATAL_ERROR "${file} was not written")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
