# The C++ runtime libraries are linked in: loading the shared ones was about a millisecond
# of the module's import, whose rest is its declarations running. Nothing C++ crosses the
# module's boundary (calls in and out are Python calls), so its own copy stays private.
list(APPEND LUMORA_MODULE_LIBS -static-libstdc++ -static-libgcc)
