# The compiled half; the package's functions are the ones to call.
from typing import Any, Callable

import numpy as np

MINIMUM_RATE: int
MAXIMUM_RATE: int
MAXIMUM_HOP: int
VERSION: str
CONVERTER: str

Columns = dict[str, np.ndarray[Any, Any]]

def analyse(samples: np.ndarray[Any, Any], rate: int, precise: bool, hop: int, a4: float, threads: int) -> Columns: ...
def analyse_file(path: bytes, precise: bool, hop: int, a4: float, threads: int) -> tuple[Columns, str]: ...
def analyse_file_pieces(path: bytes, precise: bool, hop: int, a4: float, threads: int, piece_rows: int,
                        callback: Callable[[Columns], bool]) -> str: ...

class Stream:
    def __init__(self, rate: int, precise: bool, hop: int, a4: float) -> None: ...
    def push(self, samples: np.ndarray[Any, Any]) -> Columns: ...
    def finish(self) -> Columns: ...
