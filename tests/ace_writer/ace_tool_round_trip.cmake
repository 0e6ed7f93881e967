# One archiver packs a folder, another (or the same) unpacks it; every file must come
# back bit-exact. Run with cmake -P:
#   -DPACKER=<command|...> -DUNPACKER=<command|...>   words split at '|': an emulator (Wine) may come first
#   -DWORK=<empty folder to work in>
#   -DFOLDED_MASKS=ON                                  the unpacker folds letter case in masks
#   -DPACK_RELEASE=ON                                  the packer is vesk-pack: it makes a release
#                                                      folder, twice (new, then replaced), and the
#                                                      unpacker reads its main archive
#   -DNAMES_BEYOND_ASCII=ON                            the folder packed, the archive and the
#                                                      release folder are named with accents and
#                                                      CJK characters on the command lines
# Both archivers are started in WORK with relative names, which Wine maps as they are.
cmake_minimum_required(VERSION 3.25)
foreach(required PACKER UNPACKER WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()

# Wine reads the names of a command line in the locale's character set.
set(ENV{LC_ALL} C.UTF-8)
if(NAMES_BEYOND_ASCII)
  set(game "Jeu été 日本")  # UTF-8 in this file
  set(base "Archivé 日本")
  set(release "Relé 日本")
else()
  set(game game)
  set(base test)
  set(release release)
endif()

string(REPLACE "|" ";" PACKER "${PACKER}")
string(REPLACE "|" ";" UNPACKER "${UNPACKER}")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_same_file a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${b} differs from ${a}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/${game}/maps ${WORK}/src/empty-folder ${WORK}/out ${WORK}/masked)

# Text that compresses, bytes that do not, an empty file, a name beyond ASCII and nested
# folders: every path of the writer's walk and of the extraction.
string(REPEAT "line of a readme, said again and again\n" 3000 text)
file(WRITE ${WORK}/src/${game}/readme.txt "${text}")
file(WRITE ${WORK}/src/${game}/empty.dat "")
string(RANDOM LENGTH 60000 RANDOM_SEED 16 noise)
file(WRITE ${WORK}/src/${game}/maps/level1.map "${noise}")
set(cafe "café")  # UTF-8 in this file
file(WRITE ${WORK}/src/${game}/${cafe}.txt "${cafe}\n")
file(WRITE ${WORK}/src/${game}/UPPER.TXT "shouting\n")
set(files ${game}/readme.txt ${game}/empty.dat ${game}/maps/level1.map ${game}/${cafe}.txt ${game}/UPPER.TXT)

if(PACK_RELEASE)
  set(archive ${release}/${base}.ace)
  run(${PACKER} -q --no-installer --out ${release} --archive ${base} src/${game})
  file(WRITE ${WORK}/src/${game}/readme.txt "${text}and one more line\n")
  run(${PACKER} -q --no-installer --out ${release} --archive ${base} src/${game})
else()
  set(archive ${base}.ace)
  run(${PACKER} a -y -ep1 ${archive} src/${game})
endif()
run(${UNPACKER} t ${archive})
run(${UNPACKER} x -y ${archive} out/)
foreach(f IN LISTS files)
  expect_same_file(${WORK}/src/${f} ${WORK}/out/${f})
endforeach()
if(NOT IS_DIRECTORY ${WORK}/src/${game}/maps OR NOT IS_DIRECTORY ${WORK}/out/${game}/maps)
  message(FATAL_ERROR "the folder ${game}/maps did not come back")
endif()

# A mask selects by the unpacker's rules: letter case folded on Windows, exact elsewhere.
run(${UNPACKER} x -y ${archive} *.txt masked/)
set(expected ${game}/readme.txt ${game}/${cafe}.txt)
set(unexpected ${game}/empty.dat ${game}/maps/level1.map)
if(FOLDED_MASKS)
  list(APPEND expected ${game}/UPPER.TXT)
else()
  list(APPEND unexpected ${game}/UPPER.TXT)
endif()
foreach(f IN LISTS expected)
  expect_same_file(${WORK}/src/${f} ${WORK}/masked/${f})
endforeach()
foreach(f IN LISTS unexpected)
  if(EXISTS ${WORK}/masked/${f})
    message(FATAL_ERROR "the mask *.txt extracted ${f}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
