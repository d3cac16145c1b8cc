# Values an automation client hands a late-bound object: conversion to a member's type, and points.
ov_add_fuzzer(automation_values_fuzz SOURCES automation_values_fuzz.cpp LIBS acad ovatl)
