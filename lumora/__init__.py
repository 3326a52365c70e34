"""The lumora kit: build web apps for design and analysis work.

Modules are imported on demand (``from lumora import geometry``); importing the package
itself loads nothing else.
"""

# The compiled modules and the pure-Python files may sit in two trees on the path
# (source checkout and build tree); the package spans both.
__path__ = __import__("pkgutil").extend_path(__path__, __name__)


__version__ = "0.1.0"
