# The content-library extension's readers of item-ID lists handed over by other processes.
ov_add_fuzzer(nse_item_ids_fuzz SOURCES nse_item_ids_fuzz.cpp LIBS ov4nse_parts)
# The selection a shell window's view hands over.
ov_add_fuzzer(nse_selection_fuzz SOURCES nse_selection_fuzz.cpp LIBS ov4nse_parts)
# Drop blocks and item-list arrays handed over by a drag from another process.
ov_add_fuzzer(nse_drop_fuzz SOURCES nse_drop_fuzz.cpp ${PROJECT_SOURCE_DIR}/ov4_nse3/src/DropBlocks.cpp LIBS ovwin32 ov4nse_item_data)
target_include_directories(nse_drop_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4_nse3/src ${PROJECT_SOURCE_DIR}/nkt/include)
# The preview pictures of drawing files (luminaire models' thumbnails).
ov_add_fuzzer(nse_dwg_preview_fuzz SOURCES nse_dwg_preview_fuzz.cpp ${PROJECT_SOURCE_DIR}/ov4_nse3/src/AcadThumb.cpp
              ${PROJECT_SOURCE_DIR}/ov4_nse3/src/BitmapHelpers.cpp LIBS ovwin32 nkt)
target_include_directories(nse_dwg_preview_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4_nse3/src)
