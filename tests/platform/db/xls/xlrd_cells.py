#!/usr/bin/python3
"""Writes real_workbooks.txt: the cells of the real workbooks of the shared fixtures as an
independent reader (Debian's python3-xlrd) reads them, in the text the workbook reader's test
renders a sheet as. Needed only to remake that file; the test itself reads the file.

Run:  /usr/bin/python3 xlrd_cells.py ../../../../../shared/fixtures/xls
"""
import os
import sys

import xlrd

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = ["empty-sheets.xls", "missing-values.xls", "no-yes-col-names.xls", "types.xls",
         "utf8-sheet-names.xls", "testEXCEL_4.xls", "61045_govdocs1_626534.xls"]


def number(v):
    # As C's "%.17g" writes a double.
    return "%.17g" % v


def cell(book, sheet, r, c):
    kind, value = sheet.cell_type(r, c), sheet.cell_value(r, c)
    if kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return ""
    if kind == xlrd.XL_CELL_TEXT:
        return "t:" + value if value else "-"
    if kind == xlrd.XL_CELL_NUMBER:
        return "n:" + number(value)
    if kind == xlrd.XL_CELL_DATE:  # days from 1899-12-30 whatever the book's date system
        return "d:" + number(value + (1462 if book.datemode else 0))
    if kind == xlrd.XL_CELL_BOOLEAN:
        return "b:" + number(value)
    return "-"  # an error value


def render(book, sheet):
    # Rows and columns up to the last that hold a cell with a value (blank cells do not count).
    held = [(r, c) for r in range(sheet.nrows) for c in range(sheet.row_len(r)) if cell(book, sheet, r, c)]
    rows = max((r for r, _ in held), default=-1) + 1
    cols = max((c for _, c in held), default=-1) + 1
    out = ""
    for r in range(rows):
        out += "|".join(cell(book, sheet, r, c) if c < sheet.row_len(r) else "" for c in range(cols)) + "\n"
    return out


def main():
    folder = sys.argv[1]
    out = ""
    for name in FILES:
        book = xlrd.open_workbook(os.path.join(folder, name), logfile=open(os.devnull, "w"))
        out += "FILE %s\n" % name
        for sheet in book.sheets():
            out += "SHEET %s\n" % sheet.name + render(book, sheet)
    with open(os.path.join(HERE, "real_workbooks.txt"), "w", encoding="utf-8") as f:
        f.write(out)


if __name__ == "__main__":
    main()
