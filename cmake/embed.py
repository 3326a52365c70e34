"""Writes a C++ source that embeds a module's declarations file in its shared library."""
import sys

source, output, name = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(source, "rb").read() if source != "-" else b""
data.decode("utf-8")  # the file must be UTF-8
# Written as signed values, so that bytes above 127 fit a plain (signed) char.
rows = [", ".join(str(b - 256 if b > 127 else b) for b in data[i:i + 32])
        for i in range(0, len(data), 32)]
with open(output, "w") as out:
    out.write('extern "C" const char lumora_declarations[] = {\n')
    for row in rows:
        out.write("  " + row + ",\n")
    out.write("  0};\n")
    out.write('extern "C" const char lumora_declarations_name[] = "%s";\n' % name)
