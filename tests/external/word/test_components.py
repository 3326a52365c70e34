"""Word template components: tags and images and their entries."""
import base64
import io

import pytest

from lumora.external.word import WordFileComponent, WordFileImage, WordFileTag

from word_documents import PNG


def test_base_is_abstract():
    with pytest.raises(TypeError):
        WordFileComponent("x")

    class NoSerialize(WordFileComponent):
        def __init__(self, identifier):
            super().__init__(identifier)

    with pytest.raises(TypeError):
        NoSerialize("x")

    class Complete(NoSerialize):
        def _serialize(self):
            return super()._serialize()

    with pytest.raises(NotImplementedError):
        Complete("x")._serialize()
    assert Complete("x").identifier == "x"


def test_tag_entry():
    value = [1, 2]
    tag = WordFileTag("x", value)
    assert WordFileTag.__doc__ == "Add a value in a Word file template by tag."
    assert WordFileTag("x", 1)._serialize() == {"x": {"value": 1}}
    entry = tag._serialize()
    assert entry["x"]["value"] is value
    entry["x"]["value"] = "changed"
    assert tag._serialize() == {"x": {"value": [1, 2]}}
    assert WordFileTag(None, 1).identifier is None


def test_image_entry_and_stream_position():
    stream = io.BytesIO()
    stream.write(PNG)  # positioned at its end
    image = WordFileImage(stream, "fig", width=300)
    assert stream.tell() == len(PNG)
    stream.close()  # the component keeps the content, not the stream
    entry = image._serialize()
    assert list(entry["fig"]) == ["value", "type", "width", "height"]
    assert entry == {"fig": {"value": base64.b64encode(PNG).decode(), "type": "image", "width": 300, "height": None}}
    assert image.file_content == base64.b64encode(PNG).decode()


def test_empty_image_and_sizes():
    image = WordFileImage(io.BytesIO(b""), None)
    assert image._serialize() == {None: {"value": "", "type": "image", "width": None, "height": None}}
    assert WordFileImage(io.BytesIO(PNG), "i", 10, 20)._serialize()["i"]["height"] == 20


def test_from_path(tmp_path):
    path = tmp_path / "figure.png"
    path.write_bytes(PNG)

    class Image(WordFileImage):
        pass

    image = Image.from_path(path, "fig", height=50)
    assert type(image) is Image
    assert (image.file_content, image.width, image.height) == (base64.b64encode(PNG).decode(), None, 50)
    with pytest.raises(FileNotFoundError):
        WordFileImage.from_path(tmp_path / "missing.png", "fig")


@pytest.mark.parametrize("make", [
    lambda: WordFileTag(1, "v"),
    lambda: WordFileImage(None, b"fig"),  # refused before the stream is read
    lambda: WordFileImage.from_path("/nonexistent/never/opened.png", ["fig"]),
])
def test_identifier_is_checked_first(make):
    with pytest.raises(TypeError, match="^Argument 'identifier' has incorrect type \\(expected str, got "):
        make()


def test_unreadable_stream_fails():
    with pytest.raises(AttributeError):
        WordFileImage(object(), "fig")
