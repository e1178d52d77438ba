"""The Hangul repeat filter for Python.

Collapses a word of Hangul syllables (U+AC00 to U+D7AF) repeated several
times in a row into one occurrence, as in speech-recognition transcripts and
subtitles::

    >>> from quintara_text import collapse_repeats, collapse_repeats_many, collapse_repeats_utf8
    >>> collapse_repeats("안녕 안녕 안녕 하세요. 정말정말 좋아요")
    '안녕 하세요. 정말 좋아요'
    >>> collapse_repeats_many(["네 네 네", "하하하"])
    ['네', '하']
    >>> collapse_repeats_utf8("안녕 안녕 안녕".encode()).decode()
    '안녕'

``quintara_text.dask_clean`` cleans a folder of text files on a Dask cluster.
"""

from quintara_text._core import collapse_repeats, collapse_repeats_many, collapse_repeats_utf8

__all__ = ["collapse_repeats", "collapse_repeats_many", "collapse_repeats_utf8"]
