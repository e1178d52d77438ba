"""quintara_text.collapse_repeats, collapse_repeats_many and
collapse_repeats_utf8: against the reference scan on the randomized table
(in every storage kind of str, lone and paired surrogate code points
included, and as UTF-8), the storage kinds at their edges, invalid UTF-8
against Python's own codec, the argument errors, the batches on threads,
the number of threads a batch runs on against the CPU mask, and the
docstrings' examples and type stubs."""

import ast
import doctest
import os
import pathlib
import random
import re
import threading

import pytest

import quintara_text
from quintara_text import _core, collapse_repeats, collapse_repeats_many, collapse_repeats_utf8
from quintara_text_dev import randomized_table, reference_filter

EMOJI = "\U0001F600"
# Code points that the reference, which takes one UTF-16 unit per code point,
# cannot hold as they are: above U+FFFF, and the surrogates.
WIDE = re.compile("[\U00010000-\U0010FFFF\ud800-\udfff]")
TOKENS = 0xE000


def reference(text, min_repeats):
    """The reference scan's result in code points: each code point that the
    reference cannot hold stands as a private-use token, which like it
    belongs to neither of the filter's classes, and is put back after."""
    assert not re.search("[\ue000-\uf8ff]", text)
    wide = WIDE.findall(text)
    if not wide:
        return reference_filter(text, min_repeats)
    distinct = {c: chr(TOKENS + i) for i, c in enumerate(dict.fromkeys(wide))}
    back = {v: k for k, v in distinct.items()}
    tokened = WIDE.sub(lambda m: distinct[m.group()], text)
    result = reference_filter(tokened, min_repeats)
    return re.sub("[\ue000-\uf8ff]", lambda m: back[m.group()], result)


def variants(text):
    """The text as the table gives it (surrogate pairs there are U+1F600, so
    the str has four bytes per code point), with U+1F600 as a lone high
    surrogate, and as its two surrogate code points side by side (both two
    bytes per code point); and a variant with one byte per code point."""
    yield text
    if EMOJI in text:
        yield text.replace(EMOJI, "\ud800")
        yield text.replace(EMOJI, "\ud83d\ude00")
    latin = "".join(c if c < "\u0100" else " " for c in text)
    yield latin


@pytest.fixture(scope="module")
def table():
    return randomized_table()


def test_randomized_table_against_reference(table):
    kinds = set()
    for name, cases in table:
        by_min_repeats = {}
        for i, (text, min_repeats) in enumerate(cases):
            for variant in variants(text):
                expected = reference(variant, min_repeats)
                got = collapse_repeats(variant, min_repeats)
                assert got == expected, f"{name}, case {i}, min_repeats {min_repeats}: {variant!r}"
                kinds.add(max(variant, default="\0") > "\uffff")
                if not re.search("[\ud800-\udfff]", variant):
                    utf8 = collapse_repeats_utf8(variant.encode(), min_repeats)
                    assert utf8 == expected.encode(), f"{name}, case {i}, UTF-8: {variant!r}"
                by_min_repeats.setdefault(min_repeats, []).append((variant, expected))
        # The same texts in batches, on threads, give the same results.
        for min_repeats, pairs in by_min_repeats.items():
            got = collapse_repeats_many((t for t, _ in pairs), min_repeats, threads=4)
            assert got == [e for _, e in pairs], f"{name}, min_repeats {min_repeats}, batch"
    assert kinds == {False, True}


@pytest.mark.parametrize(
    "text, min_repeats, expected",
    [
        # One byte per code point: whitespace and repeats of Latin text stay.
        ("hello hello hello", 2, "hello hello hello"),
        ("  \t\xa0\x85\x1c  ", 1, "  \t\xa0\x85\x1c  "),
        ("", 2, ""),
        # Two bytes: the worked results of the filter.
        ("안녕 안녕 안녕", 2, "안녕"),
        ("하하하하하하하", 2, "하하하"),
        ("정말말말정말", 2, "정말"),
        ("OK 좋아 좋아 좋아 OK", 2, "OK 좋아 OK"),
        ("안녕\u200b안녕\u200b안녕", 2, "안녕\u200b안녕\u200b안녕"),
        ("안녕안녕안녕안녕", 4, "안녕안녕"),
        # Lone surrogates pass through; they end a count as any other
        # character outside both classes does.
        ("\ud800안녕 안녕 안녕", 2, "\ud800안녕"),
        ("안녕\udc00안녕\udc00안녕", 2, "안녕\udc00안녕\udc00안녕"),
        ("\udfff 네 네 네 \ud800", 2, "\udfff 네 \ud800"),
        # A high and a low surrogate side by side in a two-byte str stay two
        # code points, also where UTF-16 would read them as one character.
        ("\ud83d\ude00안녕안녕", 2, "\ud83d\ude00안녕"),
        ("하하 \ud83d\ude00 하하하\udbff\udfff", 2, "하하 \ud83d\ude00 하\udbff\udfff"),
        # Four bytes: code points above U+FFFF, surrogates and U+FFFF kept
        # in place among the syllables dropped around them.
        (EMOJI + "안녕 안녕 안녕 " + EMOJI, 2, EMOJI + "안녕 " + EMOJI),
        ("\U0010ffff\ud83d\ude00\uffff하하하\U00010000네 네", 2, "\U0010ffff\ud83d\ude00\uffff하\U00010000네 네"),
        ("\U0001F600" * 3 + "대박대박 대박대박 대박대박", 2, "\U0001F600" * 3 + "대박"),
    ],
)
def test_storage_kinds(text, min_repeats, expected):
    got = collapse_repeats(text, min_repeats)
    assert got == expected
    assert len(got) == len(expected)


def test_unchanged_text_is_returned_as_it_is():
    for text in ["plain ASCII", "café café café", "안녕 안녕", "😀 하하"]:
        assert collapse_repeats(text) is text


@pytest.mark.parametrize(
    "bad",
    [
        b"\x80", b"\xbf", b"\xc0\xaf", b"\xc1\xbf", b"\xf5\x80\x80\x80", b"\xff",
        b"\xe0\x80\x80", b"\xe0\x9f\xbf", b"\xed\xa0\x80", b"\xed\xbf\xbf", b"\xf0\x8f\xbf\xbf",
        b"\xf4\x90\x80\x80", b"\xc2", b"\xe0\xa0", b"\xf0\x9f\x98", b"\xe0\xa0x", b"\xf0\x9fx",
        b"\xc2\xc2\xa0", b"\xec\x95",
    ],
)
def test_invalid_utf8_as_pythons_codec_reports_it(bad):
    # At the start, after ASCII (past the eight-byte steps) and after Hangul.
    for before in [b"", b"plain ascii text ", "안녕 안녕 안녕 ".encode()]:
        for after in [b"", "네 네 네".encode(), b"tail"]:
            data = before + bad + after
            with pytest.raises(UnicodeDecodeError) as expected:
                data.decode("utf-8")
            with pytest.raises(UnicodeDecodeError) as got:
                collapse_repeats_utf8(data)
            e, g = expected.value, got.value
            assert (g.encoding, g.object, g.start, g.end, g.reason) == (
                e.encoding, e.object, e.start, e.end, e.reason), data


def test_utf8_takes_bytes_like_objects():
    data = "안녕 안녕 안녕 😀 정말정말".encode()
    for given in [data, bytearray(data), memoryview(data), memoryview(b"xx" + data)[2:]]:
        got = collapse_repeats_utf8(given)
        assert type(got) is bytes and got == "안녕 😀 정말".encode()
    unchanged = "안녕 안녕 abc".encode()
    assert collapse_repeats_utf8(unchanged) is unchanged
    assert collapse_repeats_utf8(bytearray(unchanged)) == unchanged
    assert collapse_repeats_utf8(b"") == b""


def test_str_subclass_gives_plain_str():
    class Text(str):
        pass

    for text in [Text("안녕 안녕"), Text("안녕 안녕 안녕"), Text("abc")]:
        got = collapse_repeats(text)
        assert type(got) is str
        assert got == reference(str(text), 2)


def test_long_texts_in_every_kind():
    # Long enough that the GIL is released, and holding matches throughout.
    unit = "정말정말 좋아 좋아 좋아 안녕\n"
    for extra in ["", "\ud800", EMOJI]:
        text = (unit + extra) * 20000
        expected = ("정말 좋아 안녕\n" + extra) * 20000
        assert collapse_repeats(text) == expected
        assert collapse_repeats_many([text, text], threads=2) == [expected, expected]


class Three:
    def __index__(self):
        return 3


@pytest.mark.parametrize(
    "call, exception, message",
    [
        (lambda: collapse_repeats(b"\xec\x95\x88"), TypeError,
         "collapse_repeats() argument 'text' must be str, not bytes"),
        (lambda: collapse_repeats(None), TypeError, "argument 'text' must be str, not NoneType"),
        (lambda: collapse_repeats("안녕", 2.0), TypeError,
         "collapse_repeats() argument 'min_repeats' must be an int, not float"),
        (lambda: collapse_repeats("안녕", "2"), TypeError, "'min_repeats' must be an int, not str"),
        (lambda: collapse_repeats("안녕", None), TypeError, "'min_repeats' must be an int, not NoneType"),
        (lambda: collapse_repeats("안녕", 0), ValueError,
         "collapse_repeats() argument 'min_repeats' must be from 1 to 2147483647, not 0"),
        (lambda: collapse_repeats("안녕", False), ValueError, "from 1 to 2147483647, not 0"),
        (lambda: collapse_repeats("안녕", 2**31), ValueError, "from 1 to 2147483647, not 2147483648"),
        (lambda: collapse_repeats("안녕", -(2**70)), ValueError, f"not {-(2**70)}"),
        (lambda: collapse_repeats(), TypeError, "text"),
        (lambda: collapse_repeats_utf8("안녕"), TypeError,
         "collapse_repeats_utf8() argument 'data' must be a bytes-like object, not str"),
        (lambda: collapse_repeats_utf8([1, 2]), TypeError, "bytes-like object, not list"),
        (lambda: collapse_repeats_utf8(b"x", 0), ValueError, "'min_repeats' must be from 1"),
        (lambda: collapse_repeats_utf8(b"x", 1.0), TypeError, "'min_repeats' must be an int"),
        (lambda: collapse_repeats_many(["안녕", "네", 3]), TypeError,
         "collapse_repeats_many() texts[2] must be str, not int"),
        (lambda: collapse_repeats_many(iter([b"x"])), TypeError, "texts[0] must be str, not bytes"),
        (lambda: collapse_repeats_many(5), TypeError,
         "collapse_repeats_many() argument 'texts' must be an iterable of str, not int"),
        (lambda: collapse_repeats_many("안녕 안녕 안녕"), TypeError,
         "must be an iterable of str, not a single str"),
        (lambda: collapse_repeats_many(["안녕"], 0), ValueError, "'min_repeats' must be from 1"),
        (lambda: collapse_repeats_many(["안녕"], threads=0), ValueError,
         "collapse_repeats_many() argument 'threads' must be from 1 to 1024, not 0"),
        (lambda: collapse_repeats_many(["안녕"], threads=1025), ValueError, "from 1 to 1024, not 1025"),
        (lambda: collapse_repeats_many(["안녕"], threads=1.5), TypeError,
         "'threads' must be an int, not float"),
    ],
)
def test_argument_errors(call, exception, message):
    with pytest.raises(exception) as raised:
        call()
    assert message in str(raised.value)


def test_error_from_the_iterable_reaches_the_caller():
    def texts():
        yield "안녕 안녕 안녕"
        raise LookupError("the source went away")

    with pytest.raises(LookupError, match="the source went away"):
        collapse_repeats_many(texts())


def test_integers_as_python_takes_them():
    # bool is an int (True is 1), and any type with __index__ is taken.
    assert collapse_repeats("안녕 안녕", True) == "안녕"
    assert collapse_repeats(text="안녕 안녕 안녕", min_repeats=Three()) == "안녕 안녕 안녕"
    assert collapse_repeats("하하하", 2147483647) == "하하하"
    assert collapse_repeats_many(["안녕 안녕"], min_repeats=True, threads=True) == ["안녕"]


def test_batches_on_threads():
    texts = [f"{i} " + "안녕 " * (i % 5) + "정말" * (i % 3) + EMOJI * (i % 2) for i in range(5000)]
    expected = [reference(t, 2) for t in texts]
    for threads in [None, 1, 3, 1024]:
        assert collapse_repeats_many(texts, threads=threads) == expected
    assert collapse_repeats_many(tuple(texts[:3]), 1) == [reference(t, 1) for t in texts[:3]]
    assert collapse_repeats_many([]) == []
    same = collapse_repeats_many(texts[:2])
    assert same[1] is texts[1]


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity") or not os.path.isdir("/proc/self/task"),
                    reason="needs CPU masks and /proc/self/task")
@pytest.mark.parametrize("cpus, threads, helpers", [(1, None, 0), (2, None, 1), (1, 3, 2), (2, 1, 0)])
def test_threads_follow_the_cpu_mask(cpus, threads, helpers):
    # The most threads the process has while a batch is filtered, seen from
    # a Python thread that runs while the GIL is let go: threads=None starts
    # one fewer helper than the processors of the calling thread's CPU mask.
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < cpus:
        pytest.skip(f"needs {cpus} processors")
    rng = random.Random(5)
    # The batch is handed out 32 texts at a time: four such groups, enough
    # for every thread asked for here.
    texts = ["".join(rng.choices("가나다", k=20_000)) for _ in range(128)]
    done = threading.Event()
    most = []

    def watch():
        count = 0
        while not done.is_set():
            count = max(count, len(os.listdir("/proc/self/task")))
        most.append(count)

    before = len(os.listdir("/proc/self/task"))
    os.sched_setaffinity(0, allowed[:cpus])
    try:
        watcher = threading.Thread(target=watch)
        watcher.start()
        collapse_repeats_many(texts, threads=threads)
        done.set()
        watcher.join()
    finally:
        os.sched_setaffinity(0, allowed)
    assert most[0] == before + 1 + helpers


def test_docstring_examples():
    globs = {"collapse_repeats": collapse_repeats, "collapse_repeats_many": collapse_repeats_many,
             "collapse_repeats_utf8": collapse_repeats_utf8}
    failed, tried = doctest.testmod(quintara_text, globs=dict(globs))[:2]
    assert failed == 0 and tried > 0
    for function in [collapse_repeats, collapse_repeats_many, collapse_repeats_utf8]:
        runner = doctest.DocTestRunner()
        for test in doctest.DocTestFinder().find(function, globs=dict(globs)):
            runner.run(test)
        assert runner.failures == 0 and runner.tries > 0
        assert function.__doc__.startswith(function.__name__ + "(")


def test_stubs_name_the_real_parameters():
    package = pathlib.Path(quintara_text.__file__).parent
    assert (package / "py.typed").is_file()
    stubs = ast.parse((package / "_core.pyi").read_text())
    functions = {f.name: f for f in stubs.body if isinstance(f, ast.FunctionDef)}
    calls = {
        "collapse_repeats": ("안녕 안녕 안녕", "안녕"),
        "collapse_repeats_many": (["안녕 안녕 안녕"], ["안녕"]),
        "collapse_repeats_utf8": ("안녕 안녕 안녕".encode(), "안녕".encode()),
    }
    assert set(functions) == set(calls) == set(quintara_text.__all__)
    for name, stub in functions.items():
        names = [a.arg for a in stub.args.args]
        defaults = [ast.literal_eval(d) for d in stub.args.defaults]
        # Every parameter by its stub name, the defaults as the stub gives them.
        keywords = dict(zip(names[len(names) - len(defaults):], defaults))
        given, expected = calls[name]
        assert getattr(_core, name)(**{names[0]: given}, **keywords) == expected
        assert f"{name}(" + ", ".join(names[:1]) in getattr(_core, name).__doc__
