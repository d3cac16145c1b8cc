# The UI plug-in's readers of item-ID lists from drag and drop, and the path taker it feeds.
ov_add_fuzzer(plugin_item_ids_fuzz SOURCES plugin_item_ids_fuzz.cpp ${PROJECT_SOURCE_DIR}/browser2/src/PidlMgr.cpp
              ${PROJECT_SOURCE_DIR}/browser2/src/FileMgr.cpp ${PROJECT_SOURCE_DIR}/browser2/src/OV4EventSink.cpp LIBS nkt ovmfc ovwin32 ov4nse_item_data)
target_include_directories(plugin_item_ids_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include
                           ${PROJECT_SOURCE_DIR}/platform/acad/include)
