# Types of the vellora module. A table is a pandas DataFrame when pandas can be imported (frame=None)
# or asked for (frame=True), otherwise a numpy structured array (frame=False).
import os
from typing import Any, Callable, Literal, Optional, Union, overload

import numpy as np
import numpy.typing as npt

try:
    import pandas
    Table = Union[pandas.DataFrame, np.ndarray[Any, np.dtype[np.void]]]
except ImportError:
    Table = np.ndarray[Any, np.dtype[np.void]]  # type: ignore[misc]

Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
Samples = npt.ArrayLike

__version__: str
MINIMUM_RATE: int
MAXIMUM_RATE: int
MAXIMUM_HOP: int

class FileError(OSError):
    filename: str
    reason: str
    rows: Table
    errno: Optional[int]
    strerror: Optional[str]
    def __init__(self, filename: str, reason: str, rows: Table) -> None: ...

@overload
def analyse(samples: Samples, rate: int, precise: bool = ..., hop: Optional[int] = ..., a4: float = ..., *,
            threads: int = ..., frame: Literal[False]) -> np.ndarray[Any, np.dtype[np.void]]: ...
@overload
def analyse(samples: Samples, rate: int, precise: bool = ..., hop: Optional[int] = ..., a4: float = ..., *,
            threads: int = ..., frame: Optional[bool] = ...) -> Table: ...
@overload
def analyse_file(path: Path, precise: bool = ..., hop: Optional[int] = ..., a4: float = ..., *, threads: int = ...,
                 frame: Literal[False]) -> np.ndarray[Any, np.dtype[np.void]]: ...
@overload
def analyse_file(path: Path, precise: bool = ..., hop: Optional[int] = ..., a4: float = ..., *, threads: int = ...,
                 frame: Optional[bool] = ...) -> Table: ...
def analyse_file_pieces(path: Path, on_piece: Callable[..., Optional[bool]], piece_rows: int = ...,
                        precise: bool = ..., hop: Optional[int] = ..., a4: float = ..., *, threads: int = ...,
                        frame: Optional[bool] = ..., text: Optional[Literal["csv", "json"]] = ...,
                        name: Optional[Path] = ...) -> None: ...
def csv_header(precise: bool = ...) -> str: ...

class Stream:
    rate: int
    precise: bool
    def __init__(self, rate: int, precise: bool = ..., hop: Optional[int] = ..., a4: float = ..., *,
                 frame: Optional[bool] = ...) -> None: ...
    def push(self, samples: Samples) -> Table: ...
    def finish(self) -> Table: ...
