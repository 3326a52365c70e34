"""The Brenko object module carries its own C++ runtime and keeps it to itself: no symbol of it
is in the module's dynamic symbol table, where it would bind other libraries' references (or be
bound to theirs) in a process that loads libraries globally."""
import ctypes

import pytest

import lumora.external.brenko.object as o


@pytest.mark.parametrize("symbol", ["__cxa_throw", "__cxa_begin_catch", "__gxx_personality_v0", "_ZTISt9exception",
                                    "_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE7reserveEm",
                                    "_Unwind_RaiseException"])
def test_the_linked_runtime_is_not_exported(symbol):
    module = ctypes.CDLL(o.__file__)
    assert hasattr(module, "PyInit_object")
    assert not hasattr(module, symbol)
