# The WebAssembly build (emscripten): the headless game as tigerhunt.js + tigerhunt.wasm for node.
# Its libraries come from scripts/web_setup.sh, under TH_WEB_PREFIX: SQLite built with emcc from
# Debian's source, and the header-only nlohmann JSON headers.
set(TH_WEB_PREFIX "$ENV{HOME}/.cache/tigerhunt-web/prefix" CACHE PATH "Where scripts/web_setup.sh put the web build's libraries")
set(TH_WEB_SDL2_PREFIX "$ENV{HOME}/.cache/tigerhunt-web/sdl2" CACHE PATH "Where scripts/web_sdl2.sh put SDL2 for the browser")

find_path(TH_WEB_SQLITE_INCLUDE sqlite3.h PATHS ${TH_WEB_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(TH_WEB_SQLITE_LIBRARY libsqlite3.a PATHS ${TH_WEB_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(TH_WEB_JSON_INCLUDE nlohmann/json.hpp PATHS ${TH_WEB_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TH_WEB_SQLITE_INCLUDE OR NOT TH_WEB_SQLITE_LIBRARY OR NOT TH_WEB_JSON_INCLUDE)
  message(FATAL_ERROR "The web build's libraries are missing from ${TH_WEB_PREFIX}: run scripts/web_setup.sh")
endif()

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${TH_WEB_SQLITE_LIBRARY}
                                                 INTERFACE_INCLUDE_DIRECTORIES ${TH_WEB_SQLITE_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TH_WEB_JSON_INCLUDE})

# Debian's emcc runs its JavaScript optimiser with node, which finds its modules only through
# NODE_PATH; the settings the preset gives at configure time go with every compile and link, so a
# plain `ninja -C build/web` works as well as `cmake --build --preset web`.
set(_th_tool_env NODE_PATH=/usr/share/nodejs)
if(DEFINED ENV{EM_CONFIG})
  list(APPEND _th_tool_env "EM_CONFIG=$ENV{EM_CONFIG}")
endif()
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${_th_tool_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env ${_th_tool_env})

# The game throws and catches C++ exceptions (emcc turns them off by default). Its analytics SDK
# checks its dependencies on a std::thread, so the build has threads: node runs them as workers,
# started before main (a pool of two; a check's thread is joined before the next is made).
add_compile_options(-fexceptions -pthread)
# SDL2 is our own build (scripts/web_sdl2.sh): emscripten's SDL 1 headers stay off the include path.
add_compile_options(-sUSE_SDL=0)
add_link_options(-fexceptions -pthread -sPTHREAD_POOL_SIZE=2)

# What emscripten 3.1.6's libc++ (13) lacks of C++20 and the game uses, supplied for the web build
# only (see cmake/web-include).
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web-include)
