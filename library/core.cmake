# The library file: entry list and records/database.dat (QtCore only), and
# the table, filter and edits that every view of the library (window, web
# page) shares.
add_library(mg_library_core STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Library.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibraryFormat.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibraryFormat.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibraryLock.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibraryPending.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/Library.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/JobWorker.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibrarySaver.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibrarySaver.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibraryVolumes.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/LibraryVolumes.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/VolumeFile.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/VolumeFile.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/Retention.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/Retention.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/AnsiText.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/DateTimeTexts.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/RecordsGrid.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/RecordsFilter.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/EntryEdits.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/EntryEdits.h)
target_link_libraries(mg_library_core PUBLIC Qt6::Core mg_base)
