# Bulk import into a fresh question data file (questions per second).
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/bench_import.cpp)
target_link_libraries(bench_import PRIVATE nvqdb_formats benchmark::benchmark)
