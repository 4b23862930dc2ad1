# The rendered container texts handed to real tools: the Compose files to a
# YAML reader (Debian package python3-yaml), the nginx configuration that the
# medium Dockerfile writes at build time to sh and `nginx -t` (package nginx).
# A missing tool fails the test with the package to install.

add_executable(template_print ${CMAKE_CURRENT_SOURCE_DIR}/real/templates/template_print.cpp)
target_link_libraries(template_print PRIVATE projektstart_core projektstart_test_support)
# Built with the unit tests, so that building those is enough to run these.
add_dependencies(unit_tests template_print)

add_test(NAME templates_real_compose_yaml
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/real/templates/compose_yaml.sh $<TARGET_FILE:template_print>)
add_test(NAME templates_real_nginx_conf
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/real/templates/nginx_conf.sh $<TARGET_FILE:template_print>)
set_tests_properties(templates_real_compose_yaml templates_real_nginx_conf PROPERTIES TIMEOUT 60)
