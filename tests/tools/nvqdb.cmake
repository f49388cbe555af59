# nvqdb, run as a program.
nv_test(test_nvqdb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_nvqdb.cpp
  LIBS nvhost_runtime PkgConfig::SQLITE3 nlohmann_json::nlohmann_json)
add_dependencies(test_nvqdb nvqdb)
