# Empty dependencies file for struct_index.
# This may be replaced when dependencies are built.
