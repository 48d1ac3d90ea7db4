# The browser build (emcmake, from scripts/web.sh): the same sources for WebAssembly. The header-only
# libraries come from the folder web.sh stages in its prefix (CAMP_WEB_SYSROOT); pugixml, SDL and Bullet
# were built for wasm into the same prefix. Only the game itself is built: no tests, tools or fuzzers.
set(CAMP_WEB_SYSROOT "" CACHE PATH "the prefix scripts/web.sh builds the browser's libraries into")
if(NOT IS_DIRECTORY "${CAMP_WEB_SYSROOT}/include")
  message(FATAL_ERROR "CAMP_WEB_SYSROOT must name the prefix scripts/web.sh made")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${CAMP_WEB_SYSROOT}")
include_directories(SYSTEM "${CAMP_WEB_SYSROOT}/include")

foreach(lib nlohmann_json::nlohmann_json glm::glm fmt::fmt spdlog::spdlog CLI11::CLI11)
  add_library(${lib} INTERFACE IMPORTED)
endforeach()
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_HEADER_ONLY)
find_package(pugixml REQUIRED)

# Floating-point std::from_chars, which this C++ library lacks.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/src/platform/web/FloatFromChars.h")

# EM_ASM and EM_JS blocks name their arguments $0, $1...
add_compile_options(-Wno-dollar-in-identifier-extension)

# C++ exceptions as WebAssembly's own (level errors and option parsing throw); the same in every object.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
