"""The gauge list as the build writes it (<build>/gauge_list.json, from the
add_gauge lines of gauges/CMakeLists.txt): name, description, generation
("older" or "current") and the shared names each gauge owns, in list order."""

import json
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
DEFAULT_BUILD = os.path.join(ROOT, "build")


class MissingList(Exception):
    pass


def load(build=DEFAULT_BUILD):
    path = os.path.join(build, "gauge_list.json")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        raise MissingList("%s not found: configure the build first (cmake --preset native)" % path) from None


def names(build=DEFAULT_BUILD):
    return [g["name"] for g in load(build)]


def older(build=DEFAULT_BUILD):
    return {g["name"] for g in load(build) if g["generation"] == "older"}
