# The library window with its filter dialog (mg_library_ui).
add_library(mg_library_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DateEdit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordsController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordsModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfmRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfmFilter.cpp
    ${CMAKE_SOURCE_DIR}/resources/TfmRecords.ui
    ${CMAKE_SOURCE_DIR}/resources/TfmFilter.ui
    ${CMAKE_SOURCE_DIR}/resources/library_images.qrc)
target_link_libraries(mg_library_ui PUBLIC mg_ui mg_library_core mg_audio Qt6::Widgets)
