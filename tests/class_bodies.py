"""What the running interpreter's compiler binds in a class body."""


def compiler_bound_names():
    """The names that every class body binds beside those of its own statements, on this
    interpreter (none on 3.11 and 3.12; __firstlineno__ and __static_attributes__ from 3.13;
    __annotate_func__ and __classdictcell__ too on 3.14, in a body with annotations)."""
    names = []

    class Recorder(type):
        def __new__(mcs, name, bases, namespace):
            names.extend(namespace)
            return super().__new__(mcs, name, bases, namespace)

    class Body(metaclass=Recorder):
        attribute: int = 0

        def method(self):
            self.other = 0

    return frozenset(names) - {"__module__", "__qualname__", "__annotations__", "attribute", "method"}
