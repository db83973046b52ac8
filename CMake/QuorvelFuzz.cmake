# The libFuzzer build (QUORVEL_FUZZ=ON): every project library is compiled
# with coverage, AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz
# targets in Fuzz/ link libFuzzer and the sanitizer runtimes of clang.
#
# The flags go into CMAKE_<LANG>_FLAGS (not the COMPILE_OPTIONS of the
# targets) so that the g++ rule below can take a target's own options
# without clang's.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR
    "QUORVEL_FUZZ needs clang (libFuzzer); configure with CC=clang CXX=clang++ "
    "(Scripts/fuzz.sh does), not ${CMAKE_CXX_COMPILER_ID}.")
endif()

# float-cast-overflow is named for g++, whose "undefined" leaves it out
# (clang's has it); every check is fatal.
set(QUORVEL_FUZZ_SANITIZERS "address,undefined,float-cast-overflow")
set(QUORVEL_FUZZ_COMMON_FLAGS
  "-g -O1 -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow")
set(CMAKE_C_FLAGS
  "${CMAKE_C_FLAGS} -fsanitize=fuzzer-no-link,${QUORVEL_FUZZ_SANITIZERS} ${QUORVEL_FUZZ_COMMON_FLAGS}")
set(CMAKE_CXX_FLAGS
  "${CMAKE_CXX_FLAGS} -fsanitize=fuzzer-no-link,${QUORVEL_FUZZ_SANITIZERS} ${QUORVEL_FUZZ_COMMON_FLAGS}")
# Programs that are not fuzz targets (the console tool) still need the
# sanitizer runtimes.
add_link_options(-fsanitize=${QUORVEL_FUZZ_SANITIZERS})

# The compiler for sources whose third-party headers refuse clang.
find_program(QUORVEL_FUZZ_GXX NAMES g++ REQUIRED)
separate_arguments(QUORVEL_FUZZ_GXX_FLAGS UNIX_COMMAND
  "${QUORVEL_FUZZ_COMMON_FLAGS} -fsanitize=${QUORVEL_FUZZ_SANITIZERS}")

# Dependency files of custom commands are read as Ninja expects them.
if(POLICY CMP0116)
  cmake_policy(SET CMP0116 NEW)
endif()

# quorvel_fuzz_compile_with_gxx(<target> <source>...)
# Compiles the sources of <target> with g++ under the same sanitizers, with
# the target's include directories, definitions and options (its usage
# requirements included), and links the objects into <target> in place of
# clang's. Called from a directory after <target> exists; the Ninja
# generator builds the objects for the target's link step.
function(quorvel_fuzz_compile_with_gxx target)
  get_target_property(dir ${target} SOURCE_DIR)
  # /usr/include stays the compiler's own (an -I of it breaks the C++
  # library's #include_next).
  set(incs "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(incs "$<REMOVE_DUPLICATES:$<FILTER:${incs},EXCLUDE,^/usr/include/?$>>")
  set(defs "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>>")
  set(opts "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>")
  set(launcher)
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  set(objects)
  foreach(source ${ARGN})
    get_filename_component(name ${source} NAME_WE)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    set(object ${CMAKE_CURRENT_BINARY_DIR}/gxx/${target}/${name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${launcher} ${QUORVEL_FUZZ_GXX} ${QUORVEL_FUZZ_GXX_FLAGS}
        -std=c++${CMAKE_CXX_STANDARD} -fPIC
        "$<$<BOOL:${defs}>:-D$<JOIN:${defs},;-D>>"
        "$<$<BOOL:${incs}>:-I$<JOIN:${incs},;-I>>"
        "${opts}"
        -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Building CXX object ${relative}.o with g++"
      COMMAND_EXPAND_LISTS VERBATIM)
    set_source_files_properties(${source} DIRECTORY ${dir} PROPERTIES HEADER_FILE_ONLY ON)
    set_source_files_properties(${object} DIRECTORY ${dir}
      PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
    list(APPEND objects ${object})
  endforeach()
  target_sources(${target} PRIVATE ${objects})
  # The custom commands belong to this directory: a target here carries
  # them, and the library waits for it.
  add_custom_target(${target}_gxx_objects DEPENDS ${objects})
  add_dependencies(${target} ${target}_gxx_objects)
endfunction()
