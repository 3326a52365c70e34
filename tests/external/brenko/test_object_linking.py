"""The Brenko object module carries its own C++ runtime and keeps it to itself: no symbol of it
is in the module's dynamic symbol table, where it would bind other libraries' references (or be
bound to theirs) in a process that loads libraries globally."""
import ctypes

import pytest

import lumora.external.brenko.object as o


class _DlInfo(ctypes.Structure):
    _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]


def _defining_object(function):
    """The load address of the shared object that defines ``function``."""
    dladdr = ctypes.CDLL(None).dladdr
    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
    info = _DlInfo()
    assert dladdr(ctypes.cast(function, ctypes.c_void_p), ctypes.byref(info))
    return info.dli_fbase


@pytest.mark.parametrize("symbol", ["__cxa_throw", "__cxa_begin_catch", "__gxx_personality_v0", "_ZTISt9exception",
                                    "_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE7reserveEm",
                                    "_Unwind_RaiseException"])
def test_the_linked_runtime_is_not_exported(symbol):
    # A lookup through the module's handle also searches the libraries it depends on (a sanitizer
    # build's module depends on the shared C++ runtime); only a definition in the module counts.
    module = ctypes.CDLL(o.__file__)
    own = _defining_object(module.PyInit_object)
    assert not hasattr(module, symbol) or _defining_object(getattr(module, symbol)) != own
