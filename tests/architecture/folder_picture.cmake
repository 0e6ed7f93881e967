# cmake -DSOURCE_ROOT=<src> [-DTOOLS_ROOT=<tools>] [-DREADME=<README.md> [-DUPDATE=ON]]
#       -P folder_picture.cmake
#
# The who-uses-whom picture of the README, made from the include graph: one line a
# folder of SOURCE_ROOT with the folders it includes, the users above what they use
# (a folder's lines sit above every folder it uses; among equals, by name), then one
# line a folder of TOOLS_ROOT with the folders of SOURCE_ROOT it includes.
# Without README it prints the picture. With README it compares the picture with the
# README's copy, the lines between the two marker comments, and fails when they
# differ; with UPDATE=ON it writes the picture there instead.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/folder_graph.cmake)

set(begin_marker "<!-- folder picture: made by scripts/folder-graph, checked by the test folder_picture_matches_readme -->")
set(end_marker "<!-- end of folder picture -->")
set(arrow "──>")

vesk_folder_graph(ROOT "${SOURCE_ROOT}" FOLDERS folders EDGES edges)

# The uses of one folder, as "a, b, c".
function(uses_of folder edges out)
  set(used "")
  foreach(edge ${edges})
    if(edge MATCHES "^${folder}>(.+)$")
      list(APPEND used ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN used ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

vesk_folder_heights("${folders}" "${edges}" pending)
if(pending)
  message(FATAL_ERROR "include cycle among ${pending}: no picture (include_graph.cmake names the edges)")
endif()

set(top 0)
foreach(node ${folders})
  if(height_${node} GREATER top)
    set(top ${height_${node}})
  endif()
endforeach()

if(TOOLS_ROOT)
  vesk_folder_graph(ROOT "${TOOLS_ROOT}" USED_ROOT "${SOURCE_ROOT}" FOLDERS tool_folders EDGES tool_edges)
endif()

# Names padded to one width in each part, so that the arrows line up.
function(widest prefix names out)
  set(width 0)
  foreach(name ${names})
    string(LENGTH "${prefix}${name}" length)
    if(length GREATER width)
      set(width ${length})
    endif()
  endforeach()
  set(${out} ${width} PARENT_SCOPE)
endfunction()
function(picture_line name width uses out)
  string(LENGTH "${name}" length)
  math(EXPR gap "${width} - ${length} + 1")
  string(REPEAT " " ${gap} padding)
  if(uses STREQUAL "")
    set(${out} "    ${name}\n" PARENT_SCOPE)
  else()
    set(${out} "    ${name}${padding}${arrow} ${uses}\n" PARENT_SCOPE)
  endif()
endfunction()

set(picture "")
widest("" "${folders}" width)
foreach(height RANGE ${top} 0 -1)
  foreach(node ${folders})
    if(height_${node} EQUAL height)
      uses_of(${node} "${edges}" uses)
      picture_line(${node} ${width} "${uses}" line)
      string(APPEND picture "${line}")
    endif()
  endforeach()
endforeach()
if(TOOLS_ROOT)
  string(APPEND picture "\n")
  widest("tools/" "${tool_folders}" width)
  foreach(tool ${tool_folders})
    uses_of(${tool} "${tool_edges}" uses)
    picture_line("tools/${tool}" ${width} "${uses}" line)
    string(APPEND picture "${line}")
  endforeach()
endif()

if(NOT README)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${picture}")
  return()
endif()

file(READ "${README}" text)
string(FIND "${text}" "${begin_marker}\n" begin)
string(FIND "${text}" "${end_marker}" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${README} has no folder picture between the lines\n${begin_marker}\n${end_marker}")
endif()
string(LENGTH "${begin_marker}\n" marker_length)
math(EXPR first "${begin} + ${marker_length}")
math(EXPR copy_length "${end} - ${first}")
string(SUBSTRING "${text}" ${first} ${copy_length} copy)
# A blank line on each side keeps the indented lines a code block in Markdown.
set(wanted "\n${picture}\n")
if(copy STREQUAL wanted)
  message(STATUS "the folder picture in ${README} is up to date")
  return()
endif()
if(UPDATE)
  string(SUBSTRING "${text}" 0 ${first} head)
  string(SUBSTRING "${text}" ${end} -1 tail)
  file(WRITE "${README}" "${head}${wanted}${tail}")
  message(STATUS "folder picture written into ${README}")
  return()
endif()
message(FATAL_ERROR "stale folder picture: the copy in ${README} differs (scripts/folder-graph --update writes it); "
                    "the include graph gives:\n${picture}")
