"""The lumora kit: build web apps for design and analysis work.

Modules are imported on demand (``from lumora import geometry``); importing the package
itself loads nothing else.
"""

__version__ = "0.1.0"
