"""The cases: each a function given the suite, named after what it expects."""

from e2e.desktop import SuiteError

CASES = []


def case(function):
    CASES.append((function.__name__, function))
    return function


def case_table(rows):
    """Registers one case per row: NAME_ROW, called as function(suite, value)."""
    def register(function):
        for row, value in rows.items():
            CASES.append((f"{function.__name__}_{row}", lambda suite, f=function, v=value: f(suite, v)))
        return function
    return register


def check(condition, message):
    if not condition:
        raise SuiteError(message)
