# The library file: byte layout, loading, saving and its mends.
mg_add_test(library_file_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_layout_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/file_robustness_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/file_keeping_test.cpp
    LIBS mg_library_core)

# Volumes: the full library kept whole, a fresh one started, kills at each step.
mg_add_test(library_volume_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_volumes_test.cpp
    LIBS mg_library_core)

# Retention: a synthetic year over volumes, the plan's order and reasons, free space.
mg_add_test(library_retention_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/retention_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/grid_follow_test.cpp
    LIBS mg_library_core)
