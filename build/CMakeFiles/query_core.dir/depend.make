# Empty dependencies file for query_core.
# This may be replaced when dependencies are built.
