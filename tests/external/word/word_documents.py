"""Word templates and images for the Word tests, written with python-docx."""
import base64
import io

import docx

# A 2 x 1 pixel PNG image.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP8z8Dwn4GBgQEAEAUBAWTYl9gAAAAASUVORK5CYII=")


def docx_bytes(*paragraphs):
    document = docx.Document()
    for text in paragraphs:
        document.add_paragraph(text)
    out = io.BytesIO()
    document.save(out)
    return out.getvalue()


def read_back(content):
    return docx.Document(io.BytesIO(content))
