# The K27's pages inside the main window (offscreen, default skin): a full redraw of each page and
# one hover step over it, next to the same figures of the main window.
qtx_add_benchmark(k27_pages SOURCES ${CMAKE_CURRENT_LIST_DIR}/k27_pages/k27_pages_bench.cpp
  LIBS qtx_k27_pages Qt6::Widgets)
if(TARGET default_skin)
  add_dependencies(bench_k27_pages default_skin)
endif()
