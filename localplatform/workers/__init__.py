"""Outside-program workers of the local platform, one module per program."""
