CMakeFiles/attr_query.dir/programs/attr_query.cpp.o: \
 /work/main/programs/attr_query.cpp /usr/include/stdc-predef.h
