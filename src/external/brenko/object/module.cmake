# The C++ runtime libraries are linked in: loading the shared ones was about a millisecond
# of the module's import, whose rest is its declarations running. Nothing C++ crosses the
# module's boundary (calls in and out are Python calls), so its own copy stays private: the
# archives' symbols are kept out of the module's dynamic symbol table, so that neither binds
# the other's (a process that loads modules with RTLD_GLOBAL, or has the shared runtime
# loaded globally, would otherwise mix the two copies).
# The archives' object files bring along code the module never calls (std::runtime_error's
# old-ABI strings pull in std::random_device, which calls glibc 2.36's arc4random); the linker
# drops the sections nothing reaches, so the module needs no newer glibc than its own code does.
list(APPEND LUMORA_MODULE_LIBS -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL
     -Wl,--gc-sections)
