file(REMOVE_RECURSE
  "CMakeFiles/graph.dir/graph/cli.cpp.o"
  "CMakeFiles/graph.dir/graph/cli.cpp.o.d"
  "CMakeFiles/graph.dir/graph/edge_list.cpp.o"
  "CMakeFiles/graph.dir/graph/edge_list.cpp.o.d"
  "CMakeFiles/graph.dir/graph/graph_store.cpp.o"
  "CMakeFiles/graph.dir/graph/graph_store.cpp.o.d"
  "CMakeFiles/graph.dir/graph/structure_index.cpp.o"
  "CMakeFiles/graph.dir/graph/structure_index.cpp.o.d"
  "CMakeFiles/graph.dir/graph/textio.cpp.o"
  "CMakeFiles/graph.dir/graph/textio.cpp.o.d"
  "CMakeFiles/graph.dir/graph/truss_decomposition.cpp.o"
  "CMakeFiles/graph.dir/graph/truss_decomposition.cpp.o.d"
  "libgraph.a"
  "libgraph.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/graph.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
