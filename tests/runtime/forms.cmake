# The form engine: field lists, screen markers and field editing on their
# own, and whole forms driven by keys on the scripted host.
nv_test(test_rt_forms
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_forms_parts.cpp ${CMAKE_CURRENT_LIST_DIR}/test_forms.cpp
  LIBS nv_harness nvhost_runtime)
nv_test(test_key_sequence SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_key_sequence.cpp LIBS nvhost_runtime)
