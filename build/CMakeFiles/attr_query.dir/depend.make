# Empty dependencies file for attr_query.
# This may be replaced when dependencies are built.
