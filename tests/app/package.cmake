# Where an installed program keeps its recordings (fast, in every run).
mg_add_test(app_install_location_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_location_test.cpp
    LIBS mg_recording)

# The Debian package: cpack from this build tree, contents, control fields,
# the unpacked program run; apt-get install and remove as root in CI. One
# process, so the package is built once.
add_executable(app_package_tests ${CMAKE_CURRENT_LIST_DIR}/package_test.cpp)
target_link_libraries(app_package_tests PRIVATE mg_test_support Qt6::Gui)
target_compile_definitions(app_package_tests PRIVATE
    MG_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
    MG_BINARY_DIR="${CMAKE_BINARY_DIR}"
    MG_VERSION="${PROJECT_VERSION}")
add_dependencies(app_package_tests morrigalstane)
add_test(NAME app_package COMMAND app_package_tests)
set_tests_properties(app_package PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    LABELS package
    TIMEOUT 300)

# The systemd units of an install into a temporary prefix, checked with
# systemd-analyze verify.
mg_add_test(app_service_units_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_units_test.cpp
    LIBS Qt6::Core)
target_compile_definitions(app_service_units_tests PRIVATE
    MG_CMAKE_COMMAND="${CMAKE_COMMAND}"
    MG_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(app_service_units_tests morrigalstane mg_docs)

# The README's folder table against the includes (reads the source tree).
mg_add_test(app_layout_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp)
target_compile_definitions(app_layout_tests PRIVATE MG_SOURCE_TREE="${CMAKE_SOURCE_DIR}")
