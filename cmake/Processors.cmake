# tovric_processors(OUT): every processor's name, in the table's order.
function(tovric_processors out)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/processors.txt rows REGEX "^[a-z]")
  list(TRANSFORM rows REPLACE "[ \t].*" "")
  set(${out} ${rows} PARENT_SCOPE)
endfunction()

# tovric_processor(NAME PREFIX): reads NAME's row of processors.txt into
# PREFIX_TRIPLE, PREFIX_CMAKE, PREFIX_EMULATOR and the other fields (their
# names in upper case), and PREFIX_FOUND.
function(tovric_processor name prefix)
  tovric_table_row(processors.txt debian ${name} row)
  foreach(field FOUND ${row_FIELDS})
    set(${prefix}_${field} "${row_${field}}" PARENT_SCOPE)
  endforeach()
endfunction()

# tovric_windows(NAME PREFIX): reads NAME's row of windows.txt, as
# tovric_processor reads a processor's.
function(tovric_windows name prefix)
  tovric_table_row(windows.txt name ${name} row)
  foreach(field FOUND ${row_FIELDS})
    set(${prefix}_${field} "${row_${field}}" PARENT_SCOPE)
  endforeach()
endfunction()

# tovric_table_row(TABLE KEY NAME PREFIX): the row NAME of the table whose
# head line starts with "# KEY ", as PREFIX_FIELD for each FIELD of the
# head (in upper case, listed in PREFIX_FIELDS), and PREFIX_FOUND.
function(tovric_table_row table key name prefix)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${table} lines)
  set(fields)
  set(${prefix}_FOUND FALSE PARENT_SCOPE)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[ \t]+" ";" cells "${line}")
    if(line MATCHES "^# ${key} ")
      list(REMOVE_AT cells 0)
      string(TOUPPER "${cells}" fields)
      set(${prefix}_FIELDS ${fields} PARENT_SCOPE)
    elseif(NOT line MATCHES "^#" AND cells)
      list(GET cells 0 row)
      if(row STREQUAL name)
        foreach(field IN LISTS fields)
          list(POP_FRONT cells value)
          set(${prefix}_${field} ${value} PARENT_SCOPE)
        endforeach()
        set(${prefix}_FOUND TRUE PARENT_SCOPE)
      endif()
    endif()
  endforeach()
endfunction()
