# Builds under AddressSanitizer and UndefinedBehaviorSanitizer (with
# LeakSanitizer), and the fuzz targets of tests/fuzz, which need clang's
# libFuzzer. Use a build folder of its own: every library is instrumented.
option(TAVREL_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVREL_BUILD_FUZZ "Build the fuzz targets (clang only; implies TAVREL_SANITIZE)" OFF)

if(TAVREL_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVREL_BUILD_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  set(TAVREL_SANITIZE ON CACHE BOOL "" FORCE)
endif()

if(TAVREL_SANITIZE)
  # Undefined behaviour stops the program at once, so that a test or a fuzz
  # run cannot pass over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TAVREL_BUILD_FUZZ)
  # Coverage feedback for libFuzzer from every library; only the fuzz
  # targets link libFuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
