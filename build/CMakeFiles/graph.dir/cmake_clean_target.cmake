file(REMOVE_RECURSE
  "libgraph.a"
)
