# Fuzz targets of the skin engine's parsers: item lines, mask bitmaps, JPEG pictures.
qtx_add_fuzzer(skin_item_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/item_line_fuzz.cpp LIBS qtx_skin_formats)
qtx_add_fuzzer(skin_mask SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/mask_fuzz.cpp LIBS qtx_skin_formats)
qtx_add_fuzzer(skin_picture SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/picture_fuzz.cpp LIBS qtx_skin)
# No moc here: an autogen folder beside the fuzzers would look like one more fuzzer to the smoke run.
set_target_properties(fuzz_skin_item_line fuzz_skin_mask fuzz_skin_picture PROPERTIES AUTOMOC OFF)
qtx_add_fuzzer(skin_items SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/skin_items_fuzz.cpp LIBS qtx_skin)
set_target_properties(fuzz_skin_items PROPERTIES AUTOMOC OFF)
# The same item operations on a skin hidden for some of the steps and on one seen all along.
qtx_add_fuzzer(skin_hidden SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/skin_hidden_fuzz.cpp LIBS qtx_skin)
set_target_properties(fuzz_skin_hidden PROPERTIES AUTOMOC OFF)
