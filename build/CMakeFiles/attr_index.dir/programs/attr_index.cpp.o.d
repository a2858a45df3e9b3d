CMakeFiles/attr_index.dir/programs/attr_index.cpp.o: \
 /work/main/programs/attr_index.cpp /usr/include/stdc-predef.h
