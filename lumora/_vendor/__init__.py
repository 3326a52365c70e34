"""Third-party libraries as the kit's modules import them."""

import sys as _sys

import trimesh

# Register the module under its vendored name as well, so that both
# ``from lumora._vendor import trimesh`` and ``import lumora._vendor.trimesh`` resolve to it.
_sys.modules[__name__ + ".trimesh"] = trimesh

__all__ = ["trimesh"]
