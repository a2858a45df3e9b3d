file(REMOVE_RECURSE
  "CMakeFiles/test_graph.dir/graph/truss_test.cpp.o"
  "CMakeFiles/test_graph.dir/graph/truss_test.cpp.o.d"
  "test_graph"
  "test_graph.pdb"
  "test_graph[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/test_graph.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
