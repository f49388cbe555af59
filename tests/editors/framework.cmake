# List framework and confirmation prompt, on a bare runtime.
nv_test(test_framework
  SOURCES test_framework.cpp test_framework_screen.cpp test_confirm.cpp
          test_framework_fixture.cpp
  LIBS nv_screens nv_harness nvhost_runtime)
