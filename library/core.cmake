# The library file: entry list and records/database.dat (QtCore only), and
# the whole-file writer shared with the recording files.
add_library(mg_library_core STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Library.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/Library.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibrarySaver.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibrarySaver.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/SafeWrite.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/SafeWrite.h)
target_link_libraries(mg_library_core PUBLIC Qt6::Core)
