# The update's test program: the same sources as projektstart, with the
# template set of tests/update/altered_templates.h (texts changed in known
# lines, a file left out, one added), so that the e2e tests can update a
# project made by projektstart with a later version's texts. Never
# installed.
add_executable(projektstart_altered ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_include_directories(projektstart_altered PRIVATE ${CMAKE_SOURCE_DIR}/tests/update)
target_compile_definitions(projektstart_altered PRIVATE PROJEKTSTART_ALTERED_TEMPLATES)
target_link_libraries(projektstart_altered PRIVATE projektstart_core)
add_dependencies(e2e_tests projektstart_altered)
target_compile_definitions(e2e_tests PRIVATE PROJEKTSTART_ALTERED_BIN="$<TARGET_FILE:projektstart_altered>")
