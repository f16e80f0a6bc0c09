# The editor plug-in's import rules, read from the #include lines of its Source/ folder (run by ctest
# as plugin_include_rules):
#   cmake -DSOURCE_DIR=<corvantis-unreal/Source> -P PluginIncludeRules.cmake
# An include is resolved as the compiler resolves it: beside the including file, then in the include
# folders of its module (the core module: its Public/ and Private/; the PCG module: its Private/ and
# the core's Public/). What resolves to none of the plug-in's files is an engine header and is not
# ruled. Each folder names the folders (or single headers) it may include besides its own; a folder
# without a rule fails until it is given its place here. The PCG module's includes are also resolved
# in the core's Private/, so that a reach past the core's Public/ headers is reported, not just left
# to fail in the editor's build.
cmake_minimum_required(VERSION 3.20)

set(CORE CorvantisUnreal)
set(PCG CorvantisUnrealPcg)
set(IN ${CORE}/Private)
set(OUT ${CORE}/Public)
set(TOOLS ${IN}/Tools)

# The ground floor and the rooms every other room may use.
set(GROUND ${IN}/Base ${IN}/Settings ${OUT}/Settings)
set(PUBLIC ${OUT}/Tools ${OUT}/Kit ${OUT}/City)
set(KIT ${TOOLS}/Kit ${TOOLS}/Kit/Build ${TOOLS}/Kit/Layout)
# A tool area may use the registry, the result and argument helpers and the areas below it.
set(TOOL_FLOOR ${GROUND} ${PUBLIC} ${TOOLS})

# Public/: what the PCG module reads of the core, kit types below the city's.
set(ALLOWED_${OUT}/Kit "")
set(ALLOWED_${OUT}/City ${OUT}/Kit)
set(ALLOWED_${OUT}/Tools "")
set(ALLOWED_${OUT}/Settings "")
# The ground floor: the log category; the settings and their readers; the editor's texts.
set(ALLOWED_${IN}/Base "")
set(ALLOWED_${IN}/Settings ${IN}/Base ${OUT}/Settings)
set(ALLOWED_${IN}/Texts ${IN}/Base)
# The tools, in floors: the registry; the level; the kit (which reads the active kit from the city's
# set-up and nothing else of the city); the city on top.
set(ALLOWED_${TOOLS} ${GROUND} ${PUBLIC})
set(ALLOWED_${TOOLS}/Level ${TOOL_FLOOR})
foreach(area ${KIT})
  set(ALLOWED_${area} ${TOOL_FLOOR} ${TOOLS}/Level ${KIT} ${TOOLS}/City/CorvantisCitySetup.h)
endforeach()
set(ALLOWED_${TOOLS}/City ${TOOL_FLOOR} ${TOOLS}/Level ${KIT})
# The MCP server knows the registry, never a tool area.
set(ALLOWED_${IN}/Server ${TOOL_FLOOR})
# The editor's rooms: panels and menus over the tools; the module's start-up over everything.
set(EDITOR_FLOOR ${TOOL_FLOOR} ${IN}/Texts ${TOOLS}/Level ${KIT} ${TOOLS}/City)
set(ALLOWED_${IN}/Panels ${EDITOR_FLOOR} ${IN}/Server ${IN}/Menus ${IN}/Startup)
set(ALLOWED_${IN}/Menus ${EDITOR_FLOOR} ${IN}/Panels ${IN}/Startup)
set(ALLOWED_${IN}/Startup ${EDITOR_FLOOR} ${IN}/Server ${IN}/Panels ${IN}/Menus)
# The PCG module: its own code and the core's Public/ headers only.
set(ALLOWED_${PCG}/Private ${PUBLIC})

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR names no folder: ${SOURCE_DIR}")
endif()
set(SEARCH_${CORE} ${SOURCE_DIR}/${OUT} ${SOURCE_DIR}/${IN})
set(SEARCH_${PCG} ${SOURCE_DIR}/${PCG}/Private ${SOURCE_DIR}/${OUT} ${SOURCE_DIR}/${IN})

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.inl")
list(SORT files)
set(violations "")
foreach(file ${files})
  get_filename_component(folder "${file}" DIRECTORY)
  string(REGEX MATCH "^[^/]+" module "${file}")
  if(NOT DEFINED ALLOWED_${folder})
    list(APPEND violations "${file}: the folder ${folder}/ has no rule in PluginIncludeRules.cmake")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
    set(target "")
    foreach(root ${SOURCE_DIR}/${folder} ${SEARCH_${module}})
      if(EXISTS "${root}/${name}")
        file(RELATIVE_PATH target "${SOURCE_DIR}" "${root}/${name}")
        break()
      endif()
    endforeach()
    if(target STREQUAL "")
      continue()
    endif()
    get_filename_component(target_folder "${target}" DIRECTORY)
    if(target_folder STREQUAL folder OR target_folder IN_LIST ALLOWED_${folder} OR target IN_LIST ALLOWED_${folder})
      continue()
    endif()
    string(STRIP "${line}" line)
    list(APPEND violations "${file}: ${folder}/ may not include ${target_folder}/ (${line})")
  endforeach()
endforeach()

list(LENGTH files checked)
if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " listed)
  message(FATAL_ERROR "${count} include(s) break the plug-in's import rules:\n  ${listed}")
endif()
message(STATUS "${checked} files of ${SOURCE_DIR} keep the plug-in's import rules")
