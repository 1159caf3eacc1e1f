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
                         ${CMAKE_SOURCE_DIR}/src/app/frame_stats.cpp)
  kelvara_warnings(kelvara)
  target_link_libraries(kelvara PRIVATE kelvara_game kelvara_web)
  set(shell ${CMAKE_SOURCE_DIR}/web/shell.html)
  set(pre ${CMAKE_SOURCE_DIR}/web/pre.js)
  set_target_properties(kelvara PROPERTIES OUTPUT_NAME index SUFFIX ".html"
                                           RUNTIME_OUTPUT_DIRECTORY ${KELVARA_WEB_OUT}
                                           LINK_DEPENDS "${shell};${pre}")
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
