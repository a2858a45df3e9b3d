file(REMOVE_RECURSE
  "CMakeFiles/attr_query.dir/programs/attr_query.cpp.o"
  "CMakeFiles/attr_query.dir/programs/attr_query.cpp.o.d"
  "attr_query"
  "attr_query.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/attr_query.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
