# Third-party libraries, all from Debian packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(Threads REQUIRED)

# glm's config target does not mark its headers SYSTEM; wrap it so it does.
add_library(rotline_glm INTERFACE)
get_target_property(_glm_inc glm::glm INTERFACE_INCLUDE_DIRECTORIES)
if(_glm_inc)
  target_include_directories(rotline_glm SYSTEM INTERFACE ${_glm_inc})
endif()
target_compile_definitions(rotline_glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

pkg_check_modules(BULLET IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY IMPORTED_TARGET epoxy)
pkg_check_modules(OPENAL IMPORTED_TARGET openal)

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation)
find_library(RECAST_LIBRARY Recast)
find_library(DETOUR_LIBRARY Detour)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd)

find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui)
find_library(IMGUI_LIBRARY imgui)
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb)
find_library(STB_LIBRARY stb)

find_package(GTest)
find_package(benchmark)
