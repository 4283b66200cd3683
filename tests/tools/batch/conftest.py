"""The program the batch's readings are checked against."""

import os

import pytest


@pytest.fixture(scope="session")
def program():
    return os.environ.get("VELLORA_ANALYSE", "vellora-analyse")
