# The compiled modules and the pure-Python files may sit in two trees on the path
# (source checkout and build tree); the package spans both.
__path__ = __import__("pkgutil").extend_path(__path__, __name__)
