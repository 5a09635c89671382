#!/usr/bin/env python3
"""Compresses a file as Debian wants its manual pages and changelogs: the
best compression, and no name or time in the header, so that two builds of
one source give the same bytes. gzip_n.py INPUT OUTPUT"""
import gzip
import sys

with open(sys.argv[1], "rb") as source, open(sys.argv[2], "wb") as target:
    with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=target, mtime=0) as packed:
        packed.write(source.read())
