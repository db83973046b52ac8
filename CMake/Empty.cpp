// Placeholder source of a layer that has no sources yet.
