# nvqdb, run as a program.
nv_test(test_nvqdb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_nvqdb.cpp
  LIBS nvhost_runtime PkgConfig::SQLITE3 nlohmann_json::nlohmann_json)
add_dependencies(test_nvqdb nvqdb)
# nvqdb killed at every flush to disk (through the crash library).
nv_test(test_killed_runs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_killed_runs.cpp
  LIBS PkgConfig::SQLITE3 nlohmann_json::nlohmann_json)
add_dependencies(test_killed_runs nvqdb nv_crashpoint)
# export and list, byte for byte, on awkward and damaged files.
nv_test(test_dump
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dump.cpp
  LIBS nv_store nv_core nvhost_runtime nlohmann_json::nlohmann_json)
add_dependencies(test_dump nvqdb)
# nvqdb judge against the trivia room's own answer check.
nv_test(test_judge
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_judge.cpp
  LIBS nv_trivia_check nvhost_runtime nlohmann_json::nlohmann_json)
add_dependencies(test_judge nvqdb)
