# The browser build (the `web` preset, Emscripten's toolchain): the same engine and game
# libraries, the web back end instead of SDL, and the program linked into build/web/ as
# index.html + index.js + index.wasm + index.data. No tests or benchmarks are built here.

set(KELVARA_WEB_OUT ${CMAKE_SOURCE_DIR}/build/web)
set(KELVARA_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)

# The header-only packages come from the host's /usr/include, one folder each: the whole of
# /usr/include would bring the host's C library headers in over Emscripten's.
set(web_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(dir nlohmann glm stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "web: /usr/include/${dir} is missing; scripts/setup.sh web installs it")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_headers})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${web_headers})
set(STB_INCLUDE_DIR ${web_headers}/stb)
# Emscripten's own OpenAL on Web Audio.
add_library(OpenAL::OpenAL INTERFACE IMPORTED)
target_link_options(OpenAL::OpenAL INTERFACE -lopenal)

# Exceptions are WebAssembly's own (bad content is reported, not aborted on); the same flag
# everywhere, or the libraries and the program would disagree.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Floating-point to_chars / from_chars and std::bit_cast, which this Emscripten's C++ library
# lacks.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/web/compat/web_compat.h)
# WebAssembly's 128-bit SIMD: the engine's four-lane vectors (Float4) become single wasm
# instructions, and the loops the compiler vectorises on the desktop are vectorised here too.
# Every browser that has WebGL2 and wasm exceptions has it. The link runs Binaryen's
# optimiser at the same level as the compiler (./test wasm-speed measures both).
option(KELVARA_WEB_SIMD "wasm SIMD in the browser build (OFF only to measure without it)" ON)
if(KELVARA_WEB_SIMD)
  add_compile_options(-msimd128)
  add_link_options(-msimd128)
endif()
add_link_options(-O3)
find_program(KELVARA_NODE NAMES node nodejs REQUIRED)

# kelvara_web_program(): the web back end and the program; called once the game's libraries
# exist.
function(kelvara_web_program)
  kelvara_module(kelvara_web src/backends/web kelvara_gl kelvara_openal)
  # EM_ASM's JavaScript names its arguments $0, $1...
  target_compile_options(kelvara_web PRIVATE -Wno-dollar-in-identifier-extension)
  add_executable(kelvara ${CMAKE_SOURCE_DIR}/src/app/web/web_main.cpp
                         ${CMAKE_SOURCE_DIR}/src/app/options.cpp
                         ${CMAKE_SOURCE_DIR}/src/app/game_setup.cpp
                         ${CMAKE_SOURCE_DIR}/src/app/autoplayer.cpp
                         ${CMAKE_SOURCE_DIR}/src/app/frame_stats.cpp
                         ${CMAKE_SOURCE_DIR}/src/app/safe_insets_env.cpp)
  kelvara_warnings(kelvara)
  target_link_libraries(kelvara PRIVATE kelvara_game kelvara_web)
  set(shell ${CMAKE_SOURCE_DIR}/web/shell.html)
  set(pre ${CMAKE_SOURCE_DIR}/web/pre.js)
  set(finish ${CMAKE_SOURCE_DIR}/web/finish_page.mjs)
  set(worker ${CMAKE_SOURCE_DIR}/web/sw.js)
  set_target_properties(kelvara PROPERTIES OUTPUT_NAME index SUFFIX ".html"
                                           RUNTIME_OUTPUT_DIRECTORY ${KELVARA_WEB_OUT}
                                           LINK_DEPENDS "${shell};${pre};${finish};${worker}")
  # The icons, the manifest and the service worker, its version a digest of this build.
  add_custom_command(TARGET kelvara POST_BUILD
    COMMAND ${KELVARA_NODE} ${finish} ${KELVARA_WEB_OUT}
    VERBATIM)
  set(exports _main _kelvara_state _kelvara_button _kelvara_frame_count _kelvara_frame_work_ms
              _kelvara_frame_max_work_ms _kelvara_frame_interval_ms _kelvara_reset_frame_stats
              _malloc _free)
  list(JOIN exports "," exports)
  target_link_options(kelvara PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    # The page is small and hand-written; the minifier this Emscripten calls is broken.
    -sMINIFY_HTML=0
    -sEXPORTED_FUNCTIONS=${exports} -sEXPORTED_RUNTIME_METHODS=ccall,FS -lidbfs.js
    "SHELL:--shell-file ${shell}" "SHELL:--pre-js ${pre}"
    # The game's content and the UI font, packed into index.data and mounted at /assets.
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/fonts"
    "SHELL:--preload-file ${KELVARA_FONT}@/assets/fonts/DejaVuSans-Bold.ttf")
  # The packed content changes without a source change: relink when any asset does.
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.json)
  set_property(TARGET kelvara APPEND PROPERTY LINK_DEPENDS "${assets}")
endfunction()

# kelvara_node_program(): the desktop program's headless runs (--headless --autoplay ...) built
# for node, to measure the game's own work per frame in wasm against the native build
# (./test wasm-speed). Not part of the page, and only built when asked for.
function(kelvara_node_program)
  # The same sources as the desktop program, so a new file there is never missing here.
  file(GLOB app_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
  add_executable(kelvara_node EXCLUDE_FROM_ALL ${app_sources})
  kelvara_warnings(kelvara_node)
  target_link_libraries(kelvara_node PRIVATE kelvara_game kelvara_headless)
  set(pre ${CMAKE_SOURCE_DIR}/web/node_pre.js)
  set_target_properties(kelvara_node PROPERTIES OUTPUT_NAME kelvara SUFFIX ".js"
                                                RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node
                                                LINK_DEPENDS ${pre})
  # The real file system (assets, the data folder, --state), the program's exit code, and the
  # environment's KELVARA_* variables.
  target_link_options(kelvara_node PRIVATE
    -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
    "SHELL:--pre-js ${pre}")
endfunction()
