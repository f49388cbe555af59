# Keyed data files, the question database and its scrambled text.
nv_test(test_dfa
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dfa.cpp
  LIBS nvhost_runtime PkgConfig::SQLITE3 nv_dfa_exit)
nv_test(test_qdb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qdb.cpp
  LIBS nv_store nv_shell nv_core nvhost_runtime nv_dfa_exit)
nv_test(test_crqdb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_crqdb.cpp
  LIBS nv_store nv_shell nv_core nvhost_runtime PkgConfig::SQLITE3)
nv_test(test_dfa_scan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dfa_scan.cpp
  LIBS nvhost_runtime)
nv_test(test_dfa_bulk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dfa_bulk.cpp
  LIBS nvhost_runtime PkgConfig::SQLITE3 nv_dfa_exit)
