# cmake -DSOURCE_ROOT=<src folder> -P include_graph.cmake
#
# The subsystems under SOURCE_ROOT (its first-level folders) must use each other
# one way only: the folder-level graph of `#include "folder/..."` lines has no
# cycle. Prints the graph and fails, naming the folders on a cycle, when it has one.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/folder_graph.cmake)
vesk_folder_graph(ROOT "${SOURCE_ROOT}" FOLDERS folders EDGES edges)
string(REPLACE ";" "\n  " shown "${edges}")
message(STATUS "folder include graph (user>used):\n  ${shown}")

# What cannot be given a height lies on or behind a cycle.
vesk_folder_heights("${folders}" "${edges}" remaining)

if(remaining)
  set(cycle_edges "")
  foreach(edge ${edges})
    string(REPLACE ">" ";" pair "${edge}")
    list(GET pair 0 a)
    list(GET pair 1 b)
    if(a IN_LIST remaining AND b IN_LIST remaining)
      list(APPEND cycle_edges "${edge}")
    endif()
  endforeach()
  string(REPLACE ";" "\n  " shown "${cycle_edges}")
  message(FATAL_ERROR "include cycle among the folders of ${SOURCE_ROOT}; the edges among them:\n  ${shown}")
endif()
message(STATUS "no cycle among ${folders}")
