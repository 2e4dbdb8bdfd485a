# The library file: entry list and records/database.dat (QtCore only), the
# whole-file writer shared with the recording files, and the table, filter
# and edits that every view of the library (window, web page) shares.
# The file calls and the text codec have one source per platform.
if(WIN32)
    set(MG_LIBRARY_PLATFORM_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SafeWriteWin.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/Gb18030Win.cpp)
else()
    set(MG_LIBRARY_PLATFORM_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SafeWrite.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/Gb18030.cpp)
endif()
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
                                   ${CMAKE_CURRENT_SOURCE_DIR}/Retention.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/Retention.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/SafeWrite.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/SafeWriteLeftovers.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/Gb18030.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/AnsiText.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/DateTimeTexts.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/RecordsGrid.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/RecordsFilter.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/EntryEdits.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/EntryEdits.h
                                   ${MG_LIBRARY_PLATFORM_SOURCES})
target_link_libraries(mg_library_core PUBLIC Qt6::Core)
