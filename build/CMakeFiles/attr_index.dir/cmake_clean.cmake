file(REMOVE_RECURSE
  "CMakeFiles/attr_index.dir/programs/attr_index.cpp.o"
  "CMakeFiles/attr_index.dir/programs/attr_index.cpp.o.d"
  "attr_index"
  "attr_index.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/attr_index.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
