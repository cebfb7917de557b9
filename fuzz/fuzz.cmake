# libFuzzer targets (clang). Included by the top-level build when OGX_FUZZ is on; the build that
# turns it on also chooses the sanitizers through CMAKE_CXX_FLAGS (./setup.sh sanitize).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "OGX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14")
endif()

# Coverage feedback from the whole program, not only from the targets' own files. The libraries
# stay linkable without libFuzzer (the sanitizer run-time has empty coverage hooks).
set(OGX_FUZZ_COVERAGE -fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage_ignore.txt)
foreach(lib ${CORE_LIBS} ${HOST_LIBS})
  target_compile_options(${lib} PRIVATE ${OGX_FUZZ_COVERAGE})
endforeach()

add_library(ogx_fuzz_support STATIC ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cpp)
target_compile_options(ogx_fuzz_support PRIVATE ${OGX_FUZZ_COVERAGE})

set(OGX_FUZZ_TARGETS command_line program_file interpreter state_file keys)
foreach(name ${OGX_FUZZ_TARGETS})
  add_executable(fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_${name}.cpp)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer
    -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage_ignore.txt)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ogx_fuzz_support ${ALL_LIBS})
endforeach()

# Seeds in the current formats (state files, the program file), written next to the committed ones
# by fuzz/run.sh.
add_executable(fuzz_make_seeds ${CMAKE_SOURCE_DIR}/fuzz/make_seeds.cpp)
target_link_libraries(fuzz_make_seeds PRIVATE ${ALL_LIBS})
add_custom_target(fuzz_all DEPENDS fuzz_make_seeds)
foreach(name ${OGX_FUZZ_TARGETS})
  add_dependencies(fuzz_all fuzz_${name})
endforeach()
