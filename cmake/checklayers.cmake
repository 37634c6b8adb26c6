# cmake -DLAYERS=<file> -DSOURCE_DIR=<dir> -P checklayers.cmake
cmake_minimum_required(VERSION 3.25)
#
# LAYERS holds one line per library: "name|folder|dep,dep,...". A source of
# a library may include the headers of its own folder and of the libraries it
# links, directly or through another; any other project folder is a higher
# (or unrelated) layer and fails the build, whether named in quotes or in
# angle brackets.
file(STRINGS "${LAYERS}" lines)
set(names "")
foreach(line ${lines})
  string(REPLACE "|" ";" parts "${line}")
  list(GET parts 0 name)
  list(GET parts 1 dir)
  list(LENGTH parts n)
  set(deps "")
  if(n GREATER 2)
    list(GET parts 2 deps)
    string(REPLACE "," ";" deps "${deps}")
  endif()
  list(APPEND names ${name})
  set(dir_${name} "${dir}")
  set(deps_${name} ${deps})
  # How its headers are named in an #include: the folder below src/.
  string(REGEX REPLACE "^src/" "" prefix "${dir}")
  set(prefix_${name} "${prefix}")
endforeach()

# Everything a library may see: itself and the closure of its links.
foreach(name ${names})
  set(seen ${name})
  set(todo ${deps_${name}})
  while(todo)
    list(POP_FRONT todo dep)
    if(NOT dep IN_LIST seen)
      list(APPEND seen ${dep})
      list(APPEND todo ${deps_${dep}})
    endif()
  endwhile()
  set(allowed_${name} ${seen})
endforeach()

set(errors "")
foreach(name ${names})
  file(GLOB files "${SOURCE_DIR}/${dir_${name}}/*.cpp" "${SOURCE_DIR}/${dir_${name}}/*.h")
  foreach(file ${files})
    # Both forms name a project header: #include "folder/x.h" and <folder/x.h>.
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(inc ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${inc}")
      # The layer whose folder is the longest prefix of the header's path.
      set(owner "")
      set(best 0)
      foreach(other ${names})
        set(p "${prefix_${other}}/")
        string(LENGTH "${p}" len)
        string(FIND "${header}" "${p}" at)
        if(at EQUAL 0 AND len GREATER best)
          set(owner ${other})
          set(best ${len})
        endif()
      endforeach()
      if(owner AND NOT owner IN_LIST allowed_${name})
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
        string(APPEND errors "  ${rel}: \"${header}\" (${name} may not use ${owner})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Includes across the layers:\n${errors}")
endif()
