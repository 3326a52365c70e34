"""Add-on services of the local platform, one module per service family."""
