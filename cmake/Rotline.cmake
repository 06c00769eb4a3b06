# rotline_module(NAME SOURCES... [DEPS ...]): one static library per engine or game folder.
# Behaviours register themselves from static initialisers, so the final links pull the
# libraries in whole (see rotline_link_all).
function(rotline_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE rotline_warnings)
  set_property(GLOBAL APPEND PROPERTY ROTLINE_MODULES ${name})
  rotline_declare_module(${name} ${ARG_DEPS})
endfunction()

# rotline_declare_module(NAME DEPS...): records which source folder NAME is built from and which
# of our modules it lists, for the include check (rotline_write_module_map). A module may only
# list modules declared before it, so the graph runs one way.
function(rotline_declare_module name)
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(ours "")
  get_property(known GLOBAL PROPERTY ROTLINE_DECLARED)
  foreach(d ${ARGN})
    if(d MATCHES "^rotline_(core|scene|prefs|physics|nav|anim|audio|ui|input|ads|render|platform|game_.*|app_lib)$")
      if(NOT d IN_LIST known)
        message(FATAL_ERROR "${name} lists ${d}, which is not declared before it: modules depend one way")
      endif()
      list(APPEND ours ${d})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ROTLINE_DECLARED ${name})
  set_property(GLOBAL PROPERTY ROTLINE_DIR_${name} ${dir})
  set_property(GLOBAL PROPERTY ROTLINE_DEPS_${name} ${ours})
endfunction()

# Writes FILE: for every declared module its folder and the folders it may include (its own and
# those of every module it depends on, directly or through them), for cmake/CheckIncludes.cmake.
function(rotline_write_module_map file)
  get_property(mods GLOBAL PROPERTY ROTLINE_DECLARED)
  set(out "")
  foreach(m ${mods})
    get_property(dir GLOBAL PROPERTY ROTLINE_DIR_${m})
    set(reach "")
    set(todo ${m})
    while(todo)
      list(POP_FRONT todo cur)
      if(NOT cur IN_LIST reach)
        list(APPEND reach ${cur})
        get_property(next GLOBAL PROPERTY ROTLINE_DEPS_${cur})
        list(APPEND todo ${next})
      endif()
    endwhile()
    set(dirs "")
    foreach(r ${reach})
      get_property(rd GLOBAL PROPERTY ROTLINE_DIR_${r})
      list(APPEND dirs ${rd})
    endforeach()
    string(APPEND out "list(APPEND ROTLINE_MODULES ${m})\nset(ROTLINE_DIR_${m} \"${dir}\")\nset(ROTLINE_REACH_${m} \"${dirs}\")\n")
  endforeach()
  file(WRITE ${file} "${out}")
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
