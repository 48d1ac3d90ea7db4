# The engine layer's outside libraries in the browser build (included from src/platform/CMakeLists.txt;
# the desktop finds its own there). All of them come from scripts/web.sh's prefix.

# Physics: Bullet built for wasm.
find_path(BULLET_INCLUDE_DIR btBulletDynamicsCommon.h PATH_SUFFIXES bullet REQUIRED)
foreach(lib BulletDynamics BulletCollision LinearMath)
  find_library(BULLET_${lib} ${lib} REQUIRED)
  list(APPEND BULLET_LIBRARIES ${BULLET_${lib}})
endforeach()
target_include_directories(camp_physics PRIVATE ${BULLET_INCLUDE_DIR})
target_link_libraries(camp_physics PRIVATE ${BULLET_LIBRARIES})

# Navigation: Recast (the bake) built for wasm; Detour's calls go to the page's navigation script through
# the stand-in headers of web/detour/.
find_path(RECAST_INCLUDE_DIR recastnavigation/Recast.h REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
file(GLOB detour_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/detour/*.cpp)
add_library(camp_web_detour STATIC ${detour_sources})
target_include_directories(camp_web_detour PRIVATE ${RECAST_INCLUDE_DIR}/recastnavigation)
target_link_libraries(camp_web_detour PRIVATE camp_platform_base)
target_include_directories(camp_navigation PRIVATE ${RECAST_INCLUDE_DIR}/recastnavigation)
target_link_libraries(camp_navigation PRIVATE camp_web_detour ${RECAST_LIBRARY})

# The window and renderer: SDL built for wasm, GL ES 3 (WebGL 2) through a stand-in for epoxy's header,
# stb's implementations compiled in web/.
find_library(SDL2_LIBRARY SDL2 REQUIRED)
target_include_directories(camp_render PRIVATE ${CAMP_WEB_SYSROOT}/include/SDL2)
target_link_libraries(camp_render PRIVATE ${SDL2_LIBRARY})
target_include_directories(camp_render PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/web/gl)

# The page: WebGL 2, a growing heap, the level data and fonts packed beside the wasm, the player's data
# folder in IndexedDB, and the glue the page's scripts call.
set(CAMP_WEB_PAGE_DIR ${PROJECT_SOURCE_DIR}/web)
target_link_options(camp_web INTERFACE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sSTACK_SIZE=2MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=FS,callMain"
  "-sEXPORTED_FUNCTIONS=_main,_camp_page_leaving,_malloc,_free"
  # what SDL's audio needs from emscripten's own library (a file: the names start with a dollar sign)
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CAMP_WEB_PAGE_DIR}/library-functions.json"
  "SHELL:--pre-js ${CAMP_WEB_PAGE_DIR}/pre.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/levels@/levels"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
  "SHELL:--exclude-file *.tmp-*")

# The navigation as the page runs it, in node (web/navigation-test.mjs runs it with the page's navigation
# script): the same navigation library, with the file calls of this folder, on node's own file system.
add_executable(navigation-check ${CMAKE_CURRENT_SOURCE_DIR}/web/check/NavigationCheck.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/web/SystemCalls.cpp)
target_link_libraries(navigation-check PRIVATE camp_navigation)
target_link_options(navigation-check PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sMODULARIZE=1 -sEXPORT_ES6=1
  -sALLOW_MEMORY_GROWTH=1 -sSTACK_SIZE=2MB "-sEXPORTED_RUNTIME_METHODS=callMain" "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  -sINVOKE_RUN=0)
set_target_properties(navigation-check PROPERTIES OUTPUT_NAME navigation-check SUFFIX .mjs
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
