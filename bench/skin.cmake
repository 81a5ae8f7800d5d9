# Skin engine timings on the generated main skin: loading it, redrawing it, one mouse step.
qtx_add_benchmark(skin SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/skin_bench.cpp LIBS qtx_skin)
if(TARGET default_skin)
  add_dependencies(bench_skin default_skin)
endif()
