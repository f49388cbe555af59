# Import and export formats of nvqdb.
nv_test(test_formats_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_formats_text.cpp
  LIBS nvqdb_formats)
nv_test(test_formats_sources
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_formats_sources.cpp
  LIBS nvqdb_formats)
nv_test(test_import_formats
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_import.cpp
  LIBS nlohmann_json::nlohmann_json)
add_dependencies(test_import_formats nvqdb)
nv_test(test_import_main
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_import_main.cpp
  LIBS nvhost_server nlohmann_json::nlohmann_json)
add_dependencies(test_import_main nvqdb)
nv_test(test_import_pack_module
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_import_pack_module.cpp
  LIBS nv_store nv_shell nv_core nv_harness nvhost_runtime nlohmann_json::nlohmann_json)
add_dependencies(test_import_pack_module nvqdb)
nv_test(test_import_append
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_import_append.cpp
  LIBS nvqdb_formats nv_dfa_exit)
nv_test(test_question_pipe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_question_pipe.cpp ${PROJECT_SOURCE_DIR}/tools/question_pipe.cpp
  LIBS nvqdb_formats Threads::Threads)
# The classic quiz game's files (tests/tools/data/quiz).
nv_test(test_quiz_format
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_quiz_format.cpp
  LIBS nvqdb_formats nlohmann_json::nlohmann_json)
add_dependencies(test_quiz_format nvqdb)
