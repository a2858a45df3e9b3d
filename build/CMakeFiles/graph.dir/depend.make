# Empty dependencies file for graph.
# This may be replaced when dependencies are built.
