# The C++ runtime libraries are linked in: loading the shared ones was about a millisecond
# of the module's import, whose rest is its declarations running. Nothing C++ crosses the
# module's boundary (calls in and out are Python calls), so its own copy stays private: the
# archives' symbols are kept out of the module's dynamic symbol table, so that neither binds
# the other's (a process that loads modules with RTLD_GLOBAL, or has the shared runtime
# loaded globally, would otherwise mix the two copies).
list(APPEND LUMORA_MODULE_LIBS -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL)
