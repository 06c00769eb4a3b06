# rotline_module(NAME SOURCES... [DEPS ...]): one static library per engine or game folder.
# Behaviours register themselves from static initialisers, so the final links pull the
# libraries in whole (see rotline_link_all).
function(rotline_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE rotline_warnings)
  set_property(GLOBAL APPEND PROPERTY ROTLINE_MODULES ${name})
endfunction()

# Links every module registered so far into TARGET, whole, so no self-registering
# behaviour is dropped by the linker.
function(rotline_link_all target)
  get_property(mods GLOBAL PROPERTY ROTLINE_MODULES)
  set(files "")
  foreach(m ${mods})
    list(APPEND files "$<TARGET_FILE:${m}>")
  endforeach()
  # The archives come whole first; the ordinary link of each module that follows brings its
  # own dependencies (and finds nothing left to pull from the archive itself).
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE ${mods})
endfunction()

# rotline_test(NAME SOURCES...): a GoogleTest executable registered with CTest.
function(rotline_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE rotline_test_support GTest::gtest GTest::gtest_main rotline_warnings)
  rotline_link_all(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_VIDEODRIVER=offscreen;ROTLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endfunction()
