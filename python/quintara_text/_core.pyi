# Type stubs of the compiled part of quintara_text.
from collections.abc import Iterable

def collapse_repeats(text: str, min_repeats: int = 2) -> str:
    """Collapse Hangul words repeated several times in a row into one occurrence."""

def collapse_repeats_many(
    texts: Iterable[str], min_repeats: int = 2, threads: int | None = None
) -> list[str]:
    """collapse_repeats on every str of texts, in order, filtered on threads."""

def collapse_repeats_utf8(data: bytes | bytearray | memoryview, min_repeats: int = 2) -> bytes:
    """collapse_repeats on UTF-8 bytes; invalid UTF-8 raises UnicodeDecodeError."""
