file(REMOVE_RECURSE
  "CMakeFiles/query_core.dir/query/keyword_scoring.cpp.o"
  "CMakeFiles/query_core.dir/query/keyword_scoring.cpp.o.d"
  "CMakeFiles/query_core.dir/query/query_state.cpp.o"
  "CMakeFiles/query_core.dir/query/query_state.cpp.o.d"
  "libquery_core.a"
  "libquery_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/query_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
