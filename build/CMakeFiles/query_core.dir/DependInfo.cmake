
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/query/keyword_scoring.cpp" "CMakeFiles/query_core.dir/query/keyword_scoring.cpp.o" "gcc" "CMakeFiles/query_core.dir/query/keyword_scoring.cpp.o.d"
  "/work/main/query/query_state.cpp" "CMakeFiles/query_core.dir/query/query_state.cpp.o" "gcc" "CMakeFiles/query_core.dir/query/query_state.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/CMakeFiles/graph.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
