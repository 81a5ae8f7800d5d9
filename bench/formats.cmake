# Loading firmware HEX files and loading/saving the five profile files.
qtx_add_benchmark(formats SOURCES ${CMAKE_CURRENT_LIST_DIR}/formats/formats_bench.cpp LIBS qtx_formats)
