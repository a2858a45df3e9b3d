file(REMOVE_RECURSE
  "CMakeFiles/struct_index.dir/programs/struct_index.cpp.o"
  "CMakeFiles/struct_index.dir/programs/struct_index.cpp.o.d"
  "struct_index"
  "struct_index.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/struct_index.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
