file(REMOVE_RECURSE
  "libquery_core.a"
)
