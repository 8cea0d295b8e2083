# Profile-guided optimisation, for the fastest preset. Two phases:
#   generate: a tree of its own (<tree>/pgo/gen), configured by the trained
#             tree's build without LTO, that builds the executable and the
#             disc generator with counters;
#   use:      the trained tree itself, which first builds that tree and runs
#             the training (cmake/pgo-train.cmake), then compiles the engine
#             with the counts the training wrote.
# The counts name each object by its path below its own build directory
# (-fprofile-prefix-path), so the two trees, whose objects have the same
# relative paths, share the files in <tree>/pgo/data.
set(ENGINE_PGO_PHASE use CACHE STRING "generate: the counting tree of a PGO build (set by the trained tree); use: everything else")
set_property(CACHE ENGINE_PGO_PHASE PROPERTY STRINGS use generate)
mark_as_advanced(ENGINE_PGO_PHASE)
set(ENGINE_PGO_DATA ${CMAKE_BINARY_DIR}/pgo/data CACHE PATH "Where the training's counts go")
mark_as_advanced(ENGINE_PGO_DATA)

if(ENGINE_PGO AND (ENGINE_SANITIZE OR ENGINE_FUZZ OR ENGINE_COVERAGE))
  message(FATAL_ERROR "ENGINE_PGO is for an optimised build, not the sanitized, fuzz or coverage trees")
endif()

if(ENGINE_PGO AND ENGINE_PGO_PHASE STREQUAL "generate")
  # Plain counter increments: the training runs the main job with
  # --threads 1, which starts no thread at all (no drawing thread, and the
  # movie decoder runs on the caller's), so no two increments race and the
  # counts are the ones atomic updates would give. Atomic updates cost the
  # training about five times as long. A training that starts threads must
  # put -fprofile-update=prefer-atomic back: racing plain increments can
  # leave counts the use phase rejects as corrupt.
  set(ENGINE_PGO_FLAGS -fprofile-generate=${ENGINE_PGO_DATA}
    -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=single)
  add_compile_options(${ENGINE_PGO_FLAGS})
  add_link_options(${ENGINE_PGO_FLAGS})
  # The counters change what the optimiser sees, and g++ 12 then reports
  # values as maybe used uninitialised in the span code where the release
  # and sanitized trees, which check our warnings, see none. This tree's
  # code only counts, so its warnings are not errors.
  list(REMOVE_ITEM ENGINE_WARN_FLAGS -Werror)
  list(APPEND ENGINE_WARN_FLAGS -Wno-maybe-uninitialized)
endif()

# The use phase. The training runs once per tree, before the first compile
# of anything it describes; cmake/pgo-train.cmake says what it runs and why.
# After that the profile stays as it is: a source changed later compiles
# with the counts of its old self, where g++ keeps the counts of every
# function whose control flow is unchanged and drops those of the rest
# (they compile as without a profile), warning about each (the
# coverage-mismatch warnings, which here stay warnings). Such a tree is
# right but slower than a freshly trained one, so speed is measured after
# `scripts/build fastest --clean-first` (clean removes the training's stamp
# too, so it builds the counting tree again and retrains) or with
# -DENGINE_PGO=OFF.
set(ENGINE_PGO_USE_TARGETS)
if(ENGINE_PGO AND NOT ENGINE_PGO_PHASE STREQUAL "generate")
  set(ENGINE_PGO_STAMP ${CMAKE_BINARY_DIR}/pgo/trained.stamp)
  add_custom_command(OUTPUT ${ENGINE_PGO_STAMP}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DGEN_DIR=${CMAKE_BINARY_DIR}/pgo/gen
      -DDATA_DIR=${ENGINE_PGO_DATA} -DRUN_DIR=${CMAKE_BINARY_DIR}/pgo/run
      -DCXX=${CMAKE_CXX_COMPILER} -DCC=${CMAKE_C_COMPILER} -DGENERATOR=${CMAKE_GENERATOR}
      -P ${CMAKE_SOURCE_DIR}/cmake/pgo-train.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${ENGINE_PGO_STAMP}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/pgo-train.cmake
    COMMENT "Profile-guided optimisation: building the counting tree and training it"
    USES_TERMINAL
    VERBATIM)
  add_custom_target(engine_pgo_profile DEPENDS ${ENGINE_PGO_STAMP})
  # What the training's two executables are built from; the tests', the
  # benchmarks' and the other tools' own files have no counts and compile
  # as before. Functions the training never reached compile as without a
  # profile rather than for size (-fprofile-partial-training): the AVX2
  # and SSE2 span instances, which a machine with AVX-512 never runs, are
  # what machines without it draw with. The format writers (the sample
  # disc's generator) stay out: with the counts g++ unrolls their loops of
  # sines and powers far enough to fold some calls at compile time, where
  # its exact results differ in the last place from the C library's, and the
  # generated fish meshes then moved by one unit in a few vertices, so the
  # disc, and every picture drawn from it, depended on the training.
  set(ENGINE_PGO_USE_TARGETS platform engine engine_app)
  set(ENGINE_PGO_USE_FLAGS -fprofile-use=${ENGINE_PGO_DATA}
    -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-partial-training
    -Wno-error=coverage-mismatch)
endif()

# Called for each of our targets: the trained ones compile with the counts,
# after the training has written them.
# With the counts, the links inline the standard library's string and
# vector growth into more callers, and g++ 12 then reports two of its known
# false warnings on that code (a memmove bound past the largest object in
# the disc image's path joining, an operator delete "with nonzero offset"
# after a vector's reserve and push_back in the lure writer; a memset past
# it in vector resizes inlined into four test bodies), none in our code's
# own logic. Under PGO the links print them without failing; the
# compiles, where our own warnings are found, keep every warning an error.
function(engine_pgo_target tgt)
  if(tgt IN_LIST ENGINE_PGO_USE_TARGETS)
    add_dependencies(${tgt} engine_pgo_profile)
    target_compile_options(${tgt} PRIVATE ${ENGINE_PGO_USE_FLAGS})
  endif()
  if(ENGINE_PGO_USE_FLAGS AND ENGINE_LTO)
    target_link_options(${tgt} PRIVATE -Wno-error=stringop-overflow -Wno-error=free-nonheap-object)
  endif()
endfunction()
