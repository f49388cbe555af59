# The category editor and the question editor with its forms, in the module
# on the scripted host.
nv_test(test_screens
  SOURCES test_qedit_host.cpp test_cated.cpp test_qedit.cpp test_qform.cpp
  LIBS nv_store nv_shell nv_core nv_harness nvhost_runtime)
add_dependencies(test_screens nv_trvnt)

# The question form's text rules.
nv_test(test_qform_text
  SOURCES test_qform_text.cpp
  LIBS nv_screens nv_store nv_shell nv_core nvhost_runtime)
