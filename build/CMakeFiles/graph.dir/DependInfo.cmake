
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/graph/cli.cpp" "CMakeFiles/graph.dir/graph/cli.cpp.o" "gcc" "CMakeFiles/graph.dir/graph/cli.cpp.o.d"
  "/work/main/graph/edge_list.cpp" "CMakeFiles/graph.dir/graph/edge_list.cpp.o" "gcc" "CMakeFiles/graph.dir/graph/edge_list.cpp.o.d"
  "/work/main/graph/graph_store.cpp" "CMakeFiles/graph.dir/graph/graph_store.cpp.o" "gcc" "CMakeFiles/graph.dir/graph/graph_store.cpp.o.d"
  "/work/main/graph/structure_index.cpp" "CMakeFiles/graph.dir/graph/structure_index.cpp.o" "gcc" "CMakeFiles/graph.dir/graph/structure_index.cpp.o.d"
  "/work/main/graph/textio.cpp" "CMakeFiles/graph.dir/graph/textio.cpp.o" "gcc" "CMakeFiles/graph.dir/graph/textio.cpp.o.d"
  "/work/main/graph/truss_decomposition.cpp" "CMakeFiles/graph.dir/graph/truss_decomposition.cpp.o" "gcc" "CMakeFiles/graph.dir/graph/truss_decomposition.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
