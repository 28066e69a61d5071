// Keeps a layer's library buildable before it has sources of its own.
