// Intentionally empty: stands in for a library with no sources of its own yet.
