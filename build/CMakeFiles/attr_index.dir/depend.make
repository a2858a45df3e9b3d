# Empty dependencies file for attr_index.
# This may be replaced when dependencies are built.
