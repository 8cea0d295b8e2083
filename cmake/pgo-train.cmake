# The training of a profile-guided build (the fastest preset), run by its tree's
# build (cmake/pgo.cmake) as `cmake -P` with SOURCE_DIR, GEN_DIR, DATA_DIR,
# RUN_DIR, CXX, CC and GENERATOR set. It builds the counting tree, then runs
# what the profile should describe, every run deterministic (the virtual
# clock, a pad script, the generated sample disc), so that one source gives
# the same branch and call counts. The runs are made with address-space
# randomisation off (`setarch -R`) where the machine allows it: the value
# profiles sample a few heap and stack addresses, and the movie loader
# counts the pages the libraries' mappings span, so with randomisation on
# two trainings of one source write different counts and two trained
# executables may be laid out a little differently. With it off the counts
# are the same bytes run after run. A container that forbids the switch
# (personality(2) filtered) trains with randomisation on, and says so.
# What it runs:
#  - the sample disc's generation (the disc the runs boot from);
#  - the main job on one thread, with an empty card (the save is written),
#    which is what scripts/run does: the spans, the triangle walker, the
#    front end, the picture readout and hash, every stage of the tour.
# The drawing threads run the same span code as one thread does, so the
# one-thread run trains them too; code that only threads reach (the queue's
# hand-overs) keeps the compiler's static guesses (-fprofile-partial-training).
foreach(var SOURCE_DIR GEN_DIR DATA_DIR RUN_DIR CXX CC GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pgo-train.cmake: ${var} is not set")
  endif()
endforeach()

if(DEFINED ENV{ENGINE_JOBS})
  set(jobs $ENV{ENGINE_JOBS})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()

function(pgo_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "PGO training: ${what} failed (${rc}): ${ARGN}")
  endif()
endfunction()

if(NOT EXISTS ${GEN_DIR}/CMakeCache.txt)
  pgo_run("configuring the counting tree" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${GEN_DIR}
    -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
    -DENGINE_PGO=ON -DENGINE_PGO_PHASE=generate -DENGINE_PGO_DATA=${DATA_DIR}
    -DENGINE_LTO=OFF -DENGINE_TESTS=OFF -DENGINE_BENCH=OFF)
endif()
pgo_run("building the counting tree" ${CMAKE_COMMAND} --build ${GEN_DIR} -j ${jobs}
  --target engine_app mkdisc)

# The same counts from every training of one source, where allowed.
set(fixed_layout)
find_program(SETARCH setarch)
if(SETARCH)
  execute_process(COMMAND ${SETARCH} -R true RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(fixed_layout ${SETARCH} -R)
  endif()
endif()
if(NOT fixed_layout)
  message(STATUS "PGO training: address-space randomisation cannot be turned off here; "
    "two trainings may write slightly different counts")
endif()

# Counts add up run after run: start from none.
file(REMOVE_RECURSE ${DATA_DIR} ${RUN_DIR})
file(MAKE_DIRECTORY ${RUN_DIR}/card0)
message(STATUS "PGO training: the sample disc and the main job on one thread")
pgo_run("mkdisc" ${fixed_layout} ${GEN_DIR}/mkdisc --out ${RUN_DIR}/sample.iso --quiet)
pgo_run("the main job" ${fixed_layout} ${GEN_DIR}/engine --disc ${RUN_DIR}/sample.iso --out ${RUN_DIR}/frames
  --png-every 30 --pads ${SOURCE_DIR}/tests/data/replays/default_tour.pads
  --card ${RUN_DIR}/card0 --threads 1 --quiet)
file(REMOVE_RECURSE ${RUN_DIR})
