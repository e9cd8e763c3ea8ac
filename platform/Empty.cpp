// Keeps a folder library linkable while it has no sources of its own.
